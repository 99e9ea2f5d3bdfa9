/*
 * Tests TEventBus: Subscribe binds a QObject and a member function taking a unique_ptr of one
 * event class, and Post hands each matching subscriber its own Clone of the event. A post on the
 * main thread delivers before Post returns, in registration order; a post from a worker is queued
 * to the main thread and arrives in posting order. Queued deliveries to subscribers that
 * unsubscribed or were destroyed are dropped, and TCountedEvent::Alive checks that every event and
 * copy is freed. Exceptions from handlers go to the bus's error reporter while the other
 * subscribers are still served, but EAssertionFailed escapes Post.
 */
#include "app/uStoreEvents.h"
#include "core/uEventBus.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {
// Upper bound for QTest::qWaitFor, which runs the event loop so queued deliveries can arrive.
constexpr int cWaitMs = 5000;

/// An event that counts its live instances, to see that the bus frees what it owns.
class TCountedEvent : public TEvent
{
public:
    explicit TCountedEvent(int AValue)
        : Value(AValue)
    {
        ++Alive;
    }
    // The copy constructor also counts up, so the copies made by Clone are tracked, and it
    // default-constructs the TEvent base.
    TCountedEvent(const TCountedEvent& AOther)
        : TEvent()
        , Value(AOther.Value)
    {
        ++Alive;
    }
    ~TCountedEvent() override { --Alive; }
    // The bus calls this to give each subscriber its own copy.
    [[nodiscard]] std::unique_ptr<TEvent> Clone() const override { return std::make_unique<TCountedEvent>(*this); }

    int Value;
    // Atomic because workers create and destroy events too; every test expects it back at 0 once
    // deliveries are done.
    static inline std::atomic<int> Alive{0};
};

class TRecorder : public QObject
{
public:
    explicit TRecorder(std::vector<QString>* ALog = nullptr, QString AName = {})
        : FLog(ALog)
        , FName(std::move(AName))
    {}

