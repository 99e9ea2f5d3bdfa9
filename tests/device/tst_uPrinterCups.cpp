// Printing through a real CUPS queue: a private cupsd with a cups-pdf queue, which turns every job into a
// PDF file that poppler reads back, and the share button handing other files to a slow lp. Starting cupsd
// needs root; elsewhere the tests are skipped.
#include "TestCupsPdfServer.h"
#include "TestFakeLp.h"
#include "TestSupport.h"

#include "app/dMain.h"
#include "device/uDesktopOpener.h"
#include "core/uSupport.h"
#include "widgets/uMessageDialogs.h"
#include "widgets/uPrinterSupport.h"
#include "widgets/uShareButton.h"

#include "uDemoFiles.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int cWaitMs = 60000;

/// One cupsd for the whole program: the CUPS library, and so Qt's printer list, keeps to the first server it
/// talked to.
class TCupsEnvironment : public testing::Environment
{
public:
    void SetUp() override { Server = new TCupsPdfServer(); }
    void TearDown() override
    {
        delete Server;
        Server = nullptr;
    }

    static inline TCupsPdfServer* Server = nullptr;
};

testing::Environment* const cCupsEnvironment = testing::AddGlobalTestEnvironment(new TCupsEnvironment);

class PrinterCups : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!FServer->Ready())
            GTEST_SKIP() << FServer->SkipReason();
        TMessageDialogs::SetNextAnswers({});
    }

    void TearDown() override { TMessageDialogs::ResetTestSeam(); }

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
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        EXPECT_TRUE(TPrinterSupport::ExecPrintDialog(&FOwner, *printer, APageCount,
                                                     QueueChosenInDialog(AFrom, ATo, ACopies, ACollate)));
        EXPECT_EQ(printer->outputFormat(), QPrinter::NativeFormat);
        return printer;
    }

    /// The print dialog, confirmed with the queue, the range and the copies.
    static TPrinterSupport::TPrintDialogProc QueueChosenInDialog(int AFrom, int ATo, int ACopies, bool ACollate)
    {
        return [=, queue = TCupsEnvironment::Server->Queue()](QPrinter& APrinter) {
            APrinter.setPrinterName(queue);
            APrinter.setResolution(150);
            if (AFrom > 0) {
                APrinter.setPrintRange(QPrinter::PageRange);
                APrinter.setFromTo(AFrom, ATo);
            }
            APrinter.setCopyCount(ACopies);
            APrinter.setCollateCopies(ACollate);
            return true;
        };
    }

    TCupsPdfServer* const FServer = TCupsEnvironment::Server;
    QTemporaryDir FDir;
    TdmMain FMain;
    TDesktopOpener FDesktop;
    QWidget FOwner;
};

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

struct TSharePdfCase
{
    const char* Name;
    int From;
    int To;
    int Copies;
    bool Collate;
    QList<int> Pages;
};

