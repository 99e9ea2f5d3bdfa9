// Loading a large answer (table E of the folder object lists, 100 000 rows) against copying the same bytes,
// sorting it by a text column against sorting the bare texts, and the memory a loaded row costs.
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <malloc.h>
#include <numeric>

namespace {
void BM_LoadFolderObjects(benchmark::State& AState)
{
    const QByteArray& answer = FolderObjectsAnswer();
    double loadSeconds = 0;
    double copySeconds = 0;
    for (auto _ : AState) {
        auto start = std::chrono::steady_clock::now();
        QByteArray copy(answer.size(), Qt::Uninitialized);
        std::memcpy(copy.data(), answer.constData(), static_cast<size_t>(answer.size()));
        benchmark::DoNotOptimize(copy.data());
        copySeconds += Seconds(start);

        TMemTable table;
        start = std::chrono::steady_clock::now();
        LoadDatasetStream(answer, table);
        const double seconds = Seconds(start);
        loadSeconds += seconds;
        AState.SetIterationTime(seconds);
        if (table.RecordCount() != cBenchRows)
            AState.SkipWithError("wrong row count");
    }
    const double loads = static_cast<double>(AState.iterations());
    const double megabytes = static_cast<double>(answer.size()) / 1e6;
    AState.counters["stream_MB"] = megabytes;
    AState.counters["load_MB_per_s"] = megabytes * loads / loadSeconds;
    AState.counters["load_rows_per_s"] = cBenchRows * loads / loadSeconds;
    AState.counters["copy_MB_per_s"] = megabytes * loads / copySeconds;
    AState.counters["ratio_load_to_copy"] = loadSeconds / copySeconds;
}
BENCHMARK(BM_LoadFolderObjects)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SortFolderObjectsByName(benchmark::State& AState)
{
    TMemTable table;
    LoadDatasetStream(FolderObjectsAnswer(), table);
    const int nameColumn = table.ColumnIndex(QStringLiteral("Name"));
    std::vector<QString> names;
    for (int row = 0; row < table.RecordCount(); ++row)
        names.push_back(table.Value(row, nameColumn).toString());
    double tableSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : AState) {
        // The baseline: a stable, case-insensitive sort of an index over the bare texts.
        std::vector<int> order(names.size());
        std::iota(order.begin(), order.end(), 0);
        auto start = std::chrono::steady_clock::now();
        std::stable_sort(order.begin(), order.end(), [&names](int A, int B) {
            return QString::compare(names[static_cast<size_t>(A)], names[static_cast<size_t>(B)], Qt::CaseInsensitive) <
                   0;
        });
        bareSeconds += Seconds(start);
        benchmark::DoNotOptimize(order.data());

        table.SetIndexFieldNames(QString());
        start = std::chrono::steady_clock::now();
        table.SetIndexFieldNames(QStringLiteral("Name:N"));
        const double seconds = Seconds(start);
        tableSeconds += seconds;
        AState.SetIterationTime(seconds);
    }
    AState.counters["rows_per_s"] = cBenchRows * static_cast<double>(AState.iterations()) / tableSeconds;
    AState.counters["ratio_to_bare_sort"] = tableSeconds / bareSeconds;
}
BENCHMARK(BM_SortFolderObjectsByName)->UseManualTime()->Unit(benchmark::kMillisecond);

// Linux keeps the resident set's high-water mark in /proc/self/status; writing "5" to clear_refs resets it,
// so the peak of one load can be read without a second process.
long StatusKilobytes(const char* AField)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(AField))
            return line.mid(static_cast<qsizetype>(std::strlen(AField))).trimmed().split(' ').value(0).toLong();
    return -1;
}

bool ResetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void BM_MemoryPerRow(benchmark::State& AState)
{
    const QByteArray& answer = FolderObjectsAnswer();
    for (auto _ : AState) {
        malloc_trim(0);
        const bool peakKnown = ResetPeakRss();
        const long rssBefore = StatusKilobytes("VmRSS:");
        const size_t heapBefore = mallinfo2().uordblks;
        auto table = std::make_unique<TMemTable>();
        LoadDatasetStream(answer, *table);
        const size_t heapAfter = mallinfo2().uordblks;
        const long peak = StatusKilobytes("VmHWM:");
        AState.counters["stream_bytes_per_row"] = static_cast<double>(answer.size()) / cBenchRows;
        AState.counters["retained_heap_bytes_per_row"] = static_cast<double>(heapAfter - heapBefore) / cBenchRows;
        if (peakKnown && rssBefore >= 0 && peak >= 0)
            AState.counters["peak_rss_bytes_per_row"] = static_cast<double>(peak - rssBefore) * 1024.0 / cBenchRows;
        else
            AState.SetLabel("peak RSS not measurable here (no /proc/self/clear_refs)");
    }
}
BENCHMARK(BM_MemoryPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    (void)FolderObjectsAnswer(); // built once, outside every measurement
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