    // Appends its name to the shared log when one is given, so tests can check the order in which
    // subscribers were called.
    void OnStoreChange(std::unique_ptr<TStoreChangedEvent> AEvent)
    {
        if (FLog)
            FLog->push_back(FName);
        Received.push_back(std::move(AEvent));
    }
    void OnShareButton(std::unique_ptr<TStoreShareButtonChangedEvent> AEvent) { Shared.push_back(std::move(AEvent)); }
    void OnCounted(std::unique_ptr<TCountedEvent> AEvent)
    {
        Values.push_back(AEvent->Value);
        // Every delivery, even one posted from a worker, must run on the application's main
        // thread.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    }

    std::vector<std::unique_ptr<TStoreChangedEvent>> Received;
    std::vector<std::unique_ptr<TStoreShareButtonChangedEvent>> Shared;
    std::vector<int> Values;

private:
    std::vector<QString>* FLog;
    QString FName;
};

// Builds a store-change event with the given type and data and fixed values in its other fields.
std::unique_ptr<TStoreChangedEvent> Answer(int32_t AType, const QByteArray& AData = "payload")
{
    return std::make_unique<TStoreChangedEvent>(AType, QStringLiteral("4711"), QString(), AData,
                                                QStringLiteral("GUID"));
}

TEST(EventBus, MainThreadPostDeliversBeforeReturnInRegistrationOrder)
{
    TEventBus bus;
    std::vector<QString> order;
    TRecorder first(&order, QStringLiteral("first")), second(&order, QStringLiteral("second"));
    bus.Subscribe(&first, &TRecorder::OnStoreChange);
    bus.Subscribe(&second, &TRecorder::OnStoreChange);

    // No event loop runs here, so both handlers must already have been called by the time Post
    // returns.
    bus.Post(Answer(6));

    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    ASSERT_EQ(first.Received.size(), 1u);
    EXPECT_EQ(first.Received[0]->ActionType(), 6);
    EXPECT_EQ(first.Received[0]->Expr(), QStringLiteral("4711"));
    EXPECT_EQ(first.Received[0]->Data(), QByteArray("payload"));
}

TEST(EventBus, EachSubscriberOwnsAnIndependentCopy)
{
    TEventBus bus;
    TRecorder a, b;
    bus.Subscribe(&a, &TRecorder::OnStoreChange);
    bus.Subscribe(&b, &TRecorder::OnStoreChange);
    bus.Post(Answer(6, QByteArray("abc")));
    ASSERT_EQ(a.Received.size(), 1u);
    ASSERT_EQ(b.Received.size(), 1u);
    // Distinct objects: clearing a's copy below must leave b's data intact.
    EXPECT_NE(a.Received[0].get(), b.Received[0].get());
    a.Received.clear();
    EXPECT_EQ(b.Received[0]->Data(), QByteArray("abc"));
}

TEST(EventBus, MatchesTheExactClassOnly)
{
    TEventBus bus;
    TRecorder recorder;
    bus.Subscribe(&recorder, &TRecorder::OnStoreChange);
    bus.Subscribe(&recorder, &TRecorder::OnShareButton);
    // A share-button event goes only to the handler whose parameter is exactly that class, not to
    // OnStoreChange.
    bus.Post(std::make_unique<TStoreShareButtonChangedEvent>(36, QStringLiteral("Vertrag"), QStringLiteral(".pdf"),
                                                             QByteArray("%PDF")));
    EXPECT_TRUE(recorder.Received.empty());
    ASSERT_EQ(recorder.Shared.size(), 1u);
    EXPECT_EQ(recorder.Shared[0]->Name(), QStringLiteral("Vertrag"));
    EXPECT_EQ(recorder.Shared[0]->FileExt(), QStringLiteral(".pdf"));
}

TEST(EventBus, FreesThePostedEventAndEveryCopy)
{
    TEventBus bus;
    TRecorder a, b;
    bus.Subscribe(&a, &TRecorder::OnCounted);
    bus.Subscribe(&b, &TRecorder::OnCounted);
    bus.Post(std::make_unique<TCountedEvent>(1));
    // The posted event and both copies are gone right after a main-thread post.
    EXPECT_EQ(TCountedEvent::Alive.load(), 0);

    QThreadPool pool;
    pool.start([&bus] { bus.Post(std::make_unique<TCountedEvent>(2)); });
    pool.waitForDone();
    // The worker post is only delivered once the event loop runs, so wait for it before checking
    // that the queued copies were freed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.Values.size() == 2; }, cWaitMs));
    EXPECT_EQ(TCountedEvent::Alive.load(), 0);
}

TEST(EventBus, WorkerAnswersArriveOnTheMainThreadInCompletionOrder)
{
    TEventBus bus;
    TRecorder recorder;
    bus.Subscribe(&recorder, &TRecorder::OnCounted);

    // Four jobs finish in the order 3, 0, 2, 1: each waits for its turn, posts, and hands the turn on.
    const std::vector<int> completion{3, 0, 2, 1};
    // One semaphore per place in the completion order; a job waits on the one for its own place
    // and releases the next.
    std::vector<QSemaphore> turns(completion.size());
    QThreadPool pool;
    // All four jobs need a thread at once: with fewer, the jobs started first could all block
    // waiting for job 3, which would never get a thread.
    pool.setMaxThreadCount(static_cast<int>(completion.size()));
    for (int job = 0; job < static_cast<int>(completion.size()); ++job) {
        pool.start([&, job] {
            // Place of this job in the completion order; job 3 is at place 0 and goes first, job 0
            // at place 1 waits for job 3's release.
            const auto position = std::find(completion.begin(), completion.end(), job) - completion.begin();
            turns[position].acquire();
            bus.Post(std::make_unique<TCountedEvent>(job));
            if (position + 1 < static_cast<long>(completion.size()))
                turns[position + 1].release();
        });
    }
    // Releasing place 0 starts the chain 3, 0, 2, 1.
    turns[0].release();
    pool.waitForDone();
    // No event loop has run since the posts, so nothing may have been delivered yet.
    EXPECT_TRUE(recorder.Values.empty()) << "worker posts must be queued to the main thread";
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.Values.size() == completion.size(); }, cWaitMs));
    EXPECT_EQ(recorder.Values, completion);
}

