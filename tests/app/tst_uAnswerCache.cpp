/*
 * Tests the offline answer cache on a temporary data database, first on its own and then inside
 * the main dispatcher against a demo server process. The AnswerCache fixture opens test databases
 * in a fresh temporary folder and builds a TDataDBAnswerCache on them. Has reads the offline_cache
 * table directly, bypassing the cache. AnswerCacheBound replays a string of steps per case to
 * check eviction under a byte bound with pins. AnswerCacheDispatch plugs the same cache into a
 * TdmMain whose transport points at the demo server, and TCachedAsker records, in order, which
 * copies, answers and failures each request received.
 */
#include "app/dMain.h"
#include "app/uAnswerCache.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uSupport.h"
#include "net/uTransportService.h"
#include "secure/dDatabase.h"

#include "TestDatabases.h"
#include "TestDemoServer.h"
#include "TestSupport.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {
// Upper limit in milliseconds for every awaited condition; when it runs out, the assertion fails.
constexpr int cWaitMs = 10000;

// Settings for the local demo server. Tests swap the password to make a reachable server answer
// with an error.
TConnectionSettings DemoSettings(int APort, const QString& APassword = QStringLiteral("demo"))
{
    TConnectionSettings settings;
    settings.Server = QStringLiteral("http://127.0.0.1");
    settings.Port = APort;
    settings.Username = QStringLiteral("demo");
    settings.Password = APassword;
    return settings;
}

// The bound cases use 1000-byte payloads, so every copy weighs the same and the bound counts
// copies.
QByteArray Bytes(char AFill, qsizetype ASize)
{
    return QByteArray(ASize, AFill);
}

class AnswerCache : public ::testing::Test
{
protected:
    // Test mode keeps standard paths out of the user's own folders. The cache is built on the
    // opened database, so it must come after it.
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(FFolder.isValid());
        FDatabase = OpenTestDatabases(FFolder.path() + QLatin1Char('/'));
        FCache = std::make_unique<TDataDBAnswerCache>(*FDatabase);
    }
    // The cache goes first because it was built on the database and still refers to it.
    void TearDown() override
    {
        FCache.reset();
        FDatabase.reset();
    }

    // Keys in the plain tests share scope "scope" and command 6 and differ only by name, with the
    // fourth part left empty.
    static TAnswerKey Key(const QString& AName) { return TAnswerKey{QStringLiteral("scope"), 6, AName, {}}; }
    // Checks the row directly rather than through Lookup. It is true only for exactly one row with
    // this expr, so a name stored under two keys reads as false.
    [[nodiscard]] bool Has(const QString& AName) const
    {
        return FDatabase->DataDB()
                   .Connection()
                   .ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM offline_cache WHERE expr = ?"), {AName})
                   .toInt() == 1;
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TdmDatabase> FDatabase;
    std::unique_ptr<TDataDBAnswerCache> FCache;
};

