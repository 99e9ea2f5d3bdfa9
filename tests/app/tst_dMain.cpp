/*
 * Tests the dispatcher TdmMain in several areas. Local actions must reach the bus before dispatch
 * returns, and requests are counted while under way and each ends in exactly one outcome. The
 * tests also cover how new connection settings replace the transport service, cancellation, the
 * unreachable-server notice, how fast a program ends with requests open, and how settings are
 * loaded and stored in real databases. TListener both asks with its own callbacks and subscribes
 * to the bus, and it gathers every outcome into one set of vectors so a test can count them
 * together. Servers are the demo server process, a silent TCP server that accepts but never
 * answers, or a port just closed.
 */
#include "app/dMain.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "net/uTransportService.h"
#include "secure/dDatabase.h"

#include "TestDatabases.h"
#include "TestDemoServer.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {
// An upper bound for each wait; every wait returns as soon as its condition holds.
constexpr int cWaitMs = 10000;

/// Asks the dispatcher and collects the outcomes of its requests, and every store event the dispatcher posts
/// on the program's bus.
class TListener : public QObject
{
public:
    /// Asks as this listener: the outcome is recorded as the bus events were.
    void Ask(TdmMain& AMain, std::unique_ptr<TFluxAction> AAction)
    {
        // The answer callback copies a share-button event into Shared and any other answer, as a
        // TStoreChangedEvent, into Changed. Answers to Ask therefore land in the same vectors as
        // bus events, and Outcomes counts both.
        AMain.Request(
            std::move(AAction), this,
            [this](const TStoreChangedEvent& AAnswer) {
                // dynamic_cast separates share answers from plain ones, because both arrive
                // through the same TStoreChangedEvent reference.
                if (const auto* file = dynamic_cast<const TStoreShareButtonChangedEvent*>(&AAnswer))
                    Shared.push_back(std::make_unique<TStoreShareButtonChangedEvent>(*file));
                else
                    Changed.push_back(std::make_unique<TStoreChangedEvent>(AAnswer));
            },
            [this](const TStoreErrorEvent& AError) {
                // An error is kept twice: as its text, for quick comparisons, and as the whole
                // event, for checking its command, expression, guid and flags.
                Errors.push_back(AError.Data());
                ErrorEvents.push_back(std::make_unique<TStoreErrorEvent>(AError));
            });
    }

    /// Listens to the events the dispatcher posts on its bus.
    void Watch(TdmMain& AMain)
    {
        // Kept in a QPointer, so the destructor unsubscribes only while the dispatcher still
        // exists.
        FWatched = &AMain;
        // One subscription per handler; each handler takes a different event type.
        AMain.FluxSubscribe(this, &TListener::OnStoreChange);
        AMain.FluxSubscribe(this, &TListener::OnShare);
        AMain.FluxSubscribe(this, &TListener::OnError);
        AMain.FluxSubscribe(this, &TListener::OnStyle);
    }
    ~TListener() override
    {
        // In the Dispatcher fixture, FMain is declared after FListener and so is destroyed first.
        // The QPointer is then null and no call reaches a destroyed dispatcher.
        if (FWatched)
            FWatched->FluxUnSubscribe(this);
    }

    void OnStoreChange(std::unique_ptr<TStoreChangedEvent> AEvent) { Changed.push_back(std::move(AEvent)); }
    void OnShare(std::unique_ptr<TStoreShareButtonChangedEvent> AEvent) { Shared.push_back(std::move(AEvent)); }
    void OnError(std::unique_ptr<TStoreErrorEvent> AEvent)
    {
        Errors.push_back(AEvent->Data());
        ErrorEvents.push_back(std::move(AEvent));
    }
    void OnStyle(std::unique_ptr<TStoreStyleChangedEvent> AEvent) { Styles.push_back(AEvent->Data()); }

    std::vector<std::unique_ptr<TStoreChangedEvent>> Changed;
    std::vector<std::unique_ptr<TStoreShareButtonChangedEvent>> Shared;
    QStringList Errors;
    std::vector<std::unique_ptr<TStoreErrorEvent>> ErrorEvents;
    std::vector<bool> Styles;

    // Counts answers, share events and errors, but not style events, which are no answer to a
    // request.
    [[nodiscard]] size_t Outcomes() const { return Changed.size() + Shared.size() + ErrorEvents.size(); }

private:
    QPointer<TdmMain> FWatched;
};

