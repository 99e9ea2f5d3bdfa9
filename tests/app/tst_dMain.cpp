#include "app/dMain.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "app/uStoreEvents.h"
#include "net/uTransportService.h"
#include "secure/dDatabase.h"

#include "TestDemoServer.h"
#include "TestSupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int cWaitMs = 10000;

/// Collects every store event the dispatcher posts on the program's bus.
class TListener : public QObject
{
public:
    TListener()
    {
        TEventBus& bus = TEventBus::Default();
        bus.Subscribe(this, &TListener::OnStoreChange);
        bus.Subscribe(this, &TListener::OnShare);
        bus.Subscribe(this, &TListener::OnError);
        bus.Subscribe(this, &TListener::OnStyle);
    }
    ~TListener() override { TEventBus::Default().Unsubscribe(this); }

    void OnStoreChange(std::unique_ptr<TStoreChangedEvent> AEvent) { Changed.push_back(std::move(AEvent)); }
    void OnShare(std::unique_ptr<TStoreShareButtonChangedEvent> AEvent) { Shared.push_back(std::move(AEvent)); }
    void OnError(std::unique_ptr<TStoreErrorEvent> AEvent) { Errors.push_back(AEvent->Data()); }
    void OnStyle(std::unique_ptr<TStoreStyleChangedEvent> AEvent) { Styles.push_back(AEvent->Data()); }

    std::vector<std::unique_ptr<TStoreChangedEvent>> Changed;
    std::vector<std::unique_ptr<TStoreShareButtonChangedEvent>> Shared;
    QStringList Errors;
    std::vector<bool> Styles;
};

TConnectionSettings DemoSettings(int APort, const QString& APassword = QStringLiteral("demo"))
{
    TConnectionSettings settings;
    settings.Server = QStringLiteral("http://127.0.0.1");
    settings.Port = APort;
    settings.Username = QStringLiteral("demo");
    settings.Password = APassword;
    return settings;
}

std::unique_ptr<TFluxAction> Request(int32_t ACmd, const QString& AExpr, const QString& AExpr2 = {})
{
    auto action = std::make_unique<TFluxAction>(QStringLiteral("GUID-1"), ACmd, AExpr);
    action->SetExpr2(AExpr2);
    return action;
}

class Dispatcher : public ::testing::Test
{
protected:
    TListener FListener;
    TdmMain FMain;
};

TEST_F(Dispatcher, StyleChangeIsDeliveredBeforeDispatchReturns)
{
    FMain.FluxDispatch(std::make_unique<TFluxAction>(QStringLiteral("G"), cActionStyleChanged, QString()));
    ASSERT_EQ(FListener.Styles.size(), 1u);
    EXPECT_FALSE(FListener.Styles[0]);
}

TEST_F(Dispatcher, DisconnectedIsAnEmptyChangeWithoutGuid)
{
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
    FMain.FluxDispatch(Request(cCmdWorkflowInbox, QString()));
    EXPECT_TRUE(FListener.Errors.isEmpty()) << "a request never answers synchronously";
    ASSERT_TRUE(FMain.WaitForJobs(cWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !FListener.Errors.isEmpty(); }, cWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(FListener.Errors, QStringList{QStringLiteral("Keine Verbindung zum Server eingerichtet.")});
    EXPECT_TRUE(FListener.Changed.empty());
}

TEST_F(Dispatcher, LoggingInWithoutDatabasesIsAProgrammingError)
{
    EXPECT_THROW(FMain.SetAppState(TAppState::asLoggedIn), EAssertionFailed);
    EXPECT_EQ(FMain.TransportService(), nullptr);
}

TEST_F(Dispatcher, SettingsActionsOfTheWrongClassAreProgrammingErrors)
{
    EXPECT_THROW(FMain.FluxDispatch(std::make_unique<TFluxAction>(QStringLiteral("G"), cActionSettings, QString())),
                 EAssertionFailed);
    EXPECT_THROW(FMain.FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionConnectionSettings, TSettings())),
                 EAssertionFailed);
    EXPECT_EQ(FMain.TransportService(), nullptr);
}

TEST_F(Dispatcher, AppEventsAreNotedButNotHandled)
{
    for (auto event :
         {TApplicationEvent::aeFinishedLaunching, TApplicationEvent::aeEnteredBackground, TApplicationEvent::aeOpenURL})
        EXPECT_FALSE(FMain.HandleAppEvent(event));
    EXPECT_EQ(FMain.AppState(), TAppState::asStarted);
    EXPECT_TRUE(FListener.Changed.empty());
}

TEST_F(Dispatcher, PasswordStrengthComesFromTheKeyManager)
{
    EXPECT_LT(FMain.GetPasswordStrength(QStringLiteral("abc")),
              FMain.GetPasswordStrength(QStringLiteral("Tr0ub4dor&3-Pferd-Batterie")));
}

class DispatcherWithServer : public Dispatcher
{
protected:
    void SetUp() override { ASSERT_TRUE(FServer.Running()) << "demo server did not start"; }

