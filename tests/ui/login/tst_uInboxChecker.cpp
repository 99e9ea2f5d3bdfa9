// New work in the inbox: while the app is logged in and not locked, Quenor looks into the inbox every x minutes
// and reports what is new as one desktop notification (a test notification service on a private session bus
// stands in for the desktop's), and as a badge on the "Workflow" button until the inbox is opened.
#include "TestDemoServer.h"
#include "TestLogin.h"
#include "TestNotificationService.h"
#include "TestSessionBus.h"

#include "app/uFluxActions.h"
#include "core/uAppComServerCmdConsts.h"
#include "device/uDesktopNotifications.h"
#include "device/uInboxChecker.h"
#include "ui/lists/eListWorkflows.h"
#include "ui/navigation/fContextWorkflow.h"
#include "ui/navigation/fMain.h"

#include <QDBusConnectionInterface>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <httplib.h>

#include <optional>

namespace {

// Registers the private session bus with gtest once for the whole binary, and gtest takes
// ownership of it. The constant exists only for this side effect at static initialisation, hence
// [[maybe_unused]]. SetUp skips every test when the bus has no address.
[[maybe_unused]] testing::Environment* const cBus = testing::AddGlobalTestEnvironment(new TPrivateSessionBus);

/// Looks every hour: the timer runs, as in use, but only the test's own looks happen while it runs.
constexpr int cHourly = 60;

// Each test gets its own demo server process. The notification service is optional, so a test that
// never calls StartDesktop runs with no service on the bus.
class InboxChecker : public TLoginFixture
{
protected:
    // Order matters: the base login fixture comes first, then the bus check, then the server, so a
    // skipped test never starts a server.
    void SetUp() override
    {
        TLoginFixture::SetUp();
        // GTEST_SKIP in SetUp keeps the test body from running.
        if (TPrivateSessionBus::Address.isEmpty())
            GTEST_SKIP() << "no dbus-daemon to start a session bus of the test's own";
        // FServerArguments is read here, after the constructor. A derived fixture must therefore
        // fill it in its constructor, as InboxOfABusyServer does.
        FServer = std::make_unique<TDemoServerProcess>(FServerArguments);
        ASSERT_TRUE(FServer->Running());
    }

    // The notification service goes first, ahead of the dispatcher's pending jobs and the base
    // teardown.
    void TearDown() override
    {
        FService.reset();
        // Dispatcher() is touched only while FModules is set. It then waits up to cWaitMs so no
        // outstanding job runs into the base teardown.
        if (FModules)
            Dispatcher().WaitForJobs(cWaitMs);
        TLoginFixture::TearDown();
    }

    /// A desktop with a notification service before the program starts, as on a real desktop.
    void StartDesktop(bool ABodyMarkup = true)
    {
        // emplace builds the service in place on the private bus. ABodyMarkup decides whether
        // names are escaped in the body, as the MarkupInANameIsEscaped and
        // PlainServiceGetsTheNameAsItIs cases show.
        FService.emplace(TPrivateSessionBus::Address, ABodyMarkup);
        ASSERT_TRUE(FService->Registered());
        // The program starts now, with its one notifier.
        StopModules();
        // The modules restart after the service is registered, so the notifier they create finds
        // the service already on the bus.
        StartModules();
    }