// The password can be changed so that the login fails, as in ServerErrorBecomesOneErrorEvent.
TConnectionSettings DemoSettings(int APort, const QString& APassword = QStringLiteral("demo"))
{
    TConnectionSettings settings;
    settings.Server = QStringLiteral("http://127.0.0.1");
    settings.Port = APort;
    settings.Username = QStringLiteral("demo");
    settings.Password = APassword;
    return settings;
}

// The default guid "GUID-1" is the one several tests compare against.
std::unique_ptr<TFluxAction> Request(int32_t ACmd, const QString& AExpr, const QString& AExpr2 = {},
                                     const QString& AGuid = QStringLiteral("GUID-1"))
{
    auto action = std::make_unique<TFluxAction>(AGuid, ACmd, AExpr);
    action->SetExpr2(AExpr2);
    return action;
}

class Dispatcher : public ::testing::Test
{
protected:
    void SetUp() override { FListener.Watch(FMain); }

    TListener FListener;
    TdmMain FMain;
};

TEST_F(Dispatcher, StyleChangeIsDeliveredBeforeDispatchReturns)
{
    // No request is involved, so the style event must already be in the listener when FluxDispatch
    // returns. With no settings loaded, the flag delivered is false.
    FMain.FluxDispatch(std::make_unique<TFluxAction>(QStringLiteral("G"), cActionStyleChanged, QString()));
    ASSERT_EQ(FListener.Styles.size(), 1u);
    EXPECT_FALSE(FListener.Styles[0]);
}

TEST_F(Dispatcher, DisconnectedIsAnEmptyChangeWithoutGuid)
{
    // The action carries a guid and the expression "x", but the disconnect event carries neither.
    FMain.FluxDispatch(std::make_unique<TFluxAction>(QStringLiteral("G"), cActionDisconnected, QStringLiteral("x")));
    ASSERT_EQ(FListener.Changed.size(), 1u);
    const TStoreChangedEvent& event = *FListener.Changed[0];
    EXPECT_EQ(event.ActionType(), cActionDisconnected);
    EXPECT_TRUE(event.Data().isEmpty());
    EXPECT_TRUE(event.Expr().isEmpty());
    EXPECT_TRUE(event.Guid().isEmpty());
}

TEST_F(Dispatcher, RequestWithoutTransportServiceFailsAsExactlyOneErrorEvent)
{
    FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString()));
    // Checked before any wait: the error is only ever delivered later, through the event loop.
    EXPECT_TRUE(FListener.Errors.isEmpty()) << "a request never answers synchronously";
    ASSERT_TRUE(FMain.WaitForJobs(cWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !FListener.Errors.isEmpty(); }, cWaitMs));
    // Runs the event loop once more, so that a second error would arrive before the exact
    // comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(FListener.Errors, QStringList{QStringLiteral("Keine Verbindung zum Server eingerichtet.")});
    EXPECT_TRUE(FListener.Changed.empty());
}

TEST_F(Dispatcher, ErrorEventNamesTheFailedRequest)
{
    auto action =
        std::make_unique<TFluxAction>(QStringLiteral("GUID-7"), cCmdFolderObjectsOfFolder, QStringLiteral("5001"));
    action->SetExpr2(QStringLiteral("zweiter"));
    FListener.Ask(FMain, std::move(action));
    // Waiting for the count to reach zero is enough, because the count drops only after the
    // outcome has been delivered, as the next test shows.
    ASSERT_TRUE(QTest::qWaitFor([this] { return FMain.RequestsUnderWay() == 0; }, cWaitMs));
    ASSERT_EQ(FListener.ErrorEvents.size(), 1u);
    const TStoreErrorEvent& error = *FListener.ErrorEvents[0];
    EXPECT_EQ(error.ActionType(), cCmdFolderObjectsOfFolder);
    EXPECT_EQ(error.Expr(), QStringLiteral("5001"));
    EXPECT_EQ(error.Guid(), QStringLiteral("GUID-7"));
    EXPECT_EQ(error.Data(), QStringLiteral("Keine Verbindung zum Server eingerichtet."));
}