TEST_F(AnswerCache, KeepsBinaryAnswersWholeUnderTheirKeyWithTheirTime)
{
    // Larger than one blob segment, with every byte value, zeros among them.
    QByteArray data(5 * 1024 * 1024 + 17, '\0');
    // Random bytes from 0 to 255, so only a byte-exact round trip passes the comparison below.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(QRandomGenerator::global()->bounded(256));
    // One millisecond earlier, so a stored time equal to now at millisecond resolution still meets
    // the lower bound.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    FCache->Store(Key(QStringLiteral("a")), data);
    // Same scope, command and name but a non-empty fourth part. This is a separate key and must
    // not overwrite "a".
    FCache->Store(TAnswerKey{QStringLiteral("scope"), 6, QStringLiteral("a"), QStringLiteral("2")}, "other");
    // A different scope with the rest equal is also kept apart, as the "third" lookup below
    // checks.
    FCache->Store(TAnswerKey{QStringLiteral("other scope"), 6, QStringLiteral("a"), {}}, "third");

    const std::optional<TCachedAnswer> copy = FCache->Lookup(Key(QStringLiteral("a")));
    ASSERT_TRUE(copy.has_value());
    EXPECT_TRUE(copy->Data == data);
    EXPECT_GE(copy->StoredAt, before);
    EXPECT_LE(copy->StoredAt, QDateTime::currentDateTime());
    EXPECT_EQ(FCache->Lookup(TAnswerKey{QStringLiteral("other scope"), 6, QStringLiteral("a"), {}})->Data, "third");
    EXPECT_FALSE(FCache->Lookup(Key(QStringLiteral("b"))).has_value());
    // Used bytes are the sum of the stored answers: the large payload plus "other" and "third",
    // five bytes each.
    EXPECT_EQ(FCache->UsedBytes(), data.size() + 5 + 5);

    // A new answer replaces the copy; an empty answer (no rows) is a copy too.
    FCache->Store(Key(QStringLiteral("a")), QByteArray());
    // The empty answer still counts as a stored copy: Lookup has a value whose data is empty.
    ASSERT_TRUE(FCache->Lookup(Key(QStringLiteral("a"))).has_value());
    EXPECT_TRUE(FCache->Lookup(Key(QStringLiteral("a")))->Data.isEmpty());
}

// The answer column is overwritten behind the cache's back, so what Lookup reads no longer matches
// what Store wrote. The row must be deleted, not merely hidden, and the log must name the command
// and expression.
TEST_F(AnswerCache, ADamagedCopyIsDroppedWithALogLine)
{
    FCache->Store(Key(QStringLiteral("a")), "the answer as it came");
    FDatabase->DataDB().Connection().Execute(QStringLiteral("UPDATE offline_cache SET answer = ?"),
                                             {QByteArray("the answer bent")});
    QStringList lines;
    // The observer only collects during the lookup and is removed before the assertions.
    const int observer = AddLogObserver([&lines](const QString& ALine) { lines.append(ALine); });
    EXPECT_FALSE(FCache->Lookup(Key(QStringLiteral("a"))).has_value());
    RemoveLogObserver(observer);
    EXPECT_FALSE(Has(QStringLiteral("a")));
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("damaged copy of 6, a dropped")));
}

// While the data database is disconnected, reads give nothing, writes are lost and UsedBytes
// reports 0, although "a" is still in the file. After reconnecting with the test key, "a" is there
// and "b" never was.
TEST_F(AnswerCache, NothingIsKeptOrGivenWhileTheDataDatabaseIsClosed)
{
    FCache->Store(Key(QStringLiteral("a")), "kept");
    FDatabase->DataDB().Disconnect();
    EXPECT_FALSE(FCache->Available());
    EXPECT_FALSE(FCache->Lookup(Key(QStringLiteral("a"))).has_value());
    FCache->Store(Key(QStringLiteral("b")), "not kept");
    EXPECT_EQ(FCache->UsedBytes(), 0);
    // Store and Lookup on a closed database must not reconnect it.
    EXPECT_FALSE(FDatabase->DataDB().Connected());
    FDatabase->DataDB().Connect(cTestDataKey);
    EXPECT_TRUE(Has(QStringLiteral("a")));
    EXPECT_FALSE(Has(QStringLiteral("b")));
}

// Clear wipes stored answers and pins together, so neither UsedBytes nor the scope's pins show
// anything afterwards.
TEST_F(AnswerCache, ClearRemovesEveryCopyAndPin)
{
    FCache->Store(Key(QStringLiteral("a")), "x");
    FCache->Pin(QStringLiteral("scope"), TOfflinePin{cCmdDocumentMeta, 7, QStringLiteral("Vertrag"), {}});
    FCache->Clear();
    EXPECT_EQ(FCache->UsedBytes(), 0);
    EXPECT_TRUE(FCache->Pins(QStringLiteral("scope")).isEmpty());
    EXPECT_FALSE(FCache->IsPinned(QStringLiteral("scope"), cCmdDocumentMeta, 7));
}

