// Printing PDFs through the real print path (QPrinter writing a PDF file), checked with poppler, and other
// files handed to lp on its standard input.
#include "TestFakeLp.h"
#include "TestPdfPages.h"
#include "TestSupport.h"

#include "core/uExceptions.h"
#include "widgets/uPrinterSupport.h"

#include "uDemoFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace {
// Upper limit in milliseconds for each wait on an external process (lp, pdftotext, qpdf) or on an
// outcome callback.
constexpr int cLpWaitMs = 30000;

// Pages that look plainly different (1, 4, 8 and 14 lines), so that each printed page can be told apart.
QStringList FourPages()
{
    // Each page gets as many numbered lines as the list says, so that the pages differ in their
    // text and in how much of the page they fill.
    QStringList pages;
    for (const int lines : {1, 4, 8, 14}) {
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("Zeile %1 mit Text, der die Seite füllt: Pos. %1, Menge %1, Preis %1,00 €").arg(i);
        pages << text.join(QLatin1Char('\n'));
    }
    return pages;
}

// Job is written as {first page, last page, copies, collate}, and Pages is the order in which
// pages must come out.
struct TOrderCase
{
    const char* Name;
    TPrintJob Job;
    QList<int> Pages;
};

void PrintTo(const TOrderCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class PrintPageOrderTest : public testing::TestWithParam<TOrderCase>
{
};

// Without collation each page is repeated Copies times before the next one ({2,3,2,false} gives
// 2,2,3,3). With collation the whole range runs once per copy ({2,3,2,true} gives 2,3,2,3). A
// one-page range gives the same order either way.
TEST_P(PrintPageOrderTest, RepeatsPagesOrRunsByCopy)
{
    EXPECT_EQ(PrintPageOrder(GetParam().Job), GetParam().Pages);
}

INSTANTIATE_TEST_SUITE_P(Order, PrintPageOrderTest,
                         testing::Values(TOrderCase{"OneCopy", {1, 3, 1, false}, {1, 2, 3}},
                                         TOrderCase{"NotCollated", {2, 3, 2, false}, {2, 2, 3, 3}},
                                         TOrderCase{"Collated", {2, 3, 2, true}, {2, 3, 2, 3}},
                                         TOrderCase{"OnePageCollated", {4, 4, 3, true}, {4, 4, 4}},
                                         TOrderCase{"ThreeCopiesNotCollated", {1, 2, 3, false}, {1, 1, 1, 2, 2, 2}}),
                         [](const testing::TestParamInfo<TOrderCase>& AInfo) { return std::string(AInfo.param.Name); });

class PrinterSupport : public testing::Test
{
protected:
    // Returns the full path inside the temporary directory; if the file cannot be opened, the
    // failure is recorded but the path is still returned.
    QString WriteFile(const QString& AName, const QByteArray& AData)
    {
        QFile file(FDir.filePath(AName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AData);
        return file.fileName();
    }

    /// A printer that writes a PDF file without margins, as the print dialog's "print to file" would.
    std::unique_ptr<QPrinter> PdfPrinter(const QString& AOutput)
    {
        // At 100 dpi with full page and zero margins, each source page fills the output page, so
        // IdentifyPrintedPages can compare printed pages with the source pages.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(AOutput);
        printer->setResolution(100);
        printer->setFullPage(true);
        printer->setPageMargins(QMarginsF(0, 0, 0, 0));
        return printer;
    }

    QTemporaryDir FDir;
};

// Pages is how many of the four demo pages the file gets, NoPrint asks MakeDemoPdf to deny
// printing, and Unrestricted is what ReadPdfInfo must report.
struct TInfoCase
{
    const char* Name;
    int Pages;
    bool NoPrint;
    bool Unrestricted;
};

void PrintTo(const TInfoCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class PdfInfoTest : public PrinterSupport, public testing::WithParamInterface<TInfoCase>
{
};

TEST_P(PdfInfoTest, ReadsPageCountTitleAndPermissions)
{
    // mid(0, Pages) takes the first Pages texts, so the NoPages case builds a PDF from an empty
    // list.
    const QString file =
        WriteFile(QStringLiteral("doc.pdf"),
                  MakeDemoPdf(QStringLiteral("Rechnung"), FourPages().mid(0, GetParam().Pages), GetParam().NoPrint));
    const TPdfInfo info = TPrinterSupport::ReadPdfInfo(file);
    EXPECT_EQ(info.Unrestricted, GetParam().Unrestricted);
    // Page count and title are checked only for a file that can be printed; for PrintingDenied
    // only the flag is compared.
    if (info.Unrestricted) {
        EXPECT_EQ(info.PageCount, GetParam().Pages);
        EXPECT_EQ(info.Title, QStringLiteral("Rechnung"));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PdfInfoTest,
                         testing::Values(TInfoCase{"FourPages", 4, false, true}, TInfoCase{"NoPages", 0, false, true},
                                         TInfoCase{"PrintingDenied", 4, true, false}),
                         [](const testing::TestParamInfo<TInfoCase>& AInfo) { return std::string(AInfo.param.Name); });

// A file that cannot be read as a PDF throws an Exception whose message names the file.
TEST_F(PrinterSupport, RefusesWhatIsNoPdf)
{
    const QString file = WriteFile(QStringLiteral("kaputt.pdf"), QByteArrayLiteral("kein PDF"));
    EXPECT_THROW_MSG((void)TPrinterSupport::ReadPdfInfo(file), Exception,
                     QStringLiteral("Die Datei \"%1\" ist kein lesbares PDF.").arg(file));
}

struct TPrintCase
{
    const char* Name;
    TPrintJob Job;
    QList<int> Pages;
};

void PrintTo(const TPrintCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

// Shared by the order, text and size suites, so all three check the same four jobs.
const auto cPrintCases = testing::Values(TPrintCase{"AllPages", {1, 4, 1, false}, {1, 2, 3, 4}},
                                         TPrintCase{"RangeTwoCopiesNotCollated", {2, 3, 2, false}, {2, 2, 3, 3}},
                                         TPrintCase{"RangeTwoCopiesCollated", {2, 3, 2, true}, {2, 3, 2, 3}},
                                         TPrintCase{"LastPageOnly", {4, 4, 1, false}, {4}});

// Turns the print mode into part of a test name; "Unknown" covers a value outside the three
// listed.
std::string ModeName(TPdfPrintMode AMode)
{
    switch (AMode) {
    case TPdfPrintMode::Original:
        return "Original";
    case TPdfPrintMode::Vectors:
        return "Vectors";
    case TPdfPrintMode::Pictures:
        return "Pictures";
    }
    return "Unknown";
}

// Joins the job and the mode into one test name, for example "AllPages" with Original gives
// "AllPagesOriginal".
std::string JobAndModeName(const testing::TestParamInfo<std::tuple<TPrintCase, TPdfPrintMode>>& AInfo)
{
    return std::string(std::get<0>(AInfo.param).Name) + ModeName(std::get<1>(AInfo.param));
}

class PrintPdfTest : public PrinterSupport, public testing::WithParamInterface<std::tuple<TPrintCase, TPdfPrintMode>>
{
};

// Runs once for each of the four jobs in each of the three modes, twelve tests in all.
TEST_P(PrintPdfTest, PrintsTheChosenPagesInOrder)
{
    const auto& [job, mode] = GetParam();
    const QByteArray source = MakeDemoPdf(QStringLiteral("Rechnung 2024-117"), FourPages());
    const QString output = FDir.filePath(QStringLiteral("out.pdf"));
    const auto printer = PdfPrinter(output);
    TPrinterSupport::PrintPdf(*printer, WriteFile(QStringLiteral("in.pdf"), source), job.Job, mode);
    EXPECT_EQ(IdentifyPrintedPages(output, source), job.Pages);
}

INSTANTIATE_TEST_SUITE_P(Jobs, PrintPdfTest,
                         testing::Combine(cPrintCases, testing::Values(TPdfPrintMode::Original, TPdfPrintMode::Vectors,
                                                                       TPdfPrintMode::Pictures)),
                         JobAndModeName);

/// The text pdftotext reads from one page (from 1), its white space made single.
QString PageText(const QString& AFile, int APage)
{
    // Asks pdftotext for one page (-f and -l equal) and writes it to standard output ("-"); on a
    // timeout or a nonzero exit it returns a marker text, which the text test uses to show that a
    // page does not exist.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(APage), QStringLiteral("-l"),
                                                QString::number(APage), AFile, QStringLiteral("-")});
    if (!process.waitForFinished(cLpWaitMs) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

class PrintPdfTextTest : public PrinterSupport,
                         public testing::WithParamInterface<std::tuple<TPrintCase, TPdfPrintMode>>
{
};

// Combines the jobs only with the Original and Vectors modes.
TEST_P(PrintPdfTextTest, PrintedFileKeepsTheTextOfEachPage)
{
    const auto& [job, mode] = GetParam();
    const QByteArray source = MakeDemoPdf(QStringLiteral("Rechnung 2024-117"), FourPages());
    const QString input = WriteFile(QStringLiteral("in.pdf"), source);
    const QString output = FDir.filePath(QStringLiteral("out.pdf"));
    const auto printer = PdfPrinter(output);
    TPrinterSupport::PrintPdf(*printer, input, job.Job, mode);
    const QList<int> order = PrintPageOrder(job.Job);
    // The order is asserted first, so the loop below walks the expected sequence of source pages.
    ASSERT_EQ(order, job.Pages);
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QString printed = PageText(output, static_cast<int>(i) + 1);
        EXPECT_FALSE(printed.isEmpty()) << "printed page " << i + 1;
        // Printed page i+1 must have the same text as the source page the order puts there, for
        // example the second page of RangeTwoCopiesNotCollated against source page 2.
        EXPECT_EQ(printed, PageText(input, order[i])) << "printed page " << i + 1;
    }
    // The page after the last expected one must not exist, so the output holds no extra pages.
    EXPECT_EQ(PageText(output, static_cast<int>(order.size()) + 1), QStringLiteral("<pdftotext failed>"));
}

INSTANTIATE_TEST_SUITE_P(Jobs, PrintPdfTextTest,
                         testing::Combine(cPrintCases,
                                          testing::Values(TPdfPrintMode::Original, TPdfPrintMode::Vectors)),
                         JobAndModeName);

/// The chosen pages of the file alone, once each, as qpdf takes them out: what a printed file may cost.
qint64 ChosenPagesSize(const QString& AInput, const TPrintJob& AJob, const QString& AOutput)
{
    // qpdf starts from an empty file and copies in the range FromPage to ToPage once each; a
    // timeout or a nonzero exit returns 0, which the size test's ASSERT_GT turns into a failure.
    QProcess process;
    process.start(QStringLiteral("qpdf"),
                  {QStringLiteral("--empty"), QStringLiteral("--pages"), AInput,
                   QStringLiteral("%1-%2").arg(AJob.FromPage).arg(AJob.ToPage), QStringLiteral("--"), AOutput});
    if (!process.waitForFinished(cLpWaitMs) || process.exitCode() != 0)
        return 0;
    return QFileInfo(AOutput).size();
}

class PrintPdfSizeTest : public PrinterSupport, public testing::WithParamInterface<TPrintCase>
{
};

TEST_P(PrintPdfSizeTest, PrintedFileIsAboutAsLargeAsTheChosenPages)
{
    const QByteArray source = MakeDemoPdf(QStringLiteral("Rechnung 2024-117"), FourPages());
    const QString input = WriteFile(QStringLiteral("in.pdf"), source);
    const QString output = FDir.filePath(QStringLiteral("out.pdf"));
    const auto printer = PdfPrinter(output);
    // The document name is set so that the printed file's title can be checked at the end.
    printer->setDocName(QStringLiteral("Rechnung 2024-117"));
    TPrinterSupport::PrintPdf(*printer, input, GetParam().Job);
    const qint64 chosen = ChosenPagesSize(input, GetParam().Job, FDir.filePath(QStringLiteral("chosen.pdf")));
    ASSERT_GT(chosen, 0) << "qpdf could not take out the chosen pages";
    // The limit is one and a half times the chosen pages alone: for 10000 bytes the output may
    // take at most 15000 bytes, even for two copies, where four pages come from two chosen ones.
    EXPECT_LE(QFileInfo(output).size(), chosen * 3 / 2) << "chosen pages alone: " << chosen << " bytes";
    EXPECT_EQ(IdentifyPrintedPages(output, source), GetParam().Pages);
    const std::unique_ptr<Poppler::Document> printed = Poppler::Document::load(output);
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->title(), QStringLiteral("Rechnung 2024-117"));
}

INSTANTIATE_TEST_SUITE_P(Jobs, PrintPdfSizeTest, cPrintCases,
                         [](const testing::TestParamInfo<TPrintCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(PrinterSupport, PrintingWhatIsNoPdfIsRefusedAndWritesNothing)
{
    // The file begins like a PDF but is not a readable one: PrintPdf must throw, and no output
    // file may be left behind.
    const QString input = WriteFile(QStringLiteral("kaputt.pdf"), QByteArrayLiteral("%PDF-1.4 kein PDF"));
    const QString output = FDir.filePath(QStringLiteral("out.pdf"));
    const auto printer = PdfPrinter(output);
    EXPECT_THROW_MSG(TPrinterSupport::PrintPdf(*printer, input, TPrintJob{1, 1, 1, false}), Exception,
                     QStringLiteral("Die Datei \"%1\" ist kein lesbares PDF.").arg(input));
    EXPECT_FALSE(QFileInfo::exists(output));
}

// A dialog range of 2 to 9 in a four-page file is cut to 2 to 4; afterwards the printer is set
// back to one copy and all pages.
TEST_F(PrinterSupport, TakesRangeCopiesAndCollationFromTheDialogAndResetsThem)
{
    QPrinter printer;
    printer.setFromTo(2, 9);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setCopyCount(3);
    printer.setCollateCopies(true);
    const TPrintJob job = TPrinterSupport::TakePrintJob(printer, 4);
    EXPECT_EQ(job.FromPage, 2);
    EXPECT_EQ(job.ToPage, 4);
    EXPECT_EQ(job.Copies, 3);
    EXPECT_TRUE(job.Collate);
    // The pages go out as we send them: nobody else repeats or filters them.
    EXPECT_EQ(printer.copyCount(), 1);
    EXPECT_EQ(printer.printRange(), QPrinter::AllPages);

    // With AllPages the job runs from 1 to the given page count, with one copy.
    QPrinter all;
    all.setPrintRange(QPrinter::AllPages);
    const TPrintJob whole = TPrinterSupport::TakePrintJob(all, 4);
    EXPECT_EQ(whole.FromPage, 1);
    EXPECT_EQ(whole.ToPage, 4);
    EXPECT_EQ(whole.Copies, 1);
}

// lp is given a printer name that does not exist, so the one outcome must be an error message that
// names the file at its end.
TEST_F(PrinterSupport, CupsRefusalIsReportedWithTheFile)
{
    const QString file = WriteFile(QStringLiteral("notiz.txt"), QByteArrayLiteral("Notiz"));
    QObject context;
    QStringList outcomes;
    TPrinterSupport::PrintDataWithCups(QStringLiteral("quenor-kein-solcher-drucker"), QByteArrayLiteral("Notiz"), file,
                                       1, false, &context, [&](const QString& AError) { outcomes << AError; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.isEmpty(); }, cLpWaitMs));
    ASSERT_EQ(outcomes.size(), 1);
    const QString message = outcomes.value(0);
    EXPECT_FALSE(message.isEmpty()) << "lp accepted a job for a printer that does not exist";
    EXPECT_TRUE(message.startsWith(QStringLiteral("Fehler beim Drucken: "))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(", Datei: ") + file)) << message.toStdString();
}

/// Data of every byte value and larger than a pipe holds, so lp has to read while it is still being written.
QByteArray PrintData()
{
    QByteArray data;
    for (int i = 0; i < 300000; ++i)
        data.append(static_cast<char>((i * 7 + i / 256) % 256));
    return data;
}

// ExitCode and Message go to the fake lp; Outcome is the expected callback text with %1 for the
// file name, and an empty Outcome means success.
struct TLpCase
{
    const char* Name;
    int ExitCode;
    QString Message;
    QString Outcome;
};

void PrintTo(const TLpCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class CupsHandOver : public PrinterSupport, public testing::WithParamInterface<TLpCase>
{
};

TEST_P(CupsHandOver, LpReadsTheDataFromItsInputAndItsEndIsReported)
{
    // The fake lp takes the case's exit code and message.
    const TFakeLp lp(GetParam().ExitCode, GetParam().Message);
    // The path does not exist: the data reach lp only on its standard input, and lp gets only the
    // base name as its title (-t).
    const QString name = QStringLiteral("/ohne/Datei/Gesprächsnotiz Müller.txt");
    QObject context;
    QStringList outcomes;
    TPrinterSupport::PrintDataWithCups(QStringLiteral("Buero"), PrintData(), name, 2, true, &context,
                                       [&](const QString& AError) { outcomes << AError; });
    // Back at once, while lp still holds the job.
    ASSERT_TRUE(lp.WaitForStart(cLpWaitMs));
    // PrintDataWithCups returns while lp still holds the job, and no outcome has been reported
    // yet.
    EXPECT_TRUE(outcomes.isEmpty());
    lp.OpenGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.isEmpty(); }, cLpWaitMs));
    // The error message carries the full path that was passed in, not the base name given to lp.
    const QString outcome = GetParam().Outcome.isEmpty() ? QString() : GetParam().Outcome.arg(name);
    EXPECT_EQ(outcomes, QStringList{outcome});
    EXPECT_EQ(lp.Received(), PrintData());
    // No file operand: lp reads its standard input.
    EXPECT_EQ(lp.Arguments(), (QStringList{"-d", "Buero", "-n", "2", "-o", "collate=true", "-t",
                                           QStringLiteral("Gesprächsnotiz Müller.txt")}));
}

INSTANTIATE_TEST_SUITE_P(
    Lp, CupsHandOver,
    testing::Values(TLpCase{"JobTaken", 0, QString(), QString()},
                    TLpCase{"JobRefused", 1, QStringLiteral("lp: Fehler - Drucker Buero ist angehalten"),
                            QStringLiteral("Fehler beim Drucken: 1 (lp: Fehler - Drucker Buero ist angehalten), "
                                           "Datei: %1")}),
    [](const testing::TestParamInfo<TLpCase>& AInfo) { return std::string(AInfo.param.Name); });

// Options holds the arguments expected between "-d Buero" and "-t Rechnung.pdf".
struct TPdfLpCase
{
    const char* Name;
    TPrintJob Job;
    QStringList Options;
};

void PrintTo(const TPdfLpCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class CupsPdfHandOver : public PrinterSupport, public testing::WithParamInterface<TPdfLpCase>
{
};

// The PDF goes to lp whole, with the range as -P from-to, the copies as -n and collation as -o
// collate=true or false.
TEST_P(CupsPdfHandOver, LpGetsTheFileItselfWithRangeCopiesAndCollation)
{
    const TFakeLp lp;
    const QByteArray source = MakeDemoPdf(QStringLiteral("Rechnung 2024-117"), FourPages());
    QObject context;
    QStringList outcomes;
    TPrinterSupport::PrintPdfWithCups(QStringLiteral("Buero"), source, QStringLiteral("/ohne/Datei/Rechnung.pdf"),
                                      GetParam().Job, &context, [&](const QString& AError) { outcomes << AError; });
    ASSERT_TRUE(lp.WaitForStart(cLpWaitMs));
    lp.OpenGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.isEmpty(); }, cLpWaitMs));
    EXPECT_EQ(outcomes, QStringList{QString()});
    EXPECT_EQ(lp.Received(), source);
    EXPECT_EQ(lp.Arguments(),
              QStringList({"-d", "Buero"}) + GetParam().Options + QStringList({"-t", QStringLiteral("Rechnung.pdf")}));
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, CupsPdfHandOver,
    testing::Values(
        TPdfLpCase{"AllPages", {1, 4, 1, false}, {"-P", "1-4", "-n", "1", "-o", "collate=false"}},
        TPdfLpCase{"RangeTwoCopiesCollated", {2, 3, 2, true}, {"-P", "2-3", "-n", "2", "-o", "collate=true"}},
        TPdfLpCase{"RangeThreeCopiesNotCollated", {2, 3, 3, false}, {"-P", "2-3", "-n", "3", "-o", "collate=false"}}),
    [](const testing::TestParamInfo<TPdfLpCase>& AInfo) { return std::string(AInfo.param.Name); });