    void WaitForAnswers(size_t AChanged, int AErrors = 0)
    {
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
    FMain.FluxDispatch(Request(cCmdContactsSearch, QStringLiteral(" Müller ")));
    WaitForAnswers(1);
    ASSERT_EQ(FListener.Changed.size(), 1u);
    const TStoreChangedEvent& event = *FListener.Changed[0];
    EXPECT_EQ(event.ActionType(), cCmdContactsSearch);
    EXPECT_EQ(event.Expr(), QStringLiteral(" Müller "));
    EXPECT_EQ(event.Guid(), QStringLiteral("GUID-1"));

    QByteArray direct;
    TTransportService(DemoSettings(FServer.Port())).RequestBlob(cCmdContactsSearch, QStringLiteral(" Müller "), direct);
    EXPECT_EQ(event.Data(), direct);
    EXPECT_FALSE(direct.isEmpty());
}

TEST_F(DispatcherWithServer, RegisterTabDocumentsSendsTheSecondExpression)
{
    FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(FServer.Port())));
    FMain.FluxDispatch(Request(cCmdBriefcaseTabDocuments, QStringLiteral("5001"), QStringLiteral("6001")));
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
    FMain.SetTransportService(
        std::make_shared<TTransportService>(DemoSettings(FServer.Port(), QStringLiteral("falsch"))));
    FMain.FluxDispatch(Request(cCmdWorkflowInbox, QString()));
    WaitForAnswers(0, 1);
    ASSERT_EQ(FListener.Errors.size(), 1);
    EXPECT_TRUE(FListener.Errors[0].startsWith(QStringLiteral("Fehler: "))) << FListener.Errors[0].toStdString();
    EXPECT_TRUE(FListener.Changed.empty());
}

TEST_F(DispatcherWithServer, NewConnectionSettingsAnnounceOneDisconnectAndReplaceTheService)
{
    FMain.SetTransportService(std::make_shared<TTransportService>(DemoSettings(FServer.Port())));
    FMain.FluxDispatch(Request(cCmdWorkflowInbox, QString()));
    WaitForAnswers(1);
    const ITransportServicePtr before = FMain.TransportService();
    FListener.Changed.clear();

    FMain.FluxDispatch(
        std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, DemoSettings(FServer.Port())));
    ASSERT_EQ(FListener.Changed.size(), 1u);
    EXPECT_EQ(FListener.Changed[0]->ActionType(), cActionDisconnected);
    EXPECT_EQ(FMain.ConnectionSettings(), DemoSettings(FServer.Port()));
    ASSERT_NE(FMain.TransportService(), nullptr);
    EXPECT_NE(FMain.TransportService(), before);

    FListener.Changed.clear();
    FMain.FluxDispatch(Request(cCmdWorkflowInbox, QString()));
    WaitForAnswers(1);
    ASSERT_EQ(FListener.Changed.size(), 1u);
    EXPECT_EQ(FListener.Changed[0]->ActionType(), cCmdWorkflowInbox);
    EXPECT_TRUE(FListener.Errors.isEmpty());
}
/// The dispatcher over real local databases in a folder of the test's own.
class DispatcherWithDatabases : public ::testing::Test
{
protected:
    static constexpr auto cKey = "00112233445566778899AABBCCDDEEFF";

    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(FFolder.isValid());
        TDatabaseConfig config = DefaultDatabaseConfig();
        config.DataFolder = FFolder.path() + QLatin1Char('/');
        FDatabase = std::make_unique<TdmDatabase>(config);
        Meta().CreateDatabase();
        Meta().Connect();
        Data().CreateDatabase(QString::fromLatin1(cKey));
        Data().Connect(QString::fromLatin1(cKey));
        FMain = std::make_unique<TdmMain>();
    }
    void TearDown() override
    {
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
    Meta().SetMetaFieldValue(QStringLiteral("settingsusestyle"), true);
    FMain->SetAppState(TAppState::asLoggedIn);

    EXPECT_EQ(FListener.Styles, std::vector<bool>{true});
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
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("SETTINGSUSESTYLE")), QStringLiteral("-1"));
    EXPECT_EQ(Meta().LoadSettings(), settings);

    TConnectionSettings connection;
    connection.Server = QStringLiteral("https://dms.example.de");
    connection.Port = 443;
    connection.Username = QStringLiteral("anna");
    connection.Password = QStringLiteral("geheim");
    connection.UseSSL = true;
    FMain->FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    EXPECT_EQ(Data().LoadConnectionSettings(), connection);
    EXPECT_NE(FMain->TransportService(), nullptr);
}

TEST_F(DispatcherWithDatabases, ShutdownStoresBothRecords)
{
    FMain->SetAppState(TAppState::asLoggedIn);
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("SETTINGSSYNCONLOGIN"), QStringLiteral("fehlt")),
              QStringLiteral("fehlt"));
    FMain.reset();
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("SETTINGSSYNCONLOGIN")), QStringLiteral("-1"));
    EXPECT_EQ(Data().GetMetaFieldValue(QStringLiteral("SETTINGSCONNECTIONPORT")), QStringLiteral("55001"));
}
} // namespace