TEST_F(Dispatcher, CountsRequestsUnderWayAndDropsTheCountOnlyAfterTheOutcome)
{
    QSignalSpy spy(&FMain, &TdmMain::RequestsUnderWayChanged);
    std::vector<size_t> outcomesWhenCounted;
    QObject::connect(&FMain, &TdmMain::RequestsUnderWayChanged, &FMain,
                     [&](int) { outcomesWhenCounted.push_back(FListener.Outcomes()); });
    for (int i = 0; i < 3; ++i)
        FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString::number(i), {}, QStringLiteral("GUID-%1").arg(i)));
    EXPECT_EQ(FMain.RequestsUnderWay(), 3);
    ASSERT_TRUE(QTest::qWaitFor([this] { return FMain.RequestsUnderWay() == 0; }, cWaitMs));

    QList<int> counts;
    for (const QList<QVariant>& signal : spy)
        counts << signal.at(0).toInt();
    // Three Asks raise the count to 1, 2 and 3, and the three outcomes bring it down to 2, 1 and
    // 0.
    EXPECT_EQ(counts, (QList<int>{1, 2, 3, 2, 1, 0}));
    // Each drop follows the delivery of one more outcome.
    EXPECT_EQ(outcomesWhenCounted, (std::vector<size_t>{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(FListener.ErrorEvents.size(), 3u);
}

TEST_F(Dispatcher, LocalActionsAreNotCountedAsRequests)
{
    QSignalSpy spy(&FMain, &TdmMain::RequestsUnderWayChanged);
    FMain.FluxDispatch(std::make_unique<TFluxAction>(QStringLiteral("G"), cActionStyleChanged, QString()));
    FMain.FluxDispatch(std::make_unique<TFluxAction>(QStringLiteral("G"), cActionDisconnected, QString()));
    EXPECT_EQ(FMain.RequestsUnderWay(), 0);
    // The counter signal never fires for local actions, not even with an unchanged value.
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(Dispatcher, LoggingInWithoutDatabasesIsAProgrammingError)
{
    // Without a database the login throws EAssertionFailed, and no transport service is created.
    EXPECT_THROW(FMain.SetAppState(TAppState::asLoggedIn), EAssertionFailed);
    EXPECT_EQ(FMain.TransportService(), nullptr);
}

TEST_F(Dispatcher, SettingsActionsOfTheWrongClassAreProgrammingErrors)
{
    // cActionSettings needs a TFluxSettingsAction, and cActionConnectionSettings needs a
    // connection-settings action. Each mismatch throws before any service is made.
    EXPECT_THROW(FMain.FluxDispatch(std::make_unique<TFluxAction>(QStringLiteral("G"), cActionSettings, QString())),
                 EAssertionFailed);
    EXPECT_THROW(FMain.FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionConnectionSettings, TSettings())),
                 EAssertionFailed);
    EXPECT_EQ(FMain.TransportService(), nullptr);
}

TEST_F(Dispatcher, AppEventsAreNotedButNotHandled)
{
    // Each of these events is declined, and none changes the app state or posts a bus event.
    for (auto event :
         {TApplicationEvent::aeFinishedLaunching, TApplicationEvent::aeEnteredBackground, TApplicationEvent::aeOpenURL})
        EXPECT_FALSE(FMain.HandleAppEvent(event));
    EXPECT_EQ(FMain.AppState(), TAppState::asStarted);
    EXPECT_TRUE(FListener.Changed.empty());
}

TEST_F(Dispatcher, PasswordStrengthComesFromTheKeyManager)
{
    // Only the order is tested, not any exact strength value.
    EXPECT_LT(FMain.GetPasswordStrength(QStringLiteral("abc")),
              FMain.GetPasswordStrength(QStringLiteral("Tr0ub4dor&3-Pferd-Batterie")));
}

class DispatcherWithServer : public Dispatcher
{
protected:
    void SetUp() override
    {
        Dispatcher::SetUp();
        // An ASSERT in SetUp ends the test before its body when the server process did not report
        // a port.
        ASSERT_TRUE(FServer.Running()) << "demo server did not start";
    }

    void WaitForAnswers(size_t AChanged, int AErrors = 0)
    {
        // WaitForJobs first, then the event loop runs until enough answers and errors have
        // arrived. A last processEvents lets any surplus event arrive so the caller's exact counts
        // would see it.
        ASSERT_TRUE(FMain.WaitForJobs(cWaitMs));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return FListener.Changed.size() >= AChanged && FListener.Errors.size() >= AErrors; }, cWaitMs));
        QCoreApplication::processEvents();
    }

    TDemoServerProcess FServer;
};

