// Loading a large answer (table E of the folder object lists, 100 000 rows) against copying the same bytes,
// warm and as the first load of a fresh process; sorting it by a text column against sorting the bare texts;
// the memory a loaded row costs; and crafted streams against copying their bytes.
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"

#include "BenchSupport.h"
#include "HostileDatasetStreams.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <malloc.h>
#include <numeric>
#include <sys/wait.h>
#include <unistd.h>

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
    AState.counters["load_speed_x_memcpy"] = copySeconds / loadSeconds;
}
BENCHMARK(BM_LoadFolderObjects)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs AWork once in a child process, which has touched none of the memory the work needs, and returns its
// seconds (negative on failure).
template <typename TWork> double SecondsInFreshChild(TWork AWork)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        malloc_trim(0);
        const auto start = std::chrono::steady_clock::now();
        AWork();
        const double seconds = Seconds(start);
        (void)!write(fds[1], &seconds, sizeof(seconds));
        _exit(0);
    }
    close(fds[1]);
    double seconds = -1;
    if (read(fds[0], &seconds, sizeof(seconds)) != static_cast<ssize_t>(sizeof(seconds)))
        seconds = -1;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return seconds;
}

// The first load of a process pays a page fault for every page of its memory; so does the first copy.
void BM_ColdFirstLoad(benchmark::State& AState)
{
    const QByteArray& answer = FolderObjectsAnswer();
    double loadSeconds = 0;
    double copySeconds = 0;
    for (auto _ : AState) {
        const double copy = SecondsInFreshChild([&answer] {
            QByteArray bytes(answer.size(), Qt::Uninitialized);
            std::memcpy(bytes.data(), answer.constData(), static_cast<size_t>(answer.size()));
            benchmark::DoNotOptimize(bytes.data());
        });
        const double load = SecondsInFreshChild([&answer] {
            TMemTable table;
            LoadDatasetStream(answer, table);
            benchmark::DoNotOptimize(table.RecordCount());
        });
        if (copy < 0 || load < 0) {
            AState.SkipWithError("child process failed");
            break;
        }
        copySeconds += copy;
        loadSeconds += load;
        AState.SetIterationTime(load);
    }
    const auto loads = static_cast<double>(AState.iterations());
    const double megabytes = static_cast<double>(answer.size()) / 1e6;
    AState.counters["cold_load_ms"] = loadSeconds / loads * 1e3;
    AState.counters["cold_copy_ms"] = copySeconds / loads * 1e3;
    AState.counters["cold_load_MB_per_s"] = megabytes * loads / loadSeconds;
    AState.counters["cold_load_speed_x_memcpy"] = copySeconds / loadSeconds;
}
BENCHMARK(BM_ColdFirstLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
        // Large blocks are mapped on their own and not part of the heap proper; both count.
        const struct mallinfo2 infoBefore = mallinfo2();
        const size_t heapBefore = infoBefore.uordblks + infoBefore.hblkhd;
        auto table = std::make_unique<TMemTable>();
        LoadDatasetStream(answer, *table);
        const struct mallinfo2 infoAfter = mallinfo2();
        const size_t heapAfter = infoAfter.uordblks + infoAfter.hblkhd;
        const long peak = StatusKilobytes("VmHWM:");
        AState.counters["stream_bytes_per_row"] = static_cast<double>(answer.size()) / cBenchRows;
        AState.counters["retained_heap_bytes_per_row"] = static_cast<double>(heapAfter - heapBefore) / cBenchRows;
        AState.counters["retained_heap_x_stream"] =
            static_cast<double>(heapAfter - heapBefore) / static_cast<double>(answer.size());
        if (peakKnown && rssBefore >= 0 && peak >= 0) {
            AState.counters["peak_rss_bytes_per_row"] = static_cast<double>(peak - rssBefore) * 1024.0 / cBenchRows;
            AState.counters["peak_rss_x_stream"] =
                static_cast<double>(peak - rssBefore) * 1024.0 / static_cast<double>(answer.size());
        } else
            AState.SetLabel("peak RSS not measurable here (no /proc/self/clear_refs)");
    }
}
BENCHMARK(BM_MemoryPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

// Crafted streams (many columns, deleted rows, rows of null cells) load or fail in time proportional to their
// size: each against copying its bytes, alternated.
void BM_HostileStream(benchmark::State& AState)
{
    const THostileShape& shape = HostileShapes()[static_cast<size_t>(AState.range(0))];
    const QByteArray stream = MakeHostileStream(shape);
    double loadSeconds = 0;
    double copySeconds = 0;
    bool failed = false;
    for (auto _ : AState) {
        auto start = std::chrono::steady_clock::now();
        QByteArray copy(stream.size(), Qt::Uninitialized);
        std::memcpy(copy.data(), stream.constData(), static_cast<size_t>(stream.size()));
        benchmark::DoNotOptimize(copy.data());
        copySeconds += Seconds(start);

        TMemTable table;
        start = std::chrono::steady_clock::now();
        try {
            LoadDatasetStream(stream, table);
        } catch (const EDatasetStreamError&) {
            failed = true;
        }
        const double seconds = Seconds(start);
        loadSeconds += seconds;
        AState.SetIterationTime(seconds);
    }
    AState.SetLabel(shape.Name + (failed ? " (refused)" : " (loaded)"));
    AState.counters["stream_MB"] = static_cast<double>(stream.size()) / 1e6;
    AState.counters["ratio_load_to_copy"] = loadSeconds / copySeconds;
}
BENCHMARK(BM_HostileStream)
    ->DenseRange(0, static_cast<int>(HostileShapes().size()) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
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