/// A bound and a run of steps: "S:a" stores 1000 bytes under a, "P:a" stores them for the pin of a, "U:a"
/// unpins a, "L:a" reads a, "B:n" sets the bound to n bytes.
struct TBoundCase
{
    const char* Name;
    // Bound in bytes set before the first step.
    qint64 Limit;
    // Space-separated steps in the notation described above.
    const char* Steps;
    // Names expected to survive, in the order a to e, separated by spaces.
    const char* Kept;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const TBoundCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class AnswerCacheBound : public AnswerCache, public ::testing::WithParamInterface<TBoundCase>
{
};

// Eviction example, "TheOldestGoesFirst": the bound is 3000 and each store adds 1000. The fourth
// store reaches 4000, so a, the least recently used, goes, leaving b c d.
TEST_P(AnswerCacheBound, LeastRecentlyUsedUnpinnedCopiesGoFirst)
{
    const TBoundCase& row = GetParam();
    FCache->SetLimitBytes(row.Limit);
    EXPECT_EQ(FCache->LimitBytes(), row.Limit);
    const QString scope = QStringLiteral("scope");
    for (const QString& step : QString::fromUtf8(row.Steps).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // For "P:a": kind is 'P', name is "a", and id is the character code of 'a', 97. Each
        // one-letter name therefore gets its own pin id.
        const QChar kind = step.at(0);
        const QString name = step.mid(2);
        const int id = int(name.at(0).unicode());
        if (kind == QLatin1Char('S')) {
            FCache->Store(Key(name), Bytes('x', 1000));
        } else if (kind == QLatin1Char('P')) {
            // The pin is recorded first, then the answer is stored with the PinKey of the same
            // scope, command and id. This ties the copy to that pin.
            FCache->Pin(scope, TOfflinePin{cCmdDocumentMeta, id, name, {}});
            FCache->Store(Key(name), Bytes('x', 1000), IAnswerCache::PinKey(scope, cCmdDocumentMeta, id));
        } else if (kind == QLatin1Char('U')) {
            FCache->Unpin(scope, cCmdDocumentMeta, id);
        } else if (kind == QLatin1Char('L')) {
            EXPECT_TRUE(FCache->Lookup(Key(name)).has_value()) << step.toStdString();
        } else if (kind == QLatin1Char('B')) {
            // The rest of the step is read as a number and becomes the new bound, so "B:2000" on
            // 4000 bytes must evict two copies at once.
            FCache->SetLimitBytes(name.toLongLong());
        }
    }
    // Only a to e are checked, in this order, so each case lists its kept names sorted.
    QStringList kept;
    for (const char* name : {"a", "b", "c", "d", "e"})
        if (Has(QString::fromLatin1(name)))
            kept.append(QString::fromLatin1(name));
    EXPECT_EQ(kept.join(QLatin1Char(' ')), QString::fromUtf8(row.Kept));
    // Use may exceed the bound only through pinned copies. With a bound of 2000 and two pins, the
    // cap is max(2000, 2 × 1000) = 2000.
    EXPECT_LE(FCache->UsedBytes(), std::max<qint64>(FCache->LimitBytes(), 1000 * FCache->Pins(scope).size()));
}

// Pinned a and b fill a 2000 bound, so c and d cannot stay. After U:a, a is the oldest unpinned
// copy and gives way to c. In AnOrdinaryAnswerKeepsThePin, S:a restores a without a pin key, yet a
// survives and b goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerCacheBound,
    ::testing::Values(TBoundCase{"WithinTheBoundAllStay", 5000, "S:a S:b S:c", "a b c"},
                      TBoundCase{"TheOldestGoesFirst", 3000, "S:a S:b S:c S:d", "b c d"},
                      TBoundCase{"ReadingACopyKeepsIt", 3000, "S:a S:b S:c L:a S:d", "a c d"},
                      TBoundCase{"PinnedCopiesStayOverTheBound", 2000, "P:a P:b S:c S:d", "a b"},
                      TBoundCase{"AnUnpinnedCopyGoesWhenRoomIsNeeded", 2000, "P:a S:b U:a S:c", "b c"},
                      TBoundCase{"AnOrdinaryAnswerKeepsThePin", 2000, "P:a S:a S:b S:c", "a c"},
                      TBoundCase{"ALowerBoundEvictsAtOnce", 5000, "S:a S:b S:c S:d B:2000", "c d"}),
    [](const ::testing::TestParamInfo<TBoundCase>& AInfo) { return std::string(AInfo.param.Name); });