TEST_F(DispatcherWithServer, AnswerCarriesCommandExpressionsGuidAndBytes)
{
    FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(FServer.Port())));
    // The surrounding spaces and the non-ASCII letter check that the expression reaches the server
    // and the event unchanged.
    FListener.Ask(FMain, Request(cCmdContactsSearch, QStringLiteral(" Müller ")));
    WaitForAnswers(1);
    ASSERT_EQ(FListener.Changed.size(), 1u);
    const TStoreChangedEvent& event = *FListener.Changed[0];
    EXPECT_EQ(event.ActionType(), cCmdContactsSearch);
    EXPECT_EQ(event.Expr(), QStringLiteral(" Müller "));
    EXPECT_EQ(event.Guid(), QStringLiteral("GUID-1"));

    QByteArray direct;
    // The same command sent directly, without the dispatcher, must give the same bytes as the
    // event's data.
    TTransportService(DemoSettings(FServer.Port())).RequestBlob(cCmdContactsSearch, QStringLiteral(" Müller "), direct);
    EXPECT_EQ(event.Data(), direct);
    EXPECT_FALSE(direct.isEmpty());
}

TEST_F(DispatcherWithServer, RegisterTabDocumentsSendsTheSecondExpression)
{
    FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(FServer.Port())));
    // For this command, the answer must match a direct request made with the second expression,
    // "6001". The event itself keeps both expressions.
    FListener.Ask(FMain, Request(cCmdBriefcaseTabDocuments, QStringLiteral("5001"), QStringLiteral("6001")));
    WaitForAnswers(1);
    ASSERT_EQ(FListener.Changed.size(), 1u);
    EXPECT_EQ(FListener.Changed[0]->Expr(), QStringLiteral("5001"));
    EXPECT_EQ(FListener.Changed[0]->Expr2(), QStringLiteral("6001"));
    QByteArray direct;
    TTransportService(DemoSettings(FServer.Port()))
        .RequestBlob(cCmdBriefcaseTabDocuments, QStringLiteral("6001"), direct);
    EXPECT_EQ(FListener.Changed[0]->Data(), direct);
}

TEST_F(DispatcherWithServer, ServerErrorBecomesOneErrorEvent)
{
    // The wrong password makes the demo server refuse the login.
    FMain.SetTransportService(
        std::make_shared<TTransportService>(DemoSettings(FServer.Port(), QStringLiteral("falsch"))));
    FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString()));
    WaitForAnswers(0, 1);
    ASSERT_EQ(FListener.Errors.size(), 1);
    // Only the prefix is compared, since the rest of the message comes from the server.
    EXPECT_TRUE(FListener.Errors[0].startsWith(QStringLiteral("Fehler: "))) << FListener.Errors[0].toStdString();
    EXPECT_TRUE(FListener.Changed.empty());
}

/// One request and the one outcome it must end in.
struct TOutcomeCase
{
    // Name becomes the test's name. Changed, Shared and Errors are the exact numbers of each kind
    // of outcome that the request must end in.
    const char* Name;
    int32_t Command;
    const char* Expr;
    bool WithService;
    size_t Changed;
    size_t Shared;
    size_t Errors;
};

class RequestOutcome : public DispatcherWithServer, public ::testing::WithParamInterface<TOutcomeCase>
{
};

TEST_P(RequestOutcome, EveryRequestEndsOnceWithTheRightEvent)
{
    const TOutcomeCase& c = GetParam();
    // Without a service the request must still end, as an error.
    if (c.WithService)
        FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(FServer.Port())));
    FListener.Ask(FMain, Request(c.Command, QString::fromUtf8(c.Expr)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return FMain.RequestsUnderWay() == 0; }, cWaitMs));
    // Nothing further arrives once the request has ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(FListener.Changed.size(), c.Changed);
    EXPECT_EQ(FListener.Shared.size(), c.Shared);
    EXPECT_EQ(FListener.ErrorEvents.size(), c.Errors);
    for (const auto& error : FListener.ErrorEvents) {
        EXPECT_EQ(error->ActionType(), c.Command);
        EXPECT_EQ(error->Expr(), QString::fromUtf8(c.Expr));
        EXPECT_EQ(error->Guid(), QStringLiteral("GUID-1"));
    }
}

