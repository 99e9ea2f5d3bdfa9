#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

/// A stand-in `lp` first on the PATH while the object lives: a real process that notes its arguments, opens
/// its input at once (the file after "--" when it is given one, else its standard input), then holds the job
/// until the test opens the gate, as a slow print server would. Then it copies what it reads to Received(),
/// writes the chosen message to its standard error and ends with the chosen exit code.
class TFakeLp
{
public:
    explicit TFakeLp(int AExitCode = 0, const QString& AMessage = {})
    {
        const QString lp = FDir.filePath(QStringLiteral("lp"));
        QFile script(lp);
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "dir='%1'\n"
                                    "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
                                    "file=; after=\n"
                                    "for a in \"$@\"; do\n"
                                    "  if [ -n \"$after\" ]; then file=\"$a\"; after=; fi\n"
                                    "  [ \"$a\" = -- ] && after=1\n"
                                    "done\n"
                                    "if [ -n \"$file\" ]; then exec 3< \"$file\"; else exec 3<&0; fi\n"
                                    "touch \"$dir/started\"\n"
                                    "while [ ! -e \"$dir/gate\" ]; do sleep 0.05; done\n"
                                    "cat <&3 > \"$dir/received.part\"\n"
                                    "mv \"$dir/received.part\" \"$dir/received\"\n"
                                    "[ -n '%3' ] && printf '%s\\n' '%3' >&2\n"
                                    "touch \"$dir/ended\"\n"
                                    "exit %2\n")
                         .arg(FDir.path())
                         .arg(AExitCode)
                         .arg(AMessage)
                         .toUtf8());
        script.close();
        QFile::setPermissions(lp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        FOldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(FDir.path()) + ':' + FOldPath);
    }

    ~TFakeLp()
    {
        // An lp still held would outlive the test.
        OpenGate();
        qputenv("PATH", FOldPath);
    }

    TFakeLp(const TFakeLp&) = delete;
    TFakeLp& operator=(const TFakeLp&) = delete;

    /// lp runs and has its input open.
    [[nodiscard]] bool WaitForStart(int ATimeoutMs) const
    {
        return QTest::qWaitFor([this] { return Exists("started"); }, ATimeoutMs);
    }
    /// Lets lp read its input and end.
    void OpenGate() const { QFile(FDir.filePath(QStringLiteral("gate"))).open(QIODevice::WriteOnly); }
    [[nodiscard]] bool WaitForEnd(int ATimeoutMs) const
    {
        return QTest::qWaitFor([this] { return Exists("ended"); }, ATimeoutMs);
    }
    [[nodiscard]] bool Ended() const { return Exists("ended"); }

    [[nodiscard]] QStringList Arguments() const
    {
        QFile file(FDir.filePath(QStringLiteral("args")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    /// What lp read from its input, once it has ended.
    [[nodiscard]] QByteArray Received() const
    {
        QFile file(FDir.filePath(QStringLiteral("received")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    [[nodiscard]] bool Exists(const char* AName) const
    {
        return QFileInfo::exists(FDir.filePath(QLatin1String(AName)));
    }

    QTemporaryDir FDir;
    QByteArray FOldPath;
};