/// Asks with offline copies and records what arrives, in order.
class TCachedAsker : public QObject
{
public:
    // Passes three handlers. The answer handler logs "offline" if the outcome carries a valid
    // stored time, meaning it came from the cache, else "fresh". The third handler logs each early
    // copy, with "copy?" marking one without a time.
    void Ask(TdmMain& AMain, int32_t ACmd, const QString& AExpr)
    {
        AMain.Request(
            std::make_unique<TFluxAction>(NewGuidString(), ACmd, AExpr), this,
            [this](const TStoreChangedEvent& AAnswer) {
                Steps.append(AAnswer.StoredAt().isValid() ? QStringLiteral("offline") : QStringLiteral("fresh"));
                Data.append(AAnswer.Data());
                // Only file answers are share-button events. Their names let the offline test
                // compare the file against the first answer.
                if (const auto* file = dynamic_cast<const TStoreShareButtonChangedEvent*>(&AAnswer))
                    FileNames.append(file->Name());
            },
            [this](const TStoreErrorEvent& AError) {
                Steps.append(AError.ServerUnreachable() ? QStringLiteral("unreachable") : QStringLiteral("error"));
                Data.append(AError.Data().toUtf8());
            },
            [this](const TStoreChangedEvent& ACopy) {
                Steps.append(ACopy.StoredAt().isValid() ? QStringLiteral("copy") : QStringLiteral("copy?"));
                Data.append(ACopy.Data());
            });
    }
    // No copy handler is passed, and the dispatch test expects such a request to get no copy and
    // to leave the cache as it was.
    void AskPlain(TdmMain& AMain, int32_t ACmd, const QString& AExpr)
    {
        AMain.Request(
            std::make_unique<TFluxAction>(NewGuidString(), ACmd, AExpr), this,
            [this](const TStoreChangedEvent& AAnswer) {
                Steps.append(QStringLiteral("fresh"));
                Data.append(AAnswer.Data());
            },
            [this](const TStoreErrorEvent& AError) {
                Steps.append(AError.ServerUnreachable() ? QStringLiteral("unreachable") : QStringLiteral("error"));
                Data.append(AError.Data().toUtf8());
            });
    }

    // Steps in arrival order. Data runs in parallel, with entry i holding the bytes or error text
    // of step i.
    QStringList Steps;
    QList<QByteArray> Data;
    QStringList FileNames;
};

class AnswerCacheDispatch : public AnswerCache
{
protected:
    // The base SetUp must run first so that database and cache exist. The main is made on the
    // database, given the cache, and only then pointed at the running server.
    void SetUp() override
    {
        AnswerCache::SetUp();
        ASSERT_TRUE(FServer.Running());
        FMain = std::make_unique<TdmMain>(FDatabase.get());
        FMain->SetAnswerCache(FCache.get());
        UseServer(FServer.Port());
    }
    void TearDown() override
    {
        // The main goes before the cache and database because it was handed the cache.
        FMain.reset();
        AnswerCache::TearDown();
    }