// Command 99 stands for a command the server answers with an error. File open for 6001 ends as a
// share event. The EmptyShareAnswer case expects one error rather than a share event.
INSTANTIATE_TEST_SUITE_P(
    Dispatcher, RequestOutcome,
    ::testing::Values(TOutcomeCase{"Answer", cCmdWorkflowInbox, "", true, 1, 0, 0},
                      TOutcomeCase{"ServerError", 99, "", true, 0, 0, 1},
                      TOutcomeCase{"NoService", cCmdDocumentFileSave, "6001", false, 0, 0, 1},
                      TOutcomeCase{"ShareFile", cCmdDocumentFileOpen, "6001", true, 0, 1, 0},
                      TOutcomeCase{"EmptyShareAnswer", cCmdDocumentFileSave, "999999", true, 0, 0, 1}),
    [](const ::testing::TestParamInfo<TOutcomeCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(DispatcherWithServer, ShareFileEventsTellWhoseFileArrived)
{
    FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(FServer.Port())));
    // Both requests run at once, so the share events may arrive in either order.
    FListener.Ask(FMain, Request(cCmdDocumentFileSave, QStringLiteral("6001"), {}, QStringLiteral("GUID-1")));
    FListener.Ask(FMain, Request(cCmdDocumentFilePrint, QStringLiteral("6002"), {}, QStringLiteral("GUID-2")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return FMain.RequestsUnderWay() == 0; }, cWaitMs));
    ASSERT_EQ(FListener.Shared.size(), 2u);
    // Keyed by expression, so the checks do not depend on arrival order.
    std::map<QString, const TStoreShareButtonChangedEvent*> byExpr;
    for (const auto& event : FListener.Shared) {
        byExpr[event->Expr()] = event.get();
        EXPECT_FALSE(event->Data().isEmpty());
    }
    ASSERT_EQ(byExpr.size(), 2u);
    EXPECT_EQ(byExpr[QStringLiteral("6001")]->ActionType(), cCmdDocumentFileSave);
    EXPECT_EQ(byExpr[QStringLiteral("6001")]->Guid(), QStringLiteral("GUID-1"));
    EXPECT_EQ(byExpr[QStringLiteral("6002")]->Guid(), QStringLiteral("GUID-2"));
    EXPECT_EQ(byExpr[QStringLiteral("6002")]->ActionType(), cCmdDocumentFilePrint);
    // The two files must be told apart by name as well.
    EXPECT_NE(byExpr[QStringLiteral("6001")]->Name(), byExpr[QStringLiteral("6002")]->Name());
}

TEST_F(DispatcherWithServer, NewConnectionSettingsAnnounceOneDisconnectAndReplaceTheService)
{
    FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(FServer.Port())));
    FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString()));
    WaitForAnswers(1);
    const ITransportServicePtr before = FMain.TransportService();
    FListener.Changed.clear();

    // The same settings as before still count as new. The disconnect event arrives during
    // FluxDispatch, and the service is replaced by a new instance.
    FMain.FluxDispatch(
        std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, DemoSettings(FServer.Port())));
    ASSERT_EQ(FListener.Changed.size(), 1u);
    EXPECT_EQ(FListener.Changed[0]->ActionType(), cActionDisconnected);
    EXPECT_EQ(FMain.ConnectionSettings(), DemoSettings(FServer.Port()));
    ASSERT_NE(FMain.TransportService(), nullptr);
    EXPECT_NE(FMain.TransportService(), before);

    FListener.Changed.clear();
    // The new service must answer without an error.
    FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString()));
    WaitForAnswers(1);
    ASSERT_EQ(FListener.Changed.size(), 1u);
    EXPECT_EQ(FListener.Changed[0]->ActionType(), cCmdWorkflowInbox);
    EXPECT_TRUE(FListener.Errors.isEmpty());
}
TEST_F(DispatcherWithServer, ALogoutThatFailsDoesNotKeepTheOldServiceOrTheOldSettings)
{
    auto first = std::make_unique<TDemoServerProcess>();
    ASSERT_TRUE(first->Running());
    FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(first->Port())));
    FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString()));
    WaitForAnswers(1);
    const ITransportServicePtr before = FMain.TransportService();
    // The server with the session goes away: the logout cannot reach it.
    first.reset();
    FListener.Changed.clear();

    // The failing logout must not escape from FluxDispatch, and the settings and service must
    // still change.
    EXPECT_NO_THROW(FMain.FluxDispatch(
        std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, DemoSettings(FServer.Port()))));
    ASSERT_EQ(FListener.Changed.size(), 1u);
    EXPECT_EQ(FListener.Changed[0]->ActionType(), cActionDisconnected);
    EXPECT_EQ(FMain.ConnectionSettings(), DemoSettings(FServer.Port()));
    ASSERT_NE(FMain.TransportService(), nullptr);
    EXPECT_NE(FMain.TransportService(), before);

    FListener.Changed.clear();
    FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString()));
    WaitForAnswers(1);
    ASSERT_EQ(FListener.Changed.size(), 1u);
    EXPECT_EQ(FListener.Changed[0]->ActionType(), cCmdWorkflowInbox);
    EXPECT_TRUE(FListener.Errors.isEmpty());
}

