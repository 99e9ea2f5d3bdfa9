// Offline copies against their baselines, measured side by side in one run: a cached 10 000-row list shown from
// the data database as a ratio to loading the same stream from memory and showing it (goal: at most 1.2), and a
// cached 5 MB document read from the data database as a ratio to reading the same bytes from a plain file (goal:
// at most 2).
#include "app/uAnswerCache.h"
#include "core/uAppComServerCmdConsts.h"
#include "secure/dDatabase.h"
#include "ui/lists/eListFolderObjects.h"

#include "BenchSupport.h"
#include "TestServices.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace {
constexpr int cListRows = 10000;
constexpr qsizetype cDocumentBytes = 5 * 1024 * 1024;
// The same key is passed to CreateDatabase and Connect of the data database.
const QString cKey = QStringLiteral("00112233445566778899AABBCCDDEEFF");

/// An encrypted data database of its own, open, with the offline store over it.
struct TBenchStore
{
    // Declared first, so it is destroyed last: the cache and the database go before their folder
    // is removed.
    QTemporaryDir Folder;
    std::unique_ptr<TdmDatabase> Database;
    std::unique_ptr<TDataDBAnswerCache> Cache;

    TBenchStore()
    {
        TDatabaseConfig config = DefaultDatabaseConfig();
        config.DataFolder = Folder.path() + QLatin1Char('/');
        Database = std::make_unique<TdmDatabase>(config);
        // The meta database is created and connected before the data database, and the cache is
        // built only once both are open.
        Database->MetaDB().CreateDatabase();
        Database->MetaDB().Connect();
        Database->DataDB().CreateDatabase(cKey);
        Database->DataDB().Connect(cKey);
        Cache = std::make_unique<TDataDBAnswerCache>(*Database);
    }
};

// Shows the list from the cache and from memory in turn. Only the cached side, lookup included, is
// the iteration time.
void BM_CachedListAgainstMemory(benchmark::State& AState)
{
    TBenchStore store;
    const QByteArray answer = MakeFolderObjectsStream(cListRows);
    const TAnswerKey key{QStringLiteral("bench"), cCmdFolderObjectsFavorites, {}, {}};
    store.Cache->Store(key, answer);
    const TTestWindowServices services;
    TfamListFolderObjects frame(services.Services);
    frame.resize(1000, 800);
    frame.show();
    QWidget* viewport = frame.ListView()->viewport();
    // Both sides stop at the same point: the load, the layout the event loop would run next, then
    // one paint.
    const auto show = [&](const QByteArray& AStream) {
        frame.Render(AStream, {});
        frame.ListView()->doItemsLayout();
        viewport->repaint();
    };
    double memorySeconds = 0;
    double cachedSeconds = 0;
    const auto fromMemory = [&] {
        // The list is emptied before timing, so a load never starts over rows already shown.
        frame.Render(QByteArray(), {});
        const auto start = std::chrono::steady_clock::now();
        show(answer);
        memorySeconds += Seconds(start);
    };
    bool memoryFirst = true;
    for (auto _ : AState) {
        // Turn about, so that neither side always finds what the other left behind.
        if (memoryFirst)
            fromMemory();
        frame.Render(QByteArray(), {});
        const auto start = std::chrono::steady_clock::now();
        const std::optional<TCachedAnswer> copy = store.Cache->Lookup(key);
        show(copy->Data);
        const double seconds = Seconds(start);
        cachedSeconds += seconds;
        AState.SetIterationTime(seconds);
        if (!memoryFirst)
            fromMemory();
        // Over 20 iterations, each side goes first 10 times.
        memoryFirst = !memoryFirst;
    }
    const auto iterations = static_cast<double>(AState.iterations());
    AState.counters["memory_ms"] = memorySeconds / iterations * 1e3;
    AState.counters["cached_ms"] = cachedSeconds / iterations * 1e3;
    AState.counters["ratio_to_memory"] = cachedSeconds / memorySeconds;
}
BENCHMARK(BM_CachedListAgainstMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Times a cached 5 MiB read against reading the same bytes from a plain file in the same folder.
// Only the cached read is the iteration time.
void BM_CachedDocumentAgainstFile(benchmark::State& AState)
{
    TBenchStore store;
    QByteArray document(cDocumentBytes, '\0');
    // The loop steps 4 bytes at a time; 5 242 880 is a multiple of 4, so the last memcpy ends
    // exactly at the buffer's end.
    for (qsizetype i = 0; i < document.size(); i += 4) {
        const quint32 word = QRandomGenerator::global()->generate();
        std::memcpy(document.data() + i, &word, sizeof(word));
    }
    const TAnswerKey key{QStringLiteral("bench"), cCmdDocumentFileOpen, QStringLiteral("6001"), {}};
    store.Cache->Store(key, document);
    const QString plainName = store.Folder.path() + QStringLiteral("/plain.bin");
    {
        // Scoped, so the file is closed before the loop opens it again.
        QFile plain(plainName);
        if (!plain.open(QIODevice::WriteOnly) || plain.write(document) != document.size()) {
            AState.SkipWithError("the plain file could not be written");
            return;
        }
    }
    double fileSeconds = 0;
    double cachedSeconds = 0;
    for (auto _ : AState) {
        // Opening, reading and closing the file all fall inside the timed span of the baseline.
        auto start = std::chrono::steady_clock::now();
        {
            QFile plain(plainName);
            if (!plain.open(QIODevice::ReadOnly))
                AState.SkipWithError("the plain file could not be read");
            const QByteArray bytes = plain.readAll();
            benchmark::DoNotOptimize(bytes.constData());
        }
        fileSeconds += Seconds(start);

        start = std::chrono::steady_clock::now();
        {
            const std::optional<TCachedAnswer> copy = store.Cache->Lookup(key);
            benchmark::DoNotOptimize(copy->Data.constData());
        }
        const double seconds = Seconds(start);
        cachedSeconds += seconds;
        AState.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(AState.iterations());
    AState.counters["file_ms"] = fileSeconds / iterations * 1e3;
    AState.counters["cached_ms"] = cachedSeconds / iterations * 1e3;
    // For example, 30 ms cached against 20 ms from the file gives 1.5.
    AState.counters["ratio_to_file"] = cachedSeconds / fileSeconds;
}
BENCHMARK(BM_CachedDocumentAgainstFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless a platform is already set, so the widgets can be shown without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Standard locations are moved to test folders, so the run does not touch the user's own.
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
