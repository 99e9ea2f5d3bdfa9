// Printing through a real CUPS queue: a private cupsd with a cups-pdf queue, which turns every job into a
// PDF file that poppler reads back. Starting cupsd needs root; elsewhere the tests are skipped.
#include "TestPdfPages.h"
#include "TestSupport.h"

#include "device/uPrinterSupport.h"
#include "ui/dialogs/uMessageDialogs.h"

#include "uDemoFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int cWaitMs = 60000;
const QString cPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
const QString cBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");

void WriteText(const QString& APath, const QString& AText)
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
        if (geteuid() != 0) {
            FSkipReason = "starting a cupsd of its own needs root";
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")}).isEmpty() ||
            !QFileInfo::exists(cBackend) || !QFileInfo::exists(cPpd)) {
            FSkipReason = "cups and printer-driver-cups-pdf are not installed";
            return;
        }
        const QString root = FDir.path();
        for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out"})
            QDir(root).mkpath(QLatin1String(sub));
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        // The filters run as the lp user and keep their temporary files here.
        chmod(QFile::encodeName(root + QStringLiteral("/tmp")).constData(), 01777);
        FSocket = root + QStringLiteral("/cups.sock");
        WriteText(root + QStringLiteral("/cupsd.conf"),
                  QStringLiteral("Listen %1\nLogLevel info\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                 "  </Limit>\n</Policy>\n")
                      .arg(FSocket));
        WriteText(root + QStringLiteral("/cups-files.conf"),
                  QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                                 "StateDir %1/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                 "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                 "PageLog %1/log/page_log\nSystemGroup root\nSandboxing Relaxed\n")
                      .arg(root));
        FQueue = QStringLiteral("QuenorTest%1").arg(QCoreApplication::applicationPid());
        FQueueConfig = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(FQueue);
        WriteText(FQueueConfig, QStringLiteral("Out %1/out\nAnonDirName %1/out\nGrp root\n").arg(root));

        FCupsd.start(QStringLiteral("cupsd"),
                     {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                      QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        if (!FCupsd.waitForStarted() || !QTest::qWaitFor([this] { return QFileInfo::exists(FSocket); }, 10000)) {
            FSkipReason = "cupsd did not start";
            return;
        }
        qputenv("CUPS_SERVER", FSocket.toUtf8());
        QProcess lpadmin;
        lpadmin.start(QStringLiteral("lpadmin"),
                      {QStringLiteral("-p"), FQueue, QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("cups-pdf:/") + FQueue, QStringLiteral("-P"), cPpd});
        FReady = lpadmin.waitForFinished(30000) && lpadmin.exitCode() == 0;
        if (!FReady)
            FSkipReason = "lpadmin could not set up the queue";
    }

    ~TCupsPdfServer()
    {
        if (FCupsd.state() != QProcess::NotRunning) {
            FCupsd.terminate();
            if (!FCupsd.waitForFinished(10000))
                FCupsd.kill();
        }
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
    const char* FSkipReason = "";
};

class PrinterCups : public testing::Test
{
protected:
    static void SetUpTestSuite() { FServer = new TCupsPdfServer(); }
    static void TearDownTestSuite()
    {
        delete FServer;
        FServer = nullptr;
    }

    void SetUp() override
    {
        if (!FServer->Ready())
            GTEST_SKIP() << FServer->SkipReason();
        TMessageDialogs::SetNextAnswers({});
    }

    void TearDown() override
    {
        TPrinterSupport::SetPrintDialogProc({});
        TMessageDialogs::ResetTestSeam();
    }

    QString WriteSource(const QString& AName, const QByteArray& AData)
    {
        const QString path = FDir.filePath(AName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AData);
        return path;
    }

    /// The printer as the print dialog leaves it when the user chose the queue, the range and the copies.
    std::unique_ptr<QPrinter> ChooseQueue(int APageCount, int AFrom, int ATo, int ACopies, bool ACollate)
    {
        TPrinterSupport::SetPrintDialogProc([=](QPrinter& APrinter) {
            APrinter.setPrinterName(FServer->Queue());
            APrinter.setResolution(150);
            if (AFrom > 0) {
                APrinter.setPrintRange(QPrinter::PageRange);
                APrinter.setFromTo(AFrom, ATo);
            }
            APrinter.setCopyCount(ACopies);
            APrinter.setCollateCopies(ACollate);
            return true;
        });
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        EXPECT_TRUE(TPrinterSupport::ExecPrintDialog(&FOwner, *printer, APageCount));
        EXPECT_EQ(printer->outputFormat(), QPrinter::NativeFormat);
        return printer;
    }

    static TCupsPdfServer* FServer;
    QTemporaryDir FDir;
    QWidget FOwner;
};

TCupsPdfServer* PrinterCups::FServer = nullptr;

TEST_F(PrinterCups, QueueIsKnownToThePrinterSupport)
{
    EXPECT_TRUE(TPrinterSupport::CheckForAnyPrinterInstalled());
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty());
}

TEST_F(PrinterCups, PdfPagesTwoToThreeTwiceCollatedArriveInOrder)
{
    QStringList pages;
    for (int i = 1; i <= 3; ++i)
        pages << QStringLiteral("Seite %1").arg(i);
    const QByteArray source = MakeDemoPdf(QStringLiteral("Rechnung 2024-117"), pages);
    const QString file = WriteSource(QStringLiteral("rechnung.pdf"), source);
    const QStringList known = FServer->Outputs();
    const std::unique_ptr<QPrinter> printer = ChooseQueue(3, 2, 3, 2, true);
    const TPrintJob job = TPrinterSupport::TakePrintJob(*printer, 3);
    printer->setDocName(QStringLiteral("Rechnung 2024-117"));
    TPrinterSupport::PrintPdf(*printer, file, job);
    const QString output = FServer->WaitForOutput(known);
    ASSERT_FALSE(output.isEmpty()) << "the queue wrote no PDF";
    // Neither Qt nor CUPS repeated or filtered the pages we sent.
    EXPECT_EQ(IdentifyPrintedPages(output, source), (QList<int>{2, 3, 2, 3}));
}

TEST_F(PrinterCups, OtherTypesGoToTheChosenQueueThroughLp)
{
    const QString file = WriteSource(QStringLiteral("notiz.txt"), QByteArrayLiteral("Telefonnotiz Herr Mueller\n"));
    const QStringList known = FServer->Outputs();
    const std::unique_ptr<QPrinter> printer = ChooseQueue(0, 0, 0, 1, false);
    TPrinterSupport::PrintFileWithCups(printer->printerName(), file, printer->copyCount(), printer->collateCopies(),
                                       15000);
    const QString output = FServer->WaitForOutput(known);
    ASSERT_FALSE(output.isEmpty()) << "the queue wrote no PDF";
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(output);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->numPages(), 1);
    const std::unique_ptr<Poppler::Page> page(pdf->page(0));
    // Ghostscript's subset font maps its glyphs to no Unicode letters (and its first capital gets lost in
    // the extraction): what can be told is three words, "Herr" and "Mueller" by their lengths.
    QList<qsizetype> words;
    for (const QString& word : page->text(QRectF()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words << word.trimmed().size();
    ASSERT_EQ(words.size(), 3) << page->text(QRectF()).toStdString();
    EXPECT_EQ(words.mid(1), (QList<qsizetype>{4, 7})) << page->text(QRectF()).toStdString();
    // The system's default printer stays as it was.
    EXPECT_TRUE(TPrinterSupport::GetDefaultPrinter().isEmpty());
}
} // namespace