    /// The first login with the demo server set up just before it and the inbox looked into once.
    void LogIn(int AIntervalMinutes = cHourly)
    {
        // The password exists before the settings are dispatched, and both settings actions go out
        // before EnterPassword, so the login already uses the interval and the demo server's
        // connection.
        CreatePassword(cGoodPassword);
        TSettings settings = Dispatcher().Settings();
        // The value is in minutes. The default cHourly keeps the timer from firing during a test,
        // so only Check() calls look.
        settings.InboxCheckInterval = AIntervalMinutes;
        Dispatcher().FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));
        Dispatcher().FluxDispatch(
            std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, FServer->Settings()));
        EnterPassword(cGoodPassword);
        ASSERT_NE(MainWindow(), nullptr);
        ASSERT_EVENTUALLY(MainWindow()->isVisible());
        // The first look of a user learns what is there.
        ASSERT_TRUE(Check());
    }

    // Fetched anew on each call, so it follows the module restart in StartDesktop.
    [[nodiscard]] TInboxChecker& Checker() { return FModules->InboxChecker(); }

    /// One look into the inbox; true when the server answered.
    bool Check()
    {
        // The spy is attached before CheckNow, so an end signalled during or just after the call
        // is not missed.
        QSignalSpy ended(&Checker(), &TInboxChecker::CheckEnded);
        // CheckNow returns false when no look starts, for example while the app is locked.
        if (!Checker().CheckNow()) {
            ADD_FAILURE() << "no look started";
            return false;
        }
        if (!ended.wait(cWaitMs)) {
            ADD_FAILURE() << "the look did not end";
            return false;
        }
        // The first argument of the first CheckEnded emission is true when the server answered.
        // With the server stopped it is false.
        return ended.first().first().toBool();
    }

    /// A colleague's workflow arrives in the inbox on the server.
    void Arrive(const QString& AName)
    {
        // Plain HTTP to the demo server on loopback; the request body is the new item's name.
        httplib::Client client("127.0.0.1", FServer->Port());
        const httplib::Result result = client.Post("/demo/inbox", AName.toStdString(), "text/plain");
        // An httplib::Result is false when no response came back at all. The status check then
        // catches a response that was a refusal.
        ASSERT_TRUE(result) << "the demo server took no inbox item";
        ASSERT_EQ(result->status, 200);
    }

    [[nodiscard]] int Badge() { return MainWindow()->InboxBadge(); }
    [[nodiscard]] QLabel* BadgeLabel() { return Child<QLabel>(MainWindow(), "lblWorkflowBadge"); }

    QStringList FServerArguments;
    std::unique_ptr<TDemoServerProcess> FServer;
    std::optional<TTestNotificationService> FService;
};

// Name only names the generated test. Arrived is posted to the server in order. Summary, Body and
// ButtonName are the expected texts, all empty for NothingNew.
struct TArrivalCase
{
    const char* Name;
    QStringList Arrived;
    bool BodyMarkup;
    QString Summary;
    QString Body;
    /// What a screen reader says of the "Workflow" button.
    QString ButtonName;
};

class InboxArrivals : public InboxChecker, public testing::WithParamInterface<TArrivalCase>
{
};

// The login's first look has already learned what was there, so only the names posted here count
// as new.
TEST_P(InboxArrivals, OneNotificationWithTheCountAndTheFirstNames)
{
    const TArrivalCase& c = GetParam();
    StartDesktop(c.BodyMarkup);
    LogIn();
    // The spy is attached after LogIn, so it counts only deliveries from this test's looks.
    QSignalSpy delivered(&FModules->Notifier(), &TDesktopNotifier::Delivered);
    for (const QString& name : c.Arrived)
        Arrive(name);

    ASSERT_TRUE(Check());

    // Showing nothing cannot be waited for directly. A later item that must arrive as the only
    // shown notification proves the empty look showed none.
    if (c.Arrived.isEmpty()) {
        // A second look proves the first had nothing to report: the notifier works in order.
        Arrive(QStringLiteral("Kontrollaufgabe"));
        ASSERT_TRUE(Check());
        ASSERT_TRUE(delivered.wait(cWaitMs));
        ASSERT_EQ(FService->Shown().size(), 1);
        EXPECT_EQ(FService->Shown().first().Summary, QStringLiteral("1 neue Aufgabe im Posteingang"));
        return;
    }
    ASSERT_TRUE(delivered.wait(cWaitMs));
    // The argument is true when the service took the notification; without a service it is false.
    EXPECT_TRUE(delivered.first().first().toBool());
    ASSERT_EQ(FService->Shown().size(), 1);
    const TTestNotificationService::TShown& shown = FService->Shown().first();
    EXPECT_EQ(shown.AppName, QStringLiteral("Quenor"));
    EXPECT_EQ(shown.Summary, c.Summary);
    EXPECT_EQ(shown.Body, c.Body);
    // The "default" action is what a click on the notification body triggers; the click test
    // relies on it.
    EXPECT_TRUE(shown.Actions.contains(QStringLiteral("default")));
    // The badge counts every arrival, not only the names in the body. FiveShowTheFirstThree
    // expects 5 here while the body lists 3.
    EXPECT_EQ(Badge(), c.Arrived.size());
    EXPECT_TRUE(BadgeLabel()->isVisible());
    EXPECT_EQ(BadgeLabel()->text(), QString::number(c.Arrived.size()));
    EXPECT_EQ(Child<QToolButton>(MainWindow(), "btnMainWorkflow")->accessibleName(), c.ButtonName);
}