TEST(EventBus, QueuedDeliveryIsDroppedAfterUnsubscribe)
{
    TEventBus bus;
    TRecorder leaving, staying;
    bus.Subscribe(&leaving, &TRecorder::OnCounted);
    bus.Subscribe(&staying, &TRecorder::OnCounted);
    QThreadPool pool;
    pool.start([&bus] { bus.Post(std::make_unique<TCountedEvent>(7)); });
    pool.waitForDone();

    // The worker's delivery is already queued; unsubscribing now must stop it from reaching this
    // subscriber.
    bus.Unsubscribe(&leaving);
    EXPECT_FALSE(bus.IsSubscribed(&leaving));
    EXPECT_TRUE(QTest::qWaitFor([&] { return staying.Values.size() == 1; }, cWaitMs));
    // Flushes anything still pending so a late delivery to the leaving subscriber would show up.
    QCoreApplication::processEvents();
    EXPECT_TRUE(leaving.Values.empty());
    // The dropped delivery still frees its copy.
    EXPECT_EQ(TCountedEvent::Alive.load(), 0);
}

TEST(EventBus, QueuedDeliveryToADestroyedSubscriberIsDropped)
{
    TEventBus bus;
    auto doomed = std::make_unique<TRecorder>();
    TRecorder witness;
    bus.Subscribe(doomed.get(), &TRecorder::OnCounted);
    bus.Subscribe(&witness, &TRecorder::OnCounted);
    QThreadPool pool;
    pool.start([&bus] { bus.Post(std::make_unique<TCountedEvent>(8)); });
    pool.waitForDone();
    const QObject* gone = doomed.get();
    // Destroying the subscriber unsubscribes it without an explicit call, and its queued delivery
    // is dropped.
    doomed.reset();
    EXPECT_FALSE(bus.IsSubscribed(gone));
    EXPECT_TRUE(QTest::qWaitFor([&] { return witness.Values.size() == 1; }, cWaitMs));
    EXPECT_EQ(TCountedEvent::Alive.load(), 0);
}

TEST(EventBus, ASubscriberMayOutliveItsBus)
{
    // Declared before the bus's scope, so the bus is destroyed first.
    TRecorder survivor;
    {
        TEventBus bus;
        bus.Subscribe(&survivor, &TRecorder::OnCounted);
        bus.Post(std::make_unique<TCountedEvent>(1));
    }
    // The bus is gone; destroying the subscriber later must not reach back into it.
    EXPECT_EQ(survivor.Values, std::vector<int>{1});
}

TEST(EventBus, ResubscribingAfterUnsubscribeDelivers)
{
    TEventBus bus;
    TRecorder recorder;
    bus.Subscribe(&recorder, &TRecorder::OnCounted);
    bus.Unsubscribe(&recorder);
    // A second Subscribe after Unsubscribe must register afresh.
    bus.Subscribe(&recorder, &TRecorder::OnCounted);
    bus.Post(std::make_unique<TCountedEvent>(5));
    EXPECT_EQ(recorder.Values, std::vector<int>{5});
}

