// The document reader and PDF printing, each measured beside its baseline in the same run:
// - opening a 20-page PDF to its first page painted in the reader, as a ratio to loading the same bytes and
//   rendering page 1 with poppler alone (both from memory: the download is the same for both);
// - scrolling through a 200-page PDF page by page: the pictures the reader holds and the process's growth;
// - printing a 20-page PDF to a PDF file from the pages of the file itself, as a ratio in time to printing it as
//   pictures (the raster fallback) and in size to the source; painting it as vectors is measured beside them.
#include "device/uPdfPages.h"
#include "ui/dialogs/uPdfView.h"
#include "ui/dialogs/uPdfViewer.h"
#include "widgets/uPrinterSupport.h"

#include "BenchSupport.h"
#include "uDemoFiles.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <poppler-qt6.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <unistd.h>

namespace {
constexpr int cWaitMs = 60000;

QByteArray BenchPdf(int APages)
{
    QStringList pages;
    for (int i = 1; i <= APages; ++i) {
        QStringList lines;
        for (int line = 1; line <= 30; ++line)
            lines << QStringLiteral("Seite %1, Zeile %2: Pos. %2 Ersatzteil für die Ofenanlage, %2,00 €")
                         .arg(i)
                         .arg(line);
        pages << lines.join(QLatin1Char('\n'));
    }
    return MakeDemoPdf(QStringLiteral("Handbuch Ofenanlage"), pages);
}

double ResidentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_OpenToFirstPagePainted(benchmark::State& AState)
{
    const QByteArray pdf = BenchPdf(20);
    TPdfViewer viewer;
    viewer.resize(900, 1000);
    viewer.show();
    TPdfView* view = viewer.View();
    int painted = -1;
    QObject::connect(view, &TPdfView::PagePainted, view, [&painted](int APage) { painted = APage; });
    // One round: poppler alone, then the reader, each from memory to the first page; false if the reader failed.
    auto round = [&](double& APopplerSeconds, double& AReaderSeconds) {
        // Both start with the reader at rest: the pages around the first one of the last round are done.
        if (!QTest::qWaitFor([&] { return view->Pages().Idle(); }, cWaitMs))
            return false;
        viewer.ShowFile(QStringLiteral(".txt"), {});
        QCoreApplication::processEvents();
        {
            const auto start = std::chrono::steady_clock::now();
            const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
            document->setRenderHint(Poppler::Document::Antialiasing);
            document->setRenderHint(Poppler::Document::TextAntialiasing);
            const std::unique_ptr<Poppler::Page> page(document->page(0));
            // The reader's width: the page fitted into the view.
            const double dpi =
                72.0 * (view->viewport()->width() - 16) / page->pageSizeF().width() * view->devicePixelRatioF();
            benchmark::DoNotOptimize(page->renderToImage(dpi, dpi).constBits());
            APopplerSeconds = Seconds(start);
        }
        painted = -1;
        // Waits on the signal itself: a polling wait would add its own sleeps to every step.
        QEventLoop loop;
        QTimer::singleShot(cWaitMs, &loop, &QEventLoop::quit);
        const QMetaObject::Connection done = QObject::connect(view, &TPdfView::PagePainted, &loop, [&loop](int APage) {
            if (APage == 0)
                loop.quit();
        });
        const auto start = std::chrono::steady_clock::now();
        viewer.ShowFile(QStringLiteral(".pdf"), pdf);
        loop.exec();
        QObject::disconnect(done);
        AReaderSeconds = Seconds(start);
        return painted == 0;
    };
    // A round before, for neither side: the first one in a process pays once for what every later one finds
    // ready (fonts, the view's first show, the worker's fresh memory), and before the view was first shown
    // poppler alone would be told a width the view does not have.
    double popplerSeconds = 0;
    double readerSeconds = 0;
    if (!round(popplerSeconds, readerSeconds))
        AState.SkipWithError("the first page was never painted");
    popplerSeconds = 0;
    readerSeconds = 0;
    for (auto _ : AState) {
        double poppler = 0;
        double reader = 0;
        if (!round(poppler, reader))
            AState.SkipWithError("the first page was never painted");
        popplerSeconds += poppler;
        readerSeconds += reader;
        AState.SetIterationTime(reader);
    }
    const auto iterations = static_cast<double>(AState.iterations());
    AState.counters["poppler_ms"] = popplerSeconds / iterations * 1e3;
    AState.counters["reader_ms"] = readerSeconds / iterations * 1e3;
    AState.counters["ratio_to_poppler"] = readerSeconds / popplerSeconds;
}
BENCHMARK(BM_OpenToFirstPagePainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScrollThrough200Pages(benchmark::State& AState)
{
    const QByteArray pdf = BenchPdf(200);
    TPdfViewer viewer;
    viewer.resize(900, 1000);
    viewer.show();
    TPdfView* view = viewer.View();
    const double before = ResidentMegabytes();
    double heldMax = 0;
    double residentMax = 0;
    for (auto _ : AState) {
        const auto start = std::chrono::steady_clock::now();
        viewer.ShowFile(QStringLiteral(".pdf"), pdf);
        if (!QTest::qWaitFor([&] { return view->PageCount() == 200; }, cWaitMs))
            AState.SkipWithError("the document did not open");
        for (int page = 0; page < view->PageCount(); ++page) {
            view->GoToPage(page);
            // Each page is read before the next: drawn at the present scale.
            if (!QTest::qWaitFor([&] { return !view->Pages().Picture(page).isNull(); }, cWaitMs))
                AState.SkipWithError("a page was never drawn");
            view->viewport()->repaint();
            heldMax = std::max(heldMax, static_cast<double>(view->Pages().HeldBytes()) / (1024.0 * 1024.0));
            residentMax = std::max(residentMax, ResidentMegabytes());
        }
        AState.SetIterationTime(Seconds(start));
    }
    AState.counters["held_pictures_max_mb"] = heldMax;
    AState.counters["process_growth_max_mb"] = residentMax - before;
    AState.counters["held_pages_at_end"] = view->Pages().HeldPages();
}
BENCHMARK(BM_ScrollThrough200Pages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrintTwentyPagesToFile(benchmark::State& AState)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.pdf"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly))
        AState.SkipWithError("no input file");
    file.write(BenchPdf(20));
    file.close();
    auto print = [&](const QString& AOutput, TPdfPrintMode AMode) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(AOutput);
        const auto start = std::chrono::steady_clock::now();
        TPrinterSupport::PrintPdf(printer, input, TPrintJob{1, 20, 1, false}, AMode);
        return Seconds(start);
    };
    double originalSeconds = 0;
    double pictureSeconds = 0;
    double vectorSeconds = 0;
    for (auto _ : AState) {
        pictureSeconds += print(dir.filePath(QStringLiteral("bilder.pdf")), TPdfPrintMode::Pictures);
        vectorSeconds += print(dir.filePath(QStringLiteral("vektoren.pdf")), TPdfPrintMode::Vectors);
        const double seconds = print(dir.filePath(QStringLiteral("seiten.pdf")), TPdfPrintMode::Original);
        originalSeconds += seconds;
        AState.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(AState.iterations());
    const auto sourceBytes = static_cast<double>(QFileInfo(input).size());
    AState.counters["pictures_ms"] = pictureSeconds / iterations * 1e3;
    AState.counters["vectors_ms"] = vectorSeconds / iterations * 1e3;
    AState.counters["original_ms"] = originalSeconds / iterations * 1e3;
    AState.counters["speedup_over_pictures"] = pictureSeconds / originalSeconds;
    // All 20 pages are chosen: the source is what the chosen pages cost.
    AState.counters["size_to_source"] =
        static_cast<double>(QFileInfo(dir.filePath(QStringLiteral("seiten.pdf"))).size()) / sourceBytes;
    AState.counters["vectors_size_to_source"] =
        static_cast<double>(QFileInfo(dir.filePath(QStringLiteral("vektoren.pdf"))).size()) / sourceBytes;
}
BENCHMARK(BM_PrintTwentyPagesToFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