// The body lists at most three names, one per line, and a fourth or later name adds a "…" line:
// A1..A5 gives "A1\nA2\nA3\n…". The summary is singular for 1 and plural otherwise. With body
// markup, <, >, & and " are escaped; a plain service gets the name unchanged. The last argument
// turns each case's Name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, InboxArrivals,
    testing::Values(TArrivalCase{"NothingNew", {}, true, {}, {}, {}},
                    TArrivalCase{"One",
                                 {QStringLiteral("Angebot Meier prüfen")},
                                 true,
                                 QStringLiteral("1 neue Aufgabe im Posteingang"),
                                 QStringLiteral("Angebot Meier prüfen"),
                                 QStringLiteral("Workflow, 1 neue Aufgabe")},
                    TArrivalCase{"Three",
                                 {QStringLiteral("Rechnung Meier"), QStringLiteral("Urlaubsantrag Groß"),
                                  QStringLiteral("Vertrag Weiß")},
                                 true,
                                 QStringLiteral("3 neue Aufgaben im Posteingang"),
                                 QStringLiteral("Rechnung Meier\nUrlaubsantrag Groß\nVertrag Weiß"),
                                 QStringLiteral("Workflow, 3 neue Aufgaben")},
                    TArrivalCase{"FiveShowTheFirstThree",
                                 {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"),
                                  QStringLiteral("A4"), QStringLiteral("A5")},
                                 true,
                                 QStringLiteral("5 neue Aufgaben im Posteingang"),
                                 QStringLiteral("A1\nA2\nA3\n…"),
                                 QStringLiteral("Workflow, 5 neue Aufgaben")},
                    TArrivalCase{
                        "MarkupInANameIsEscaped",
                        {QStringLiteral("<b>Eilt</b> & <a href=\"x\">hier</a>")},
                        true,
                        QStringLiteral("1 neue Aufgabe im Posteingang"),
                        QStringLiteral("&lt;b&gt;Eilt&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;hier&lt;/a&gt;"),
                        QStringLiteral("Workflow, 1 neue Aufgabe")},
                    TArrivalCase{"PlainServiceGetsTheNameAsItIs",
                                 {QStringLiteral("<b>Eilt</b> & mehr")},
                                 false,
                                 QStringLiteral("1 neue Aufgabe im Posteingang"),
                                 QStringLiteral("<b>Eilt</b> & mehr"),
                                 QStringLiteral("Workflow, 1 neue Aufgabe")}),
    [](const testing::TestParamInfo<TArrivalCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(InboxChecker, NoneWhileLockedAndOneSummaryAfterTheUnlock)
{
    StartDesktop();
    LogIn();
    Arrive(QStringLiteral("Rechnung Meier"));
    Arrive(QStringLiteral("Urlaubsantrag Groß"));
    // The look is under way when the app locks: its answer comes to a locked app.
    QSignalSpy ended(&Checker(), &TInboxChecker::CheckEnded);
    ASSERT_TRUE(Checker().CheckNow());
    Flow().ShowLockDialog();
    ASSERT_EQ(Dispatcher().AppState(), TAppState::asLocked);
    ASSERT_TRUE(ended.wait(cWaitMs));
    EXPECT_TRUE(ended.first().first().toBool());
    // The lock stops the timer, and CheckNow refuses to start a look while locked.
    EXPECT_FALSE(Checker().TimerActive());
    EXPECT_FALSE(Checker().CheckNow());
    Arrive(QStringLiteral("Vertrag Weiß"));
    QSignalSpy delivered(&FModules->Notifier(), &TDesktopNotifier::Delivered);
    // The answer that came in while locked showed nothing.
    EXPECT_TRUE(FService->Shown().isEmpty());

    // After the unlock, one notification sums up everything new: the two items the interrupted
    // look found plus Vertrag Weiß, 2 + 1 = 3. The timer runs again.
    EnterPassword(cGoodPassword);

    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    ASSERT_TRUE(delivered.wait(cWaitMs));
    ASSERT_EQ(FService->Shown().size(), 1);
    EXPECT_EQ(FService->Shown().first().Summary, QStringLiteral("3 neue Aufgaben im Posteingang"));
    EXPECT_EQ(FService->Shown().first().Body, QStringLiteral("Rechnung Meier\nUrlaubsantrag Groß\nVertrag Weiß"));
    EXPECT_EQ(Badge(), 3);
    EXPECT_TRUE(Checker().TimerActive());
}

TEST_F(InboxChecker, TheNotificationsActionBringsTheInboxForward)
{
    StartDesktop();
    LogIn();
    // The contacts tab is selected first, so the later switch to tabWorkflow can only come from
    // the notification click.
    Click(MainWindow(), "btnMainContacts");
    ASSERT_EQ(MainWindow()->findChild<QStackedWidget*>(QStringLiteral("tabControlMain"))->currentWidget()->objectName(),
              QStringLiteral("tabContacts"));
    Arrive(QStringLiteral("Rechnung Meier"));
    QSignalSpy delivered(&FModules->Notifier(), &TDesktopNotifier::Delivered);
    ASSERT_TRUE(Check());
    ASSERT_TRUE(delivered.wait(cWaitMs));
    ASSERT_EQ(FService->Shown().size(), 1);
    // The window is minimised so the test can check that the click restores it.
    MainWindow()->showMinimized();
    QSignalSpy opened(MainWindow(), &TfrmMain::InboxOpened);

    // Another program's notification first: the desktop reports every click to everybody.
    ASSERT_TRUE(FService->Click(FService->Shown().first().Id + 1));
    // The click on the app's own notification id is what must open the inbox.
    ASSERT_TRUE(FService->Click(FService->Shown().first().Id));

    ASSERT_EVENTUALLY(!opened.isEmpty());
    EXPECT_FALSE(MainWindow()->isMinimized());
    EXPECT_EQ(MainWindow()->findChild<QStackedWidget*>(QStringLiteral("tabControlMain"))->currentWidget()->objectName(),
              QStringLiteral("tabWorkflow"));
    TfrmContextWorkflow* workflow = MainWindow()->ContextWorkflow();
    ASSERT_NE(workflow, nullptr);
    // The inbox entry of the workflow menu is the current item, not just the workflow tab.
    EXPECT_EQ(workflow->MenuListBox()->currentItem(), workflow->NavigationItem(QStringLiteral("lbiInbox")));
    EXPECT_TRUE(workflow->ListWorkflows()->isVisible());
    // The inbox as the server has it now, the new item among the rows.
    ASSERT_EVENTUALLY(workflow->ListWorkflows()->MemTable()->RecordCount() == 3);
    EXPECT_EQ(Badge(), 0);
    EXPECT_FALSE(BadgeLabel()->isVisible());
    // The other program's click came first; after a look's round trip nothing more is under way.
    ASSERT_TRUE(Check());
    // Exactly one InboxOpened: the click on the foreign id opened nothing.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(InboxChecker, OpeningTheInboxTakesTheBadgeAway)
{
    StartDesktop();
    LogIn();
    Arrive(QStringLiteral("Rechnung Meier"));
    Arrive(QStringLiteral("Vertrag Weiß"));
    ASSERT_TRUE(Check());
    ASSERT_EQ(Badge(), 2);
    EXPECT_EQ(Child<QToolButton>(MainWindow(), "btnMainWorkflow")->accessibleName(),
              QStringLiteral("Workflow, 2 neue Aufgaben"));

    // The Workflow button brings up the workflow context, but by itself it does not clear the
    // badge.
    Click(MainWindow(), "btnMainWorkflow");
    TfrmContextWorkflow* workflow = MainWindow()->ContextWorkflow();
    ASSERT_NE(workflow, nullptr);
    // Another list of the view is no look into the inbox.
    QListWidget* menu = workflow->MenuListBox();
    QListWidgetItem* progress = workflow->NavigationItem(QStringLiteral("lbiWorkInProgress"));
    // A real mouse click at the centre of the item's rect, in viewport coordinates, goes the same
    // way a user's click does.
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(progress).center());
    EXPECT_EQ(Badge(), 2);
    QListWidgetItem* inbox = workflow->NavigationItem(QStringLiteral("lbiInbox"));
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(inbox).center());

    // Selecting the inbox entry clears the count, hides the label and gives the button back its
    // plain accessible name.
    EXPECT_EQ(Badge(), 0);
    EXPECT_FALSE(BadgeLabel()->isVisible());
    EXPECT_EQ(Child<QToolButton>(MainWindow(), "btnMainWorkflow")->accessibleName(), QStringLiteral("Workflow"));
    // What was counted is seen: the next look finds nothing new.
    ASSERT_TRUE(Check());
    EXPECT_EQ(Badge(), 0);
}