    // Replacing the transport is how tests point at a stopped server or send a wrong password.
    void UseServer(int APort, const QString& APassword = QStringLiteral("demo"))
    {
        FMain->SetTransportService(std::make_shared<TTransportService>(DemoSettings(APort, APassword)));
    }
    /// Waits for the outcome: the step that ends a request.
    void WaitForOutcome(TCachedAsker& AAsker, qsizetype ASteps)
    {
        // Waiting for the step count alone is not enough. The second wait lets cache writes and
        // late steps after the outcome settle before anything is checked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return AAsker.Steps.size() >= ASteps; }, cWaitMs))
            << AAsker.Steps.join(QLatin1Char(',')).toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return FMain->RequestsUnderWay() == 0; }, cWaitMs));
    }
    [[nodiscard]] TAnswerKey KeyOf(int32_t ACmd, const QString& AExpr) const
    {
        // Uses the main's own offline scope, so these keys match the entries the dispatcher
        // writes.
        return TAnswerKey{FMain->OfflineScope(), ACmd, AExpr, {}};
    }
    /// The server's own answer, fetched past the dispatcher.
    [[nodiscard]] QByteArray Fresh(int32_t ACmd, const QString& AExpr) const
    {
        QByteArray answer;
        TTransportService(DemoSettings(FServer.Port())).RequestBlob(ACmd, AExpr, answer);
        return answer;
    }

    TDemoServerProcess FServer;
    std::unique_ptr<TdmMain> FMain;
};

TEST_F(AnswerCacheDispatch, TheCopyComesFirstThenTheFreshAnswerWhichIsKept)
{
    // Seeded copy, which must arrive before the server's answer and then be replaced by it.
    FCache->Store(KeyOf(cCmdWorkflowInbox, {}), "yesterday's inbox");
    TCachedAsker asker;
    asker.Ask(*FMain, cCmdWorkflowInbox, {});
    WaitForOutcome(asker, 2);
    EXPECT_EQ(asker.Steps, (QStringList{QStringLiteral("copy"), QStringLiteral("fresh")}));
    EXPECT_EQ(asker.Data.value(0), QByteArray("yesterday's inbox"));
    const QByteArray fresh = Fresh(cCmdWorkflowInbox, {});
    EXPECT_EQ(asker.Data.value(1), fresh);
    // The fresh answer has overwritten the seeded copy.
    EXPECT_EQ(FCache->Lookup(KeyOf(cCmdWorkflowInbox, {}))->Data, fresh);
}

// The first request finds no copy, so it has only a fresh outcome, and it stores that answer. Once
// the server is stopped, the same request gets that copy early and then again as the offline
// outcome, with the same bytes and file name.
TEST_F(AnswerCacheDispatch, AnUnreachableServerGivesTheCopyAsTheOutcome)
{
    TCachedAsker first;
    first.Ask(*FMain, cCmdDocumentFileOpen, QStringLiteral("6001"));
    WaitForOutcome(first, 1);
    ASSERT_EQ(first.Steps, QStringList{QStringLiteral("fresh")});
    ASSERT_FALSE(first.FileNames.isEmpty());

    FServer.Stop();
    UseServer(FServer.Port());
    TCachedAsker offline;
    offline.Ask(*FMain, cCmdDocumentFileOpen, QStringLiteral("6001"));
    WaitForOutcome(offline, 2);
    EXPECT_EQ(offline.Steps, (QStringList{QStringLiteral("copy"), QStringLiteral("offline")}));
    EXPECT_EQ(offline.Data.value(1), first.Data.value(0));
    EXPECT_EQ(offline.FileNames, first.FileNames);

    // Without a copy the failure stays what it is.
    TCachedAsker nothing;
    // The inbox was never stored, so the unreachable failure passes through unchanged.
    nothing.Ask(*FMain, cCmdWorkflowInbox, {});
    WaitForOutcome(nothing, 1);
    EXPECT_EQ(nothing.Steps, QStringList{QStringLiteral("unreachable")}) << nothing.Data.value(0).toStdString();
}