/// A server that takes every connection and never says a word.
class TSilentServer : public QTcpServer
{
public:
    // Listens on any free local port, and never reads or writes on the connections it accepts.
    TSilentServer() { listen(QHostAddress::LocalHost); }
};

TEST_F(Dispatcher, DisconnectReturnsAtOnceWhileTheServerKeepsSilent)
{
    TSilentServer server;
    ASSERT_TRUE(server.isListening());
    QSignalSpy connected(&server, &QTcpServer::newConnection);
    FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(server.serverPort())));
    FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString()));
    // Waits until the request has actually connected, so Disconnect meets a request under way.
    ASSERT_TRUE(connected.wait(cWaitMs)) << "the request never reached the server";
    ASSERT_EQ(FMain.RequestsUnderWay(), 1);

    QElapsedTimer timer;
    timer.start();
    // Disconnect must not wait for the silent server.
    FMain.Disconnect();
    // A behaviour limit for the GUI thread, far below any network time-out.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(FMain.TransportService(), nullptr);
    ASSERT_EQ(FListener.Changed.size(), 1u);
    EXPECT_EQ(FListener.Changed[0]->ActionType(), cActionDisconnected);

    // The request under way fails instead of waiting for the server, and ends as one error.
    ASSERT_TRUE(QTest::qWaitFor([this] { return FMain.RequestsUnderWay() == 0; }, cWaitMs));
    ASSERT_EQ(FListener.ErrorEvents.size(), 1u);
    EXPECT_EQ(FListener.ErrorEvents[0]->ActionType(), cCmdWorkflowInbox);
    EXPECT_EQ(FListener.ErrorEvents[0]->Guid(), QStringLiteral("GUID-1"));
}

enum class TCancelWay
{
    OneByOne,
    All,
};

class DispatcherCancel : public Dispatcher, public testing::WithParamInterface<TCancelWay>
{
};

TEST_P(DispatcherCancel, EndsEachRequestOnceWhileTheServerKeepsSilent)
{
    TSilentServer server;
    ASSERT_TRUE(server.isListening());
    QSignalSpy connected(&server, &QTcpServer::newConnection);
    const auto service = std::make_shared<TTransportService>(DemoSettings(server.serverPort()));
    FMain.SetTransportService(service);
    FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString(), {}, QStringLiteral("GUID-1")));
    ASSERT_TRUE(connected.wait(cWaitMs)) << "the request never reached the server";
    // The second request waits for the login that the first one has begun.
    FListener.Ask(FMain, Request(cCmdWorkflowInProgress, QString(), {}, QStringLiteral("GUID-2")));
    ASSERT_EQ(FMain.RequestsUnderWay(), 2);

    if (GetParam() == TCancelWay::OneByOne) {
        // Cancels the queued request first. The count then drops to 1, with one error for GUID-2
        // alone.
        FMain.CancelRequest(QStringLiteral("GUID-2"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return FMain.RequestsUnderWay() == 1; }, cWaitMs));
        ASSERT_EQ(FListener.ErrorEvents.size(), 1u);
        EXPECT_EQ(FListener.ErrorEvents[0]->Guid(), QStringLiteral("GUID-2"));
        // Only that request ends: the other one and the service go on.
        EXPECT_EQ(FMain.TransportService(), service);
        FMain.CancelRequest(QStringLiteral("GUID-1"));
    } else {
        // CancelRequests ends both requests in one call.
        FMain.CancelRequests();
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return FMain.RequestsUnderWay() == 0; }, cWaitMs));
    ASSERT_TRUE(FMain.WaitForJobs(cWaitMs));
    QCoreApplication::processEvents();
    // Each request ends exactly once, both times as a cancellation.
    ASSERT_EQ(FListener.Outcomes(), 2u);
    ASSERT_EQ(FListener.ErrorEvents.size(), 2u);
    for (const auto& error : FListener.ErrorEvents) {
        EXPECT_TRUE(error->Cancelled()) << error->Guid().toStdString();
        EXPECT_FALSE(error->ServerUnreachable()) << error->Guid().toStdString();
        EXPECT_EQ(error->Data(), QStringLiteral("Die Anfrage wurde abgebrochen."));
    }
    // A cancelled request does not mark the server as unreachable.
    EXPECT_FALSE(FMain.ServerUnreachable());
}