// The context object is deleted while lp is still running: lp still gets all the data and
// finishes, but the callback never runs.
TEST_F(PrinterSupport, LpOutlivesTheWindowThatPrinted)
{
    const TFakeLp lp;
    auto context = std::make_unique<QObject>();
    bool reported = false;
    TPrinterSupport::PrintDataWithCups(QStringLiteral("Buero"), PrintData(), QStringLiteral("brief.txt"), 1, false,
                                       context.get(), [&](const QString&) { reported = true; });
    ASSERT_TRUE(lp.WaitForStart(cLpWaitMs));
    context.reset();
    lp.OpenGate();
    ASSERT_TRUE(lp.WaitForEnd(cLpWaitMs));
    EXPECT_EQ(lp.Received(), PrintData());
    EXPECT_FALSE(reported);
}

TEST_F(PrinterSupport, MissingLpIsReported)
{
    const QByteArray path = qgetenv("PATH");
    // PATH is made to hold only the empty temporary directory, so that lp cannot be found.
    qputenv("PATH", QFile::encodeName(FDir.path()));
    QObject context;
    QStringList outcomes;
    TPrinterSupport::PrintDataWithCups(QStringLiteral("Buero"), QByteArrayLiteral("x"), QStringLiteral("brief.txt"), 1,
                                       false, &context, [&](const QString& AError) { outcomes << AError; });
    const bool reported = QTest::qWaitFor([&] { return !outcomes.isEmpty(); }, cLpWaitMs);
    // PATH is restored before any assertion, because a failing ASSERT leaves the test at once and
    // would keep the changed PATH for later tests.
    qputenv("PATH", path);
    ASSERT_TRUE(reported);
    ASSERT_EQ(outcomes.size(), 1);
    // When lp cannot be found, the message carries the ENOENT error number before the bracket and
    // the file name at its end.
    EXPECT_TRUE(outcomes[0].startsWith(QStringLiteral("Fehler beim Drucken: %1 (").arg(ENOENT)))
        << outcomes[0].toStdString();
    EXPECT_TRUE(outcomes[0].endsWith(QStringLiteral("), Datei: brief.txt"))) << outcomes[0].toStdString();
}
} // namespace