// With a wrong password the server is reachable but refuses. The copy still comes first, but the
// error is the outcome and the stored copy is left as it was.
TEST_F(AnswerCacheDispatch, AnErrorAnswerOfTheServerNeverFallsBackToTheCopy)
{
    FCache->Store(KeyOf(cCmdWorkflowInbox, {}), "yesterday's inbox");
    UseServer(FServer.Port(), QStringLiteral("falsch"));
    TCachedAsker asker;
    asker.Ask(*FMain, cCmdWorkflowInbox, {});
    WaitForOutcome(asker, 2);
    EXPECT_EQ(asker.Steps, (QStringList{QStringLiteral("copy"), QStringLiteral("error")}));
    EXPECT_TRUE(asker.Data.value(1).startsWith("Fehler: "));
    EXPECT_EQ(FCache->Lookup(KeyOf(cCmdWorkflowInbox, {}))->Data, QByteArray("yesterday's inbox"));
}

TEST_F(AnswerCacheDispatch, ADamagedCopyIsSkippedAndTheRequestGoesOn)
{
    // A file answer that no longer reads as one is dropped, and so is a copy whose bytes were bent.
    FCache->Store(KeyOf(cCmdDocumentFileOpen, QStringLiteral("6001")), "not a dataset stream");
    FCache->Store(KeyOf(cCmdWorkflowInbox, {}), "yesterday's inbox");
    // Only the inbox row is altered; the file row holds bytes that no longer read as a file
    // answer.
    FDatabase->DataDB().Connection().Execute(QStringLiteral("UPDATE offline_cache SET answer = ? WHERE cmd = ?"),
                                             {QByteArray("bent"), cCmdWorkflowInbox});
    for (const int32_t cmd : {cCmdDocumentFileOpen, cCmdWorkflowInbox}) {
        TCachedAsker asker;
        asker.Ask(*FMain, cmd, cmd == cCmdWorkflowInbox ? QString() : QStringLiteral("6001"));
        WaitForOutcome(asker, 1);
        // Neither damaged entry produces a "copy" step; each request ends with only the fresh
        // answer, which then replaces the entry.
        EXPECT_EQ(asker.Steps, QStringList{QStringLiteral("fresh")}) << cmd;
        EXPECT_EQ(FCache->Lookup(KeyOf(cmd, cmd == cCmdWorkflowInbox ? QString() : QStringLiteral("6001")))->Data,
                  Fresh(cmd, cmd == cCmdWorkflowInbox ? QString() : QStringLiteral("6001")))
            << cmd;
    }
}

// Plain askers get one fresh outcome each. The seeded inbox copy stays unchanged, and the
// follow-up answer is not stored.
TEST_F(AnswerCacheDispatch, AskersWithoutCopiesKeepExactlyOneOutcomeAndStoreNothing)
{
    FCache->Store(KeyOf(cCmdWorkflowInbox, {}), "yesterday's inbox");
    TCachedAsker asker;
    asker.AskPlain(*FMain, cCmdWorkflowInbox, {});
    asker.AskPlain(*FMain, cCmdFollowUpsOpen, {});
    WaitForOutcome(asker, 2);
    EXPECT_EQ(asker.Steps, (QStringList{QStringLiteral("fresh"), QStringLiteral("fresh")}));
    EXPECT_EQ(FCache->Lookup(KeyOf(cCmdWorkflowInbox, {}))->Data, QByteArray("yesterday's inbox"));
    EXPECT_FALSE(FCache->Lookup(KeyOf(cCmdFollowUpsOpen, {})).has_value());

    // Even with an inbox copy in the cache, a plain asker gets the unreachable failure, not the
    // copy.
    FServer.Stop();
    UseServer(FServer.Port());
    asker.AskPlain(*FMain, cCmdWorkflowInbox, {});
    WaitForOutcome(asker, 3);
    EXPECT_EQ(asker.Steps.value(2), QStringLiteral("unreachable"));
}

} // namespace