INSTANTIATE_TEST_SUITE_P(Ways, DispatcherCancel, testing::Values(TCancelWay::OneByOne, TCancelWay::All),
                         [](const testing::TestParamInfo<TCancelWay>& AInfo) {
                             return AInfo.param == TCancelWay::OneByOne ? "OneByOne" : "All";
                         });

TEST_F(DispatcherWithServer, AnUnreachableServerIsNotedOnceUntilARequestWorks)
{
    quint16 closedPort = 0;
    {
        // The probe is destroyed when the block ends, which frees the port, so connections to it
        // are refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    QSignalSpy changes(&FMain, &TdmMain::ServerReachabilityChanged);
    FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(closedPort)));
    FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString(), {}, QStringLiteral("GUID-1")));
    FListener.Ask(FMain, Request(cCmdWorkflowInProgress, QString(), {}, QStringLiteral("GUID-2")));
    // Two requests fail against the closed port.
    WaitForAnswers(0, 2);
    ASSERT_EQ(FListener.ErrorEvents.size(), 2u);
    const QString expected = QStringLiteral("Der Server 127.0.0.1:%1 ist nicht erreichbar. Prüfen Sie die "
                                            "Verbindungseinstellungen.")
                                 .arg(closedPort);
    for (const auto& error : FListener.ErrorEvents) {
        EXPECT_EQ(error->Data(), expected);
        EXPECT_TRUE(error->ServerUnreachable());
        EXPECT_FALSE(error->Cancelled());
        // The library's own words stay for the log and the tool tip.
        EXPECT_TRUE(error->Detail().contains(QString::number(closedPort))) << error->Detail().toStdString();
    }
    EXPECT_TRUE(FMain.ServerUnreachable());
    EXPECT_EQ(FMain.UnreachableText(), expected);
    // Two failures announce the change only once.
    EXPECT_EQ(changes.count(), 1);

    // A working service and one answered request clear the mark and its text. That change is the
    // second signal.
    FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(FServer.Port())));
    FListener.Ask(FMain, Request(cCmdWorkflowInbox, QString(), {}, QStringLiteral("GUID-3")));
    WaitForAnswers(1, 2);
    ASSERT_EQ(FListener.Changed.size(), 1u);
    EXPECT_FALSE(FMain.ServerUnreachable());
    EXPECT_TRUE(FMain.UnreachableText().isEmpty());
    EXPECT_EQ(changes.count(), 2);
}

TEST(DispatcherShutdown, AProgramWithRequestsUnderWayEndsWithinTwoSeconds)
{
    TSilentServer server;
    ASSERT_TRUE(server.isListening());
    QSignalSpy connected(&server, &QTcpServer::newConnection);
    QProcess host;
    // The program runs the dispatcher with three requests on the silent server and prints
    // "UNDERWAY 3" before its event loop starts.
    host.setProgram(QStringLiteral(QUENOR_DISPATCHER_EXIT_HOST));
    host.setArguments({QString::number(server.serverPort())});
    host.start();
    ASSERT_TRUE(host.waitForStarted(cWaitMs));
    ASSERT_TRUE(host.waitForReadyRead(cWaitMs));
    EXPECT_EQ(host.readLine().trimmed(), QByteArray("UNDERWAY 3"));
    // Waits until a request has connected, so the program has to end with it open.
    ASSERT_TRUE(connected.wait(cWaitMs)) << "no request reached the server";

    QElapsedTimer timer;
    timer.start();
    // Any line on standard input quits the program's event loop, after which it deletes the
    // dispatcher.
    host.write("quit\n");
    const bool ended = host.waitForFinished(cWaitMs);
    const qint64 elapsed = timer.elapsed();
    // A program that did not end is killed so the test leaves no process behind.
    if (!ended)
        host.kill();
    ASSERT_TRUE(ended);
    EXPECT_LT(elapsed, 2000);
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
    // "ENDED" is printed only after the dispatcher was deleted, so deleting it returned.
    EXPECT_TRUE(host.readAllStandardOutput().contains("ENDED"));
}

