// A 100 000-row folder object answer in the folder object list: loading it into the list and showing it
// (load + first layout + first paint, offscreen) as a ratio to loading the same stream into a table alone,
// and scrolling the shown list from top to bottom page by page, each page painted at once while the event
// loop lays out the rest of the list a batch at a time.
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"
#include "ui/lists/eListFolderObjects.h"

#include "BenchSupport.h"
#include "TestServices.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {
void BM_RenderIntoFolderObjectList(benchmark::State& AState)
{
    const QByteArray& answer = FolderObjectsAnswer();
    const TTestWindowServices services;
    TfamListFolderObjects frame(services.Services);
    frame.resize(1000, 800);
    frame.show();
    QWidget* viewport = frame.ListView()->viewport();
    double tableSeconds = 0;
    double frameSeconds = 0;
    for (auto _ : AState) {
        // Both loads start from the same heap: nothing else holds rows while they run.
        frame.Render(QByteArray(), {});
        {
            // Freeing the rows is no part of loading them.
            TMemTable table;
            const auto start = std::chrono::steady_clock::now();
            LoadDatasetStream(answer, table);
            benchmark::DoNotOptimize(table.RecordCount());
            tableSeconds += Seconds(start);
        }

        const auto start = std::chrono::steady_clock::now();
        frame.Render(answer, {});
        // The layout the event loop would run next, then the first picture.
        frame.ListView()->doItemsLayout();
        viewport->repaint();
        const double seconds = Seconds(start);
        frameSeconds += seconds;
        AState.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(AState.iterations());
    AState.counters["table_ms"] = tableSeconds / iterations * 1e3;
    AState.counters["frame_ms"] = frameSeconds / iterations * 1e3;
    AState.counters["ratio_to_table_load"] = frameSeconds / tableSeconds;
}
BENCHMARK(BM_RenderIntoFolderObjectList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollTopToBottom(benchmark::State& AState)
{
    const TTestWindowServices services;
    TfamListFolderObjects frame(services.Services);
    frame.resize(1000, 800);
    frame.show();
    TListItemView* view = frame.ListView();
    QWidget* viewport = view->viewport();
    frame.Render(FolderObjectsAnswer(), {});
    double pages = 0;
    for (auto _ : AState) {
        const auto start = std::chrono::steady_clock::now();
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(0);
        view->doItemsLayout();
        // Batches of the layout run between pages, as the event loop runs them while the user scrolls.
        const QModelIndex last = frame.MemTable()->index(frame.MemTable()->RecordCount() - 1, 0);
        while (view->visualRect(last).isEmpty() || bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            viewport->repaint();
            QCoreApplication::processEvents();
            ++pages;
        }
        AState.SetIterationTime(Seconds(start));
    }
    AState.counters["pages"] = pages / static_cast<double>(AState.iterations());
    AState.counters["us_per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScrollTopToBottom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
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
