// Event delivery from a worker thread to the main thread, against a bare queued invocation of the same
// number of calls in the same run. Both sides end when the main thread has run every call.
#include "core/uEventBus.h"
#include "app/uStoreEvents.h"

#include <QCoreApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {
// This is both the number of calls on each side and the count RunBatch waits for.
constexpr int cBatch = 2000;

class TSink : public QObject
{
public:
    // RunBatch polls Count to know when delivery is done; summing the sizes reads each delivered
    // payload.
    void OnStoreChange(std::unique_ptr<TStoreChangedEvent> AEvent)
    {
        Bytes += AEvent->Data().size();
        ++Count;
    }
    int Count = 0;
    qint64 Bytes = 0;
};

// Times from creating the worker until the main thread has seen AExpected calls, including joining
// and deleting the worker. ACount is a reference, so the loop sees increments made by calls that
// processEvents runs.
template <typename TProducer> double RunBatch(TProducer AProduce, const int& ACount, int AExpected)
{
    const auto start = std::chrono::steady_clock::now();
    QThread* worker = QThread::create(AProduce);
    worker->start();
    while (ACount < AExpected)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    worker->wait();
    delete worker;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WorkerToMainThread(benchmark::State& AState)
{
    // The payload is 64 or 65 536 bytes, as registered below.
    const QByteArray answer(static_cast<int>(AState.range(0)), 'x');
    TEventBus bus;
    TSink sink;
    bus.Subscribe(&sink, &TSink::OnStoreChange);
    double busSeconds = 0;
    double queuedSeconds = 0;
    for (auto _ : AState) {
        int queued = 0;
        queuedSeconds += RunBatch(
            [&queued, answer] {
                for (int i = 0; i < cBatch; ++i)
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(), [&queued, copy = answer] { queued += copy.isEmpty() ? 0 : 1; },
                        Qt::QueuedConnection);
            },
            queued, cBatch);

        // Without this reset, from the second iteration onward RunBatch would find 2000 already
        // and return at once.
        sink.Count = 0;
        const double seconds = RunBatch(
            [&bus, answer] {
                for (int i = 0; i < cBatch; ++i)
                    bus.Post(std::make_unique<TStoreChangedEvent>(6, QString(), QString(), answer, QString()));
            },
            sink.Count, cBatch);
        busSeconds += seconds;
        // Only bus time is the iteration time; the queued baseline goes into the counters.
        AState.SetIterationTime(seconds);
    }
    const double events = static_cast<double>(AState.iterations()) * cBatch;
    // For example, 3 iterations with 6 ms of bus time in all give 0.006 / 6000 × 1e9 = 1000 ns per
    // event.
    AState.counters["bus_ns_per_event"] = busSeconds / events * 1e9;
    AState.counters["queued_ns_per_call"] = queuedSeconds / events * 1e9;
    AState.counters["ratio_to_queued"] = busSeconds / queuedSeconds;
    AState.SetItemsProcessed(static_cast<int64_t>(events));
}
BENCHMARK(BM_WorkerToMainThread)->Arg(64)->Arg(64 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The application is created first, because the queued calls target its instance and RunBatch
    // drives its event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
