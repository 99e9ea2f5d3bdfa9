/*
 * Runs a private cupsd on a socket in a temporary folder with one cups-pdf queue, so tests can
 * print for real and collect the PDFs. The constructor builds the folder tree and both cupsd
 * configuration files, writes the queue's cups-pdf configuration under /etc/cups, starts cupsd,
 * points CUPS_SERVER at its socket and adds the queue with lpadmin. A failing step leaves Ready()
 * false and SkipReason() set. A test notes Outputs() before printing and passes that list to
 * WaitForOutput(). The destructor stops cupsd, removes the queue's files under /etc/cups and
 * /var/log/cups, and unsets CUPS_SERVER.
 */
#pragma once

// A cupsd of its own with a cups-pdf queue, for tests that print through a real CUPS queue.
#include "TestPdfPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace TestCups {
// Bounds each of the two waits in WaitForOutput separately, so one call can take up to twice this
// long.
constexpr int cWaitMs = 60000;
const QString cPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
const QString cBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");

// A file that cannot be opened is skipped without any error; the constructor has no check of its
// own for this.
inline void WriteText(const QString& APath, const QString& AText)
{
    QFile file(APath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(AText.toUtf8());
}

/// A cupsd of its own on a local socket with one cups-pdf queue writing into a folder of its own. cups-pdf
/// reads the configuration named after its device URI from beside the system's; that file is removed with
/// the object.
class TCupsPdfServer
{
public:
    TCupsPdfServer()
    {
        // Returning here, before anything is written, leaves FQueueConfig empty, so the destructor
        // removes nothing from /etc/cups.
        if (geteuid() != 0) {
            FSkipReason = "starting a cupsd of its own needs root";
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")}).isEmpty() ||
            !QFileInfo::exists(cBackend) || !QFileInfo::exists(cPpd)) {
            FSkipReason = "cups and printer-driver-cups-pdf are not installed";
            return;
        }
        // FDir is this object's QTemporaryDir, removed with it; every path cupsd writes to lies
        // inside it.
        const QString root = FDir.path();
        for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out"})
            QDir(root).mkpath(QLatin1String(sub));
        // Sets 0755 on the root so users other than root can enter the folder and read the
        // configuration and output in it.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        // The filters run as the lp user and keep their temporary files here.
        chmod(QFile::encodeName(root + QStringLiteral("/tmp")).constData(), 01777);
        // The same path is cupsd's Listen address and, later, CUPS_SERVER for the client tools.
        FSocket = root + QStringLiteral("/cups.sock");
        // Allows every location and operation without authentication, so lpadmin and lpstat work
        // over the socket with no credentials.
        WriteText(root + QStringLiteral("/cupsd.conf"),
                  QStringLiteral("Listen %1\nLogLevel info\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                 "  </Limit>\n</Policy>\n")
                      .arg(FSocket));
        // Points cupsd's spool, temporary, cache, state and log folders into the root; only the
        // filter binaries and the data come from the system paths.
        WriteText(root + QStringLiteral("/cups-files.conf"),
                  QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                                 "StateDir %1/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                 "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                 "PageLog %1/log/page_log\nSystemGroup root\nSandboxing Relaxed\n")
                      .arg(root));
        // The process id keeps queues, and their configuration files under /etc/cups, apart when
        // several test processes run at once.
        FQueue = QStringLiteral("QuenorTest%1").arg(QCoreApplication::applicationPid());
        FQueueConfig = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(FQueue);
        // Out and AnonDirName both point at root/out, so a job lands where Outputs() looks
        // whichever of the two cups-pdf uses for it.
        WriteText(FQueueConfig, QStringLiteral("Out %1/out\nAnonDirName %1/out\nGrp root\n").arg(root));

        // -f keeps cupsd in the foreground as a child of this QProcess, so the destructor can
        // terminate it.
        FCupsd.start(QStringLiteral("cupsd"),
                     {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                      QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        // A started process is not yet listening; the socket file appearing within 10 s is taken
        // as the sign that it is.
        if (!FCupsd.waitForStarted() || !QTest::qWaitFor([this] { return QFileInfo::exists(FSocket); }, 10000)) {
            FSkipReason = "cupsd did not start";
            return;
        }
        // Set before lpadmin runs, so lpadmin, lpstat and any other child started later talk to
        // this cupsd.
        qputenv("CUPS_SERVER", FSocket.toUtf8());
        QProcess lpadmin;
        // -E enables the queue and lets it accept jobs; the device URI cups-pdf:/<queue> matches
        // the configuration file written above.
        lpadmin.start(QStringLiteral("lpadmin"),
                      {QStringLiteral("-p"), FQueue, QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("cups-pdf:/") + FQueue, QStringLiteral("-P"), cPpd});
        // Ready only when lpadmin ends within 30 s with exit code 0.
        FReady = lpadmin.waitForFinished(30000) && lpadmin.exitCode() == 0;
        if (!FReady)
            FSkipReason = "lpadmin could not set up the queue";
    }

    // Gives cupsd 10 s to stop after SIGTERM before killing it.
    ~TCupsPdfServer()
    {
        if (FCupsd.state() != QProcess::NotRunning) {
            FCupsd.terminate();
            if (!FCupsd.waitForFinished(10000))
                FCupsd.kill();
        }
        // Set only once the constructor got past its checks, so only then are the queue's
        // configuration and log removed.
        if (!FQueueConfig.isEmpty()) {
            QFile::remove(FQueueConfig);
            QFile::remove(QStringLiteral("/var/log/cups/cups-pdf-%1_log").arg(FQueue));
        }
        qunsetenv("CUPS_SERVER");
    }

    [[nodiscard]] bool Ready() const { return FReady; }
    [[nodiscard]] const char* SkipReason() const { return FSkipReason; }
    [[nodiscard]] const QString& Queue() const { return FQueue; }

    /// The PDF files the queue has written so far.
    [[nodiscard]] QStringList Outputs() const
    {
        QStringList files;
        for (const QFileInfo& info :
             QDir(FDir.filePath(QStringLiteral("out"))).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            files << info.absoluteFilePath();
        return files;
    }

    /// Waits for the next output file and for cups-pdf to finish writing it.
    [[nodiscard]] QString WaitForOutput(const QStringList& AKnown) const
    {
        QString file;
        const bool arrived = QTest::qWaitFor(
            [&] {
                for (const QString& output : Outputs())
                    if (!AKnown.contains(output))
                        file = output;
                return !file.isEmpty();
            },
            cWaitMs);
        if (!arrived)
            return {};
        const bool complete = QTest::qWaitFor(
            [&] {
                const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(file);
                return pdf && pdf->numPages() > 0 && JobsDone();
            },
            cWaitMs);
        return complete ? file : QString();
    }

private:
    // lpstat -o prints one line per job still queued, so empty output means every job has
    // finished.
    [[nodiscard]] bool JobsDone() const
    {
        QProcess lpstat;
        lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), FQueue});
        lpstat.waitForFinished(10000);
        return lpstat.readAllStandardOutput().trimmed().isEmpty();
    }

    QTemporaryDir FDir;
    QProcess FCupsd;
    QString FSocket;
    QString FQueue;
    QString FQueueConfig;
    bool FReady = false;
    // Empty until a constructor step fails.
    const char* FSkipReason = "";
};
} // namespace TestCups

using TestCups::TCupsPdfServer;
