// A 100 000-row folder object answer in the folder object list: loading it into the list and showing it
// (load + first layout + first paint, offscreen) as a ratio to loading the same stream into a table alone,
// scrolling the shown list from top to bottom page by page, each page painted at once while the event
// loop lays out the rest of the list a batch at a time, and each key press in the list's filter field
// (until the rows left are laid out and painted) as a ratio to loading the rows into the list.
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"
#include "ui/lists/eListFolderObjects.h"
#include "ui/lists/uListFilter.h"
#include "ui/lists/uListFilterField.h"

#include "BenchSupport.h"
#include "TestServices.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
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

void BM_FilterPerKeyPress(benchmark::State& AState)
{
    const QByteArray& answer = FolderObjectsAnswer();
    const TTestWindowServices services;
    TfamListFolderObjects frame(services.Services);
    frame.resize(1000, 800);
    frame.show();
    TListItemView* view = frame.ListView();
    QLineEdit* edit = frame.FilterField()->Edit();
    const TListFilter& filter = frame.FilterField()->Filter();
    // Shown until the rows left are laid out and painted; the slices run as the event loop runs them.
    const auto untilShown = [&] {
        while (filter.Pending())
            QCoreApplication::processEvents();
        view->doItemsLayout();
        view->viewport()->repaint();
    };
    // The list as the user finds it a moment after the answer: laid out to its end, and the texts of its
    // rows folded for the filter, both a slice at a time between events.
    const auto settle = [&] {
        const QModelIndex last = frame.MemTable()->index(frame.MemTable()->RecordCount() - 1, 0);
        while (view->visualRect(last).isEmpty() || !filter.Folded())
            QCoreApplication::processEvents();
    };
    // A name, then a year: most rows are left after the first letter, a few after the last.
    const QString typed = QStringLiteral("mull 2023");
    double loadSeconds = 0;
    double settleSeconds = 0;
    double firstKeySeconds = 0;
    double keySeconds = 0;
    double widestKeySeconds = 0;
    double clearSeconds = 0;
    for (auto _ : AState) {
        edit->clear();
        frame.Render(QByteArray(), {});
        auto start = std::chrono::steady_clock::now();
        frame.Render(answer, {});
        view->doItemsLayout();
        view->viewport()->repaint();
        loadSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        settle();
        settleSeconds += Seconds(start);

        double iteration = 0;
        for (qsizetype i = 0; i < typed.size(); ++i) {
            start = std::chrono::steady_clock::now();
            QTest::keyClick(edit, typed.at(i).toLatin1());
            untilShown();
            const double seconds = Seconds(start);
            iteration += seconds;
            if (i == 0)
                firstKeySeconds += seconds;
            else
                keySeconds += seconds;
            widestKeySeconds = std::max(widestKeySeconds, i == 0 ? 0.0 : seconds);
        }
        benchmark::DoNotOptimize(frame.MemTable()->RecordCount());
        start = std::chrono::steady_clock::now();
        QTest::keyClick(edit, Qt::Key_Escape);
        untilShown();
        clearSeconds += Seconds(start);
        AState.SetIterationTime(iteration);
    }
    const auto iterations = static_cast<double>(AState.iterations());
    const double load = loadSeconds / iterations;
    const double firstKey = firstKeySeconds / iterations;
    const double key = keySeconds / iterations / static_cast<double>(typed.size() - 1);
    const double clear = clearSeconds / iterations;
    AState.counters["load_ms"] = load * 1e3;
    AState.counters["between_events_after_load_ms"] = settleSeconds / iterations * 1e3;
    AState.counters["first_key_ms"] = firstKey * 1e3;
    AState.counters["key_ms"] = key * 1e3;
    AState.counters["clear_ms"] = clear * 1e3;
    AState.counters["ratio_first_key_to_load"] = firstKey / load;
    AState.counters["ratio_key_to_load"] = key / load;
    AState.counters["ratio_slowest_key_to_load"] = widestKeySeconds / load;
    AState.counters["ratio_clear_to_load"] = clear / load;
}
BENCHMARK(BM_FilterPerKeyPress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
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