TEST_F(InboxChecker, WithoutANotificationServiceNothingBreaks)
{
    // No StartDesktop here, so the private bus must not have a notification service.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")));
    LogIn();
    QSignalSpy delivered(&FModules->Notifier(), &TDesktopNotifier::Delivered);
    Arrive(QStringLiteral("Rechnung Meier"));

    ASSERT_TRUE(Check());

    ASSERT_TRUE(delivered.wait(cWaitMs));
    // The notifier still reports a delivery, with false. The badge shows the count anyway, and no
    // message dialog appears.
    EXPECT_FALSE(delivered.first().first().toBool());
    EXPECT_EQ(Badge(), 1);
    EXPECT_TRUE(BadgeLabel()->isVisible());
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty());
    EXPECT_TRUE(MainWindow()->isVisible());
}

TEST_F(InboxChecker, AFailedLookIsALogLineOnlyAndTheNextComesAtItsTime)
{
    StartDesktop();
    LogIn();
    // The interval is taken before the server stops, so the test can show it is unchanged after
    // the failure.
    const int interval = Checker().IntervalMs();
    ASSERT_EQ(FServer->Stop(), 0);

    EXPECT_FALSE(Check());

    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty());
    EXPECT_TRUE(FService->Shown().isEmpty());
    // After a failed look nothing is pending, the timer keeps running and the interval is not
    // shortened for a retry. The only trace is the log line.
    EXPECT_FALSE(Checker().CheckUnderWay());
    EXPECT_TRUE(Checker().TimerActive());
    EXPECT_EQ(Checker().IntervalMs(), interval);
    EXPECT_TRUE(LoggedLines().join(QLatin1Char('\n')).contains(QStringLiteral("Posteingang wurde nicht abgefragt")));
}