/// The dispatcher over real local databases in a folder of the test's own.
class DispatcherWithDatabases : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the dispatcher's data folder out of the user's folders.
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(FFolder.isValid());
        // Made before FMain: the template data database needs its own TdmDatabase and must be made
        // before any other of the test exists. The folder needs its trailing "/".
        FDatabase = OpenTestDatabases(FFolder.path() + QLatin1Char('/'));
        FMain = std::make_unique<TdmMain>(FDatabase.get());
        FListener.Watch(*FMain);
    }
    void TearDown() override
    {
        // FMain goes first: it was given FDatabase.get() and writes its records to it when it is
        // destroyed.
        FMain.reset();
        FDatabase.reset();
    }

    TMetaDB& Meta() { return FDatabase->MetaDB(); }
    TDataDB& Data() { return FDatabase->DataDB(); }

    QTemporaryDir FFolder;
    TListener FListener;
    std::unique_ptr<TdmDatabase> FDatabase;
    std::unique_ptr<TdmMain> FMain;
};

TEST_F(DispatcherWithDatabases, LoggingInLoadsBothRecordsAppliesTheStyleAndCreatesTheService)
{
    // Setting the key in lower case still counts for the login, and the style event then carries
    // true.
    Meta().SetMetaFieldValue(QStringLiteral("settingsusestyle"), true);
    FMain->SetAppState(TAppState::asLoggedIn);

    EXPECT_EQ(FListener.Styles, std::vector<bool>{true});
    // The other values are those the fresh databases give on login, including the connection
    // defaults.
    EXPECT_EQ(FMain->Settings().LockAppTimeout, 10);
    EXPECT_TRUE(FMain->Settings().UseStyle);
    EXPECT_EQ(FMain->ConnectionSettings().Server, QStringLiteral("http://127.0.0.1"));
    EXPECT_EQ(FMain->ConnectionSettings().Port, 55001);
    const ITransportServicePtr service = FMain->TransportService();
    ASSERT_NE(service, nullptr);

    // Locking and unlocking keep the session and load nothing again.
    FMain->SetAppState(TAppState::asLocked);
    FMain->SetAppState(TAppState::asLoggedIn);
    EXPECT_EQ(FMain->TransportService(), service);
    EXPECT_EQ(FListener.Styles.size(), 1u);
}

TEST_F(DispatcherWithDatabases, AnUndecodableValueKeepsTheRecordItHad)
{
    Meta().SetMetaFieldValue(QStringLiteral("SETTINGSSYNCINTERVAL"), QStringLiteral("zehn"));
    // The login throws EConvertError. The settings stay at their defaults and no service is made,
    // so nothing of the failed load is applied.
    EXPECT_THROW(FMain->SetAppState(TAppState::asLoggedIn), EConvertError);
    EXPECT_EQ(FMain->Settings(), TSettings());
    EXPECT_EQ(FMain->TransportService(), nullptr);
}

TEST_F(DispatcherWithDatabases, SettingsActionsAreStoredAtOnce)
{
    TSettings settings;
    settings.LockAppTimeout = 5;
    settings.UseStyle = true;
    settings.LastBrowsingDir = QStringLiteral("/home/anna/Dokumente");
    FMain->FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("SETTINGSLOCKAPPTIMEOUT")), QStringLiteral("5"));
    // True is stored as "-1".
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("SETTINGSUSESTYLE")), QStringLiteral("-1"));
    EXPECT_EQ(Meta().LoadSettings(), settings);

    TConnectionSettings connection;
    connection.Server = QStringLiteral("https://dms.example.de");
    connection.Port = 443;
    connection.Username = QStringLiteral("anna");
    connection.Password = QStringLiteral("geheim");
    connection.UseSSL = true;
    // Connection settings go to the data database, and a service is created for them at once.
    FMain->FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    EXPECT_EQ(Data().LoadConnectionSettings(), connection);
    EXPECT_NE(FMain->TransportService(), nullptr);
}

TEST_F(DispatcherWithDatabases, ShutdownStoresBothRecords)
{
    FMain->SetAppState(TAppState::asLoggedIn);
    // Before shutdown the field is not stored, so the default given here comes back.
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("SETTINGSSYNCONLOGIN"), QStringLiteral("fehlt")),
              QStringLiteral("fehlt"));
    // Destroying the dispatcher writes the settings to the meta database and the connection
    // settings to the data database.
    FMain.reset();
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("SETTINGSSYNCONLOGIN")), QStringLiteral("-1"));
    EXPECT_EQ(Data().GetMetaFieldValue(QStringLiteral("SETTINGSCONNECTIONPORT")), QStringLiteral("55001"));
}
} // namespace