void PrintTo(const TSharePdfCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class PrinterCupsSharePdf : public PrinterCups, public testing::WithParamInterface<TSharePdfCase>
{
};

// Copies without collation are left to the printer by CUPS, and cups-pdf writes one: what lp is told for them is
// checked beside the other options in tst_uPrinterSupport.
TEST_P(PrinterCupsSharePdf, ShareButtonHandsTheQueueThePdfItselfWithTheJobsOptions)
{
    QStringList pages;
    for (int i = 1; i <= 3; ++i)
        pages << QStringLiteral("Seite %1").arg(i);
    const QByteArray source = MakeDemoPdf(QStringLiteral("Rechnung 2024-117"), pages);
    const QString file = WriteSource(QStringLiteral("rechnung.pdf"), source);
    TFileShareButton button(FMain, FDesktop, &FOwner, [&](QString& AName, QString& ADesc, bool& ADelete) {
        AName = file;
        ADesc = QStringLiteral("Rechnung 2024-117");
        ADelete = false;
    });
    const TSharePdfCase& job = GetParam();
    button.SetPrintDialogProc(QueueChosenInDialog(job.From, job.To, job.Copies, job.Collate));
    const QStringList known = FServer->Outputs();
    ClearLoggedLines();
    button.actPrint()->trigger();
    const QString output = FServer->WaitForOutput(known);
    ASSERT_FALSE(output.isEmpty()) << "the queue wrote no PDF";
    EXPECT_EQ(IdentifyPrintedPages(output, source), job.Pages);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return LoggedLines().contains(QStringLiteral("TPrinterSupport.PrintPdfWithCups: lp ended with 0")); },
        cWaitMs));
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty()) << TMessageDialogs::ShownMessages().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Jobs, PrinterCupsSharePdf,
                         testing::Values(TSharePdfCase{"Whole", 0, 0, 1, false, {1, 2, 3}},
                                         TSharePdfCase{"PagesTwoToThreeTwiceCollated", 2, 3, 2, true, {2, 3, 2, 3}},
                                         TSharePdfCase{"PageThreeOnly", 3, 3, 1, false, {3}}),
                         [](const testing::TestParamInfo<TSharePdfCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

TEST_F(PrinterCups, OtherTypesGoToTheChosenQueueThroughLp)
{
    const QString file = WriteSource(QStringLiteral("notiz.txt"), QByteArrayLiteral("Telefonnotiz Herr Mueller\n"));
    const QStringList known = FServer->Outputs();
    const std::unique_ptr<QPrinter> printer = ChooseQueue(0, 0, 0, 1, false);
    QFile source(file);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QStringList outcomes;
    TPrinterSupport::PrintDataWithCups(printer->printerName(), source.readAll(), file, printer->copyCount(),
                                       printer->collateCopies(), &FOwner,
                                       [&](const QString& AError) { outcomes << AError; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.isEmpty(); }, cWaitMs));
    EXPECT_EQ(outcomes, QStringList{QString()});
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

struct TSlowLpCase
{
    const char* Name;
    int ExitCode;
    QString Message;
    QStringList Shown;
};

void PrintTo(const TSlowLpCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class PrinterCupsSlowLp : public PrinterCups, public testing::WithParamInterface<TSlowLpCase>
{
};

TEST_P(PrinterCupsSlowLp, ShareButtonHandsLpTheBytesAndReportsHowItEnded)
{
    // As the log tab prints: a file of its own that goes when the action ends.
    const QByteArray content = QStringLiteral("Protokoll der Sitzung\nZeile 2: Rückfrage bei Herrn Müller\n").toUtf8();
    const QString source = WriteSource(QStringLiteral("Protokoll.txt"), content);
    TFileShareButton button(FMain, FDesktop, &FOwner, [&](QString& AName, QString& ADesc, bool& ADelete) {
        AName = source;
        ADesc = QStringLiteral("Protokoll");
        ADelete = true;
    });
    button.SetPrintDialogProc(QueueChosenInDialog(0, 0, 2, true));
    const TFakeLp lp(GetParam().ExitCode, GetParam().Message);
    ClearLoggedLines();
    button.actPrint()->trigger();
    ASSERT_TRUE(lp.WaitForStart(cWaitMs)) << TMessageDialogs::ShownMessages().join('|').toStdString();
    // The action is over and its file wiped while lp still holds the job; lp read no file of ours.
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty());
    lp.OpenGate();
    ASSERT_TRUE(lp.WaitForEnd(cWaitMs));
    EXPECT_EQ(lp.Received(), content);
    EXPECT_EQ(lp.Arguments(),
              (QStringList{"-d", FServer->Queue(), "-n", "2", "-o", "collate=true", "-t", "Protokoll.txt"}));
    const QString ended =
        QStringLiteral("TPrinterSupport.PrintDataWithCups: lp ended with %1").arg(GetParam().ExitCode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LoggedLines().contains(ended); }, cWaitMs));
    QStringList shown;
    for (const QString& message : GetParam().Shown)
        shown << message.arg(QFileInfo(source).fileName());
    EXPECT_EQ(TMessageDialogs::ShownMessages(), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, PrinterCupsSlowLp,
    testing::Values(TSlowLpCase{"Taken", 0, QString(), {}},
                    TSlowLpCase{"Refused",
                                1,
                                QStringLiteral("lp: Fehler - Warteschlange angehalten"),
                                {QStringLiteral("Fehler beim Drucken: 1 (lp: Fehler - Warteschlange angehalten), "
                                                "Datei: %1")}}),
    [](const testing::TestParamInfo<TSlowLpCase>& AInfo) { return std::string(AInfo.param.Name); });
} // namespace
