// The desktop opener against stand-ins for xdg-open on PATH: what it hands over, what the user reads when the
// desktop has no program for a file type or a scheme, and that no child process is left behind.
#include "TestSupport.h"

#include "core/uSupport.h"
#include "device/uDesktopOpener.h"
#include "device/uFileActions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// Longer than in the other tests because each opening starts a process.
constexpr int cWaitMs = 10000;

QString ReadText(const QString& APath)
{
    QFile file(APath);
    // Returns an empty string when the file cannot be opened, so a log that was never written
    // reads as no openings.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// The children of this process that have ended but were never waited for.
int ZombieChildren()
{
    int zombies = 0;
    // A child's parent-pid field is compared against this process's id as text.
    const QString self = QString::number(::getpid());
    // Every folder under /proc is read. Folders that are not processes have no stat file and yield
    // an empty string, which the size check below skips.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString stat = ReadText(QStringLiteral("/proc/%1/stat").arg(entry));
        // "pid (name) state ppid ...": the name may hold blanks and brackets, so read from its end.
        const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() > 1 && fields[1] == self && fields[0] == QLatin1String("Z"))
            ++zombies;
    }
    return zombies;
}

class DesktopOpener : public testing::Test
{
protected:
    // Putting the temporary folder first on PATH makes a script placed there win over any
    // installed xdg-open. The command variable is cleared so that the default opener is used.
    void SetUp() override
    {
        ASSERT_TRUE(FBin.isValid());
        FPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(FBin.path()) + ':' + FPath);
        qunsetenv("QUENOR_OPEN_COMMAND");
        // The log lives inside the temporary folder, so it is removed along with it.
        FLog = FBin.filePath(QStringLiteral("geoeffnet.txt"));
    }

    // Restores PATH and clears the command variable, so one test's settings do not leak into the
    // next.
    void TearDown() override
    {
        qputenv("PATH", FPath);
        qunsetenv("QUENOR_OPEN_COMMAND");
    }

    /// An xdg-open first on PATH that notes its argument and ends with the status.
    void InstallXdgOpen(int AExitCode)
    {
        const QString path = FBin.filePath(QStringLiteral("xdg-open"));
        WriteFileData(
            path,
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n").arg(FLog).arg(AExitCode).toUtf8());
        // Owner read and execute only; without execute permission the script could not be started.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    /// The arguments handed to xdg-open so far, one per opening.
    [[nodiscard]] QStringList Handed() const { return ReadText(FLog).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    /// Waits until every started opener has ended and its outcome has been taken.
    [[nodiscard]] bool WaitUntilDone(const TDesktopOpener& AOpener, int AOpenings) const
    {
        // Both conditions are needed: the log shows that the script ran, and Running() == 0 shows
        // that the opener has finished with every process.
        return QTest::qWaitFor([&] { return Handed().size() >= AOpenings && AOpener.Running() == 0; }, cWaitMs);
    }

    QTemporaryDir FBin;
    QByteArray FPath;
    QString FLog;
};

struct TFailureCase
{
    const char* Name;
    /// The stand-in's exit status; -1: there is no opener at all.
    int ExitCode;
    QUrl Url;
    QString Message;
};

class DesktopOpenerFailure : public DesktopOpener, public testing::WithParamInterface<TFailureCase>
{
};

TEST_P(DesktopOpenerFailure, SaysInGermanWhatHappenedAndWhatToDo)
{
    const TFailureCase& c = GetParam();
    // With -1 the opener is given a program name that is not on PATH, so starting it fails and no
    // script is installed.
    TDesktopOpener opener(c.ExitCode < 0 ? QStringLiteral("quenor-kein-oeffner") : QStringLiteral("xdg-open"));
    if (c.ExitCode >= 0)
        InstallXdgOpen(c.ExitCode);
    QStringList messages;
    // Lives through the whole wait, so its callback may still be called.
    QObject context;
    opener.OpenUrl(c.Url, &context, [&](const QString& AMessage) { messages << AMessage; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, cWaitMs));
    EXPECT_EQ(messages, QStringList{c.Message});
    // The copy's folder is nothing the user needs to know.
    EXPECT_FALSE(messages[0].contains(QStringLiteral("/tmp/"))) << messages[0].toStdString();
    if (c.ExitCode >= 0) {
        // A local file is handed over as a plain path, blanks included, and any other URL fully
        // encoded.
        EXPECT_EQ(Handed(),
                  QStringList{c.Url.isLocalFile() ? c.Url.toLocalFile() : c.Url.toString(QUrl::FullyEncoded)});
    }
}

// Each case pairs an exit status with the expected message. The file cases name the type from the
// extension in capitals, such as PDF for .pdf, and a file without an extension gets a general
// wording. Status 2 expects a different message than 3 and 4.
INSTANTIATE_TEST_SUITE_P(
    Openers, DesktopOpenerFailure,
    testing::Values(
        TFailureCase{"PdfWithoutProgram", 3, QUrl::fromLocalFile(QStringLiteral("/tmp/Quenor/Rechnung 2024-117.pdf")),
                     QStringLiteral("Für PDF-Dateien ist kein Programm eingerichtet. Speichern Sie die Datei und "
                                    "öffnen Sie sie selbst.")},
        TFailureCase{"ImageWhoseActionFailed", 4, QUrl::fromLocalFile(QStringLiteral("/tmp/Quenor/Skizze.png")),
                     QStringLiteral("Für PNG-Dateien ist kein Programm eingerichtet. Speichern Sie die Datei und "
                                    "öffnen Sie sie selbst.")},
        TFailureCase{"FileWithoutType", 3, QUrl::fromLocalFile(QStringLiteral("/tmp/Quenor/Notiz")),
                     QStringLiteral("Für diesen Dateityp ist kein Programm eingerichtet. Speichern Sie die Datei und "
                                    "öffnen Sie sie selbst.")},
        TFailureCase{"FileTheProgramRefused", 2, QUrl::fromLocalFile(QStringLiteral("/tmp/Quenor/Brief.odt")),
                     QStringLiteral("Das Programm für ODT-Dateien konnte die Datei nicht öffnen. Speichern Sie die "
                                    "Datei und öffnen Sie sie selbst.")},
        TFailureCase{"MailWithoutProgram", 3,
                     MailToUrl(QStringLiteral("info@example.de"), QStringLiteral("E-Mail"), QString()),
                     QStringLiteral("Für E-Mails ist kein Programm eingerichtet. Schreiben Sie an info@example.de mit "
                                    "Ihrem E-Mail-Programm.")},
        TFailureCase{"CallWithoutProgram", 4, TelUrl(QStringLiteral("+49 221 12345")),
                     QStringLiteral("Für Telefonnummern ist kein Programm eingerichtet. Wählen Sie die Nummer "
                                    "+49 221 12345 selbst.")},
        TFailureCase{"NoOpenerInstalled", -1, TelUrl(QStringLiteral("110")),
                     QStringLiteral("Für Telefonnummern ist kein Programm eingerichtet. Wählen Sie die Nummer 110 "
                                    "selbst.")}),
    [](const testing::TestParamInfo<TFailureCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(DesktopOpener, HandsMailAndCallOverEncodedAndReportsNothingWhenTheyStart)
{
    InstallXdgOpen(0);
    TDesktopOpener opener;
    QStringList messages;
    // A null context is passed below, and the callbacks still write into messages.
    const auto failed = [&](const QString& AMessage) { messages << AMessage; };
    opener.OpenMailTo(QStringLiteral("a@b.de"), QStringLiteral("Betreff"), QString(), nullptr, failed);
    opener.OpenTel(QStringLiteral("0221 1"), nullptr, failed);
    ASSERT_TRUE(WaitUntilDone(opener, 2));
    // Lets any queued failure callback run before the test checks that none came.
    QCoreApplication::processEvents();
    // The mail URL carries the subject and an empty body, and the blank in the number is encoded
    // as %20.
    EXPECT_EQ(Handed(), (QStringList{"mailto:a@b.de?subject=Betreff&body=", "tel:0221%201"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(DesktopOpener, TenOpeningsLeaveNoChildBehind)
{
    // Every one of the ten openings fails, so each failure path must also collect its process.
    InstallXdgOpen(3);
    TDesktopOpener opener;
    int failures = 0;
    for (int i = 0; i < 10; ++i)
        opener.OpenFile(FBin.filePath(QStringLiteral("Seite%1.pdf").arg(i)), nullptr,
                        [&](const QString&) { ++failures; });
    ASSERT_TRUE(WaitUntilDone(opener, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures == 10; }, cWaitMs));
    // Counts ended but uncollected children of this process in /proc; any left over would show
    // here.
    EXPECT_EQ(ZombieChildren(), 0);
}

TEST_F(DesktopOpener, NothingIsReportedToAnAskerThatIsGone)
{
    InstallXdgOpen(3);
    TDesktopOpener opener;
    int reported = 0;
    {
        // Destroyed at the closing brace, before its opening can finish, so its callback must
        // never run.
        QObject context;
        opener.OpenTel(QStringLiteral("110"), &context, [&](const QString&) { ++reported; });
    }
    // A second asker that stays tells when both outcomes have been handled.
    QObject staying;
    opener.OpenTel(QStringLiteral("112"), &staying, [&](const QString&) { ++reported; });
    ASSERT_TRUE(WaitUntilDone(opener, 2));
    // Once the staying asker has been called, processEvents flushes anything else still queued
    // before the count is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported > 0; }, cWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(reported, 1);
}

TEST_F(DesktopOpener, FilesGoToTheProgramTheUserConfigured)
{
    // xdg-open is installed as well, so an empty Handed() later proves that the configured command
    // was used in its place.
    InstallXdgOpen(3);
    const QString log = FBin.filePath(QStringLiteral("eigenes.txt"));
    const QString own = FBin.filePath(QStringLiteral("eigener oeffner.sh"));
    // Writes its second argument, because the first one is --neu from the command line.
    WriteFileData(own, QStringLiteral("#!/bin/sh\nprintf '%s' \"$2\" > '%1'\n").arg(log).toUtf8());
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The command is split as a shell would, without running one.
    qputenv("QUENOR_OPEN_COMMAND", QStringLiteral("\"%1\" --neu").arg(own).toUtf8());
    const QString file = FBin.filePath(QStringLiteral("Notiz mit Leerzeichen.txt"));
    TDesktopOpener opener;
    QStringList messages;
    opener.OpenFile(file, nullptr, [&](const QString& AMessage) { messages << AMessage; });
    // Polls until the log holds data and every process has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(log).size() > 0 && opener.Running() == 0; }, cWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadText(log), file);
    EXPECT_TRUE(Handed().isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // A configured command that does not exist must produce the usual message for the file's type.
    qputenv("QUENOR_OPEN_COMMAND", "/nicht/vorhandenes/programm");
    opener.OpenFile(file, nullptr, [&](const QString& AMessage) { messages << AMessage; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, cWaitMs));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Für TXT-Dateien ist kein Programm eingerichtet. Speichern Sie die "
                                                   "Datei und öffnen Sie sie selbst.")});
}
} // namespace