struct TTimerCase
{
    const char* Name;
    int Minutes;
    bool Locked;
    bool Active;
};

class InboxTimer : public InboxChecker, public testing::WithParamInterface<TTimerCase>
{
};

// The interval is changed after the login through the same settings action LogIn uses. A value of
// 0 switches the timer off, and a lock also stops it.
TEST_P(InboxTimer, FollowsTheSettingAndTheLock)
{
    const TTimerCase& c = GetParam();
    CreateAndLogIn();
    TSettings settings = Dispatcher().Settings();
    settings.InboxCheckInterval = c.Minutes;
    Dispatcher().FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));
    if (c.Locked)
        Flow().ShowLockDialog();

    EXPECT_EQ(Checker().TimerActive(), c.Active);
    if (c.Active) {
        // Minutes become milliseconds: 5 gives 300000 and 1440 gives 86400000, which still fits in
        // an int.
        EXPECT_EQ(Checker().IntervalMs(), c.Minutes * 60 * 1000);
    }
}

// Off checks the 0 setting, FiveLocked checks that the lock wins over a running interval, and ADay
// checks the largest value in the list.
INSTANTIATE_TEST_SUITE_P(Settings, InboxTimer,
                         testing::Values(TTimerCase{"Off", 0, false, false}, TTimerCase{"Five", 5, false, true},
                                         TTimerCase{"FiveLocked", 5, true, false},
                                         TTimerCase{"ADay", 1440, false, true}),
                         [](const testing::TestParamInfo<TTimerCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(InboxChecker, TheDefaultLooksEveryFiveMinutes)
{
    CreateAndLogIn();
    EXPECT_EQ(Dispatcher().Settings().InboxCheckInterval, 5);
    EXPECT_TRUE(Checker().TimerActive());
    EXPECT_EQ(Checker().IntervalMs(), 5 * 60 * 1000);
}

class InboxOfABusyServer : public InboxChecker
{
protected:
    // Set in the constructor, so SetUp starts the server with these arguments.
    InboxOfABusyServer() { FServerArguments = {QStringLiteral("--new-inbox-every"), QStringLiteral("1")}; }
};

TEST_F(InboxOfABusyServer, TheDemoServerSendsNewWorkEveryFewSecondsWhenAsked)
{
    StartDesktop();
    LogIn();

    // Looks are repeated until one finds new work and the badge is positive, within 3 * cWaitMs in
    // all.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Check() && Badge() > 0; }, 3 * cWaitMs));
    ASSERT_EVENTUALLY(!FService->Shown().isEmpty());
    EXPECT_TRUE(FService->Shown().first().Body.startsWith(QStringLiteral("Neue Aufgabe ")));
}

} // namespace