TEST(EventBus, UnsubscribeInsideAHandlerStopsLaterDeliveries)
{
    TEventBus bus;
    TRecorder second;
    class TQuitter : public QObject
    {
    public:
        TQuitter(TEventBus& ABus, TRecorder& AOther)
            : FBus(ABus)
            , FOther(AOther)
        {}
        // Unsubscribes the other recorder during the same Post that is delivering to it next.
        void OnCounted(std::unique_ptr<TCountedEvent>) { FBus.Unsubscribe(&FOther); }

    private:
        TEventBus& FBus;
        TRecorder& FOther;
    } first(bus, second);
    bus.Subscribe(&first, &TQuitter::OnCounted);
    bus.Subscribe(&second, &TRecorder::OnCounted);
    bus.Post(std::make_unique<TCountedEvent>(1));
    // The second subscriber was removed before its turn, so it gets nothing from this post.
    EXPECT_TRUE(second.Values.empty());
}
/// A subscriber that fails on every event in the way a render of a bad stream does.
class TThrower : public QObject
{
public:
    // Kind 0 throws Exception, kind 1 std::runtime_error, any other value EAssertionFailed.
    explicit TThrower(int AKind)
        : FKind(AKind)
    {}
    void OnCounted(std::unique_ptr<TCountedEvent> AEvent)
    {
        ++Calls;
        if (FKind == 0)
            throw Exception(QStringLiteral("Ungültiger Datenstrom %1").arg(AEvent->Value));
        if (FKind == 1)
            throw std::runtime_error("bad stream " + std::to_string(AEvent->Value));
        throw EAssertionFailed(QStringLiteral("TThrower: broken contract"));
    }
    int Calls = 0;

private:
    int FKind;
};

/// Collects what reaches a bus's error reporter.
class TReportedErrors
{
public:
    // The lambda captures this, so the collector must outlive the bus; the tests declare it before
    // the bus.
    [[nodiscard]] TErrorReporter Reporter()
    {
        return [this](const QString& AMessage) { Messages << AMessage; };
    }
    QStringList Messages;
};

struct TThrowCase
{
    const char* Name;
    int Kind;
    bool FromWorker;
    const char* Reported;
};

class EventBusThrowingSubscriber : public ::testing::TestWithParam<TThrowCase>
{
};

// Runs a throwing subscriber between two recorders, once on the main thread and once from a
// worker.
TEST_P(EventBusThrowingSubscriber, ReportsTheMessageAndServesTheOthers)
{
    const TThrowCase& c = GetParam();
    TReportedErrors reported;
    TEventBus bus(reported.Reporter());
    TRecorder before, after;
    TThrower thrower(c.Kind);
    bus.Subscribe(&before, &TRecorder::OnCounted);
    bus.Subscribe(&thrower, &TThrower::OnCounted);
    bus.Subscribe(&after, &TRecorder::OnCounted);

    if (c.FromWorker) {
        QThreadPool pool;
        pool.start([&bus] { bus.Post(std::make_unique<TCountedEvent>(3)); });
        pool.waitForDone();
        // After is the last subscriber, so once it has its value the whole delivery, including the
        // throw, is done.
        EXPECT_TRUE(QTest::qWaitFor([&] { return after.Values.size() == 1; }, cWaitMs));
    } else {
        bus.Post(std::make_unique<TCountedEvent>(3));
    }
    EXPECT_EQ(before.Values, std::vector<int>{3});
    EXPECT_EQ(after.Values, std::vector<int>{3});
    EXPECT_EQ(thrower.Calls, 1);
    // Exactly one report, and it carries the exception's own message text.
    EXPECT_EQ(reported.Messages, QStringList{QString::fromUtf8(c.Reported)});
    EXPECT_EQ(TCountedEvent::Alive.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(EventBus, EventBusThrowingSubscriber,
                         ::testing::Values(TThrowCase{"ExceptionOnMainThread", 0, false, "Ungültiger Datenstrom 3"},
                                           TThrowCase{"ExceptionFromWorker", 0, true, "Ungültiger Datenstrom 3"},
                                           TThrowCase{"StdExceptionOnMainThread", 1, false, "bad stream 3"},
                                           TThrowCase{"StdExceptionFromWorker", 1, true, "bad stream 3"}),
                         [](const ::testing::TestParamInfo<TThrowCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

TEST(EventBus, ABrokenContractInASubscriberStaysAnAssertion)
{
    TReportedErrors reported;
    TEventBus bus(reported.Reporter());
    TThrower thrower(2);
    bus.Subscribe(&thrower, &TThrower::OnCounted);
    // EAssertionFailed leaves Post and is not passed to the reporter.
    EXPECT_THROW(bus.Post(std::make_unique<TCountedEvent>(1)), EAssertionFailed);
    EXPECT_TRUE(reported.Messages.isEmpty());
}
} // namespace
