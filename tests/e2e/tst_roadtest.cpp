// The whole road of a user against the real demo server and real databases in a folder of the test: first
// start, password, login, every context and navigation item, lock and unlock, password change, a restart in a
// second process, and a reset there.
#include "TestDemoServer.h"
#include "ui/login/TestLogin.h"

#include "app/uFluxActions.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uEventBus.h"
#include "ui/dialogs/fDialogBase.h"
#include "ui/lists/eListBase.h"
#include "widgets/uScreenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// What the first run hands to the second process.
constexpr auto cDataEnv = "QUENOR_ROADTEST_DATA";
constexpr auto cPortEnv = "QUENOR_ROADTEST_PORT";
// The compositor's socket in the runtime folder of the Wayland run.
constexpr auto cWaylandSocket = "quenor-road";
constexpr int cProcessWaitMs = 120000;
constexpr int cNavigationNameRole = Qt::UserRole + 1;
constexpr int cKeptLockTimeout = 25;

/// Every request the dispatcher has ended, as the windows received their outcomes.
class TBusRecorder : public QObject
{
public:
    void Watch(TdmMain* AMain)
    {
        if (!AMain || AMain == FWatched)
            return;
        FWatched = AMain;
        connect(AMain, &TdmMain::RequestFinished, this,
                [this](int32_t ACmd, const QString&, const QString&, bool AFailed) {
                    if (AFailed)
                        Errors << QString::number(ACmd);
                    else
                        Answers << ACmd;
                });
    }

    QList<int32_t> Answers;
    QStringList Errors;

private:
    QPointer<TdmMain> FWatched;
};

struct TNavigationCase
{
    const char* ContextButton;
    const char* Tab;
    const char* Item;
    int32_t Command;
    const char* List;
};

// Each context and each navigation item that requests a list, with the list it fills.
const TNavigationCase cNavigation[] = {
    {"btnMainWorkflow", "tabWorkflow", "lbiInbox", cCmdWorkflowInbox, "famListWorkflows"},
    {"btnMainWorkflow", "tabWorkflow", "lbiWorkInProgress", cCmdWorkflowInProgress, "famListWorkflows"},
    {"btnMainWorkflow", "tabWorkflow", "lbiRunningWorkflows", cCmdWorkflowStartedByMe, "famListWorkflows"},
    {"btnMainWorkflow", "tabWorkflow", "lbiFollowups", cCmdFollowUpsOpen, "famListFollowups"},
    {"btnMainReferences", "tabReferences", "lbiFavorites", cCmdFolderObjectsFavorites, "famListFolderObjects"},
    {"btnMainReferences", "tabReferences", "lbiLastRecentlyUsed", cCmdFolderObjectsRecent, "famListFolderObjects"},
    {"btnMainContacts", "tabContacts", "lbiFavorites", cCmdContactsFavorites, "famListContacts"},
    {"btnMainContacts", "tabContacts", "lbiLastRecentlyUsed", cCmdContactsRecent, "famListContacts"},
    {"btnMainContacts", "tabContacts", "lbiNoCategories", cCmdContactsOfCategory, "famListContacts"},
};

class RoadTest : public TLoginFixture
{
protected:
    void SetUp() override
    {
        // The data folder of the restarted program is named by the first run.
        const QByteArray data = qgetenv(cDataEnv);
        FDataFolder = data.isEmpty() ? FFolder.path() + QStringLiteral("/Tav/Quenor/") : QString::fromUtf8(data);
        ASSERT_TRUE(QDir().mkpath(FDataFolder));
        TLoginFixture::SetUp();
    }

    [[nodiscard]] QString DataFolder() const override { return FDataFolder; }

    QWidget* CurrentContext()
    {
        auto* tabs = MainWindow()->findChild<QStackedWidget*>(QStringLiteral("tabControlMain"));
        return tabs ? tabs->currentWidget() : nullptr;
    }

    /// Clicks the navigation item of the visible context.
    void ClickItem(const char* AItem)
    {
        QWidget* context = CurrentContext();
        ASSERT_NE(context, nullptr);
        auto* menu = context->findChild<QListWidget*>(QStringLiteral("lbMenu"));
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < menu->count(); ++i) {
            QListWidgetItem* item = menu->item(i);
            if (item->data(cNavigationNameRole).toString() != QLatin1String(AItem))
                continue;
            menu->scrollToItem(item);
            QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(item).center());
            return;
        }
        FAIL() << "no navigation item " << AItem;
    }

    /// Opens the context, clicks the item and waits until its answer fills the list.
    void VisitItem(const TNavigationCase& ACase)
    {
        SCOPED_TRACE(ACase.Item);
        Click(MainWindow(), ACase.ContextButton);
        ASSERT_EVENTUALLY(CurrentContext() && CurrentContext()->objectName() == QLatin1String(ACase.Tab));
        FRecorder.Watch(&Dispatcher());
        FRecorder.Answers.clear();
        ClickItem(ACase.Item);
        ASSERT_EVENTUALLY(FRecorder.Answers.contains(ACase.Command) || !FRecorder.Errors.isEmpty());
        EXPECT_TRUE(FRecorder.Errors.isEmpty()) << FRecorder.Errors.join(QLatin1Char('\n')).toStdString();
        auto* list = CurrentContext()->findChild<TfamListBase*>(QString::fromLatin1(ACase.List));
        ASSERT_NE(list, nullptr) << ACase.List;
        EXPECT_TRUE(list->isVisible());
        EXPECT_EVENTUALLY(list->MemTable()->rowCount() > 0);
        // In screenshot mode every filled list is a picture of the main window (the README's come from here).
        if (!ScreenshotDir().isEmpty()) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(SaveScreenshot(
                MainWindow(), QStringLiteral("main-%1-%2").arg(QLatin1String(ACase.Tab), QLatin1String(ACase.Item))));
        }
    }

    void UseDemoServer(int APort)
    {
        TConnectionSettings connection = Dispatcher().ConnectionSettings();
        connection.Port = APort;
        connection.Username = QStringLiteral("demo");
        connection.Password = QStringLiteral("demo");
        Dispatcher().FluxDispatch(
            std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
        TSettings settings = Dispatcher().Settings();
        settings.LockAppTimeout = cKeptLockTimeout;
        Dispatcher().FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));
    }

    QString FDataFolder;
    TBusRecorder FRecorder;
};

TEST_F(RoadTest, FirstStartToResetAcrossARestart)
{
    TDemoServerProcess server;
    ASSERT_TRUE(server.Running());

    // First start: only the password window, then the login window, then the main window.
    Flow().CreateForms();
    ASSERT_NE(Flow().CurrentPasswordWindow(), nullptr);
    EXPECT_EQ(VisibleLoginWindows(), 0);
    SubmitPasswordWindow(cGoodPassword, cGoodPassword);
    ASSERT_EVENTUALLY(VisibleLoginWindows() == 1);
    EnterPassword(cGoodPassword);
    ASSERT_NE(MainWindow(), nullptr);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    UseDemoServer(server.Port());

    for (const TNavigationCase& navigation : cNavigation)
        VisitItem(navigation);
    // The workplace has no button of its own; the keyboard reaches it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainWindow()));
    QTest::keyClick(MainWindow(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EVENTUALLY(CurrentContext() && CurrentContext()->objectName() == QLatin1String("tabWorkplace"));

    // Lock, a wrong password, unlock.
    Flow().ShowLockDialog();
    EXPECT_FALSE(MainWindow()->isVisible());
    EnterPassword(cOtherGoodPassword);
    EXPECT_EQ(LastMessage(), QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe."));
    EnterPassword(cGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());

    // Change the password; the lock window takes only the new one.
    Flow().ShowPasswordChangeDialog(TLoginResetMode::ChangePassword);
    SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword, cGoodPassword);
    EXPECT_EQ(LastMessage(), QStringLiteral("Das Kennwort wurde geändert."));
    EnterPassword(cOtherGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    StopModules();

    // The program again, as a process of its own on the same data folder.
    QProcess restart;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(cDataEnv), FDataFolder);
    environment.insert(QString::fromLatin1(cPortEnv), QString::number(server.Port()));
    restart.setProcessEnvironment(environment);
    restart.setProcessChannelMode(QProcess::MergedChannels);
    restart.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=RoadTest.DISABLED_SecondStartRunsInItsOwnProcess")});
    ASSERT_TRUE(restart.waitForFinished(120000));
    const QString output = QString::fromUtf8(restart.readAll());
    EXPECT_EQ(restart.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// Started only by the test above, in a process of its own.
TEST_F(RoadTest, DISABLED_SecondStartRunsInItsOwnProcess)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty(cDataEnv));
    const int port = qEnvironmentVariableIntValue(cPortEnv);

    // The login window, no password window: the old password is refused, the new one opens the app.
    Flow().CreateForms();
    EXPECT_EQ(Flow().CurrentPasswordWindow(), nullptr);
    ASSERT_EQ(VisibleLoginWindows(), 1);
    EnterPassword(cGoodPassword);
    EXPECT_EQ(LastMessage(), QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe."));
    EnterPassword(cOtherGoodPassword);
    ASSERT_NE(MainWindow(), nullptr);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());

    // The connection settings came along in the encrypted database, and they reach the server.
    EXPECT_EQ(Dispatcher().ConnectionSettings().Port, port);
    EXPECT_EQ(Dispatcher().ConnectionSettings().Username, QStringLiteral("demo"));
    EXPECT_EQ(Dispatcher().Settings().LockAppTimeout, cKeptLockTimeout);
    VisitItem(cNavigation[0]);

    // Reset from the lock window: connection settings back at their defaults, app settings kept.
    Flow().ShowLockDialog();
    TfrmLogin* lock = Flow().CurrentLoginWindow();
    Click(lock, "btnResetPassword");
    TMessageDialogs::SetNextAnswers({mrYes});
    SubmitPasswordWindow(cGoodPassword, cGoodPassword);
    EXPECT_EQ(Flow().CurrentLoginWindow(), lock);
    EXPECT_EQ(VisibleLoginWindows(), 1);
    EnterPassword(cGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    const TConnectionSettings defaults = Dispatcher().ConnectionSettings();
    EXPECT_EQ(defaults.Server, QStringLiteral("http://127.0.0.1"));
    EXPECT_EQ(defaults.Port, 55001);
    EXPECT_TRUE(defaults.Username.isEmpty());
    EXPECT_TRUE(defaults.Password.isEmpty());
    EXPECT_EQ(Dispatcher().Settings().LockAppTimeout, cKeptLockTimeout);
}

// The road of a new user under a Wayland compositor: started only by the test below, in a process of its own on
// Qt's wayland platform.
TEST_F(RoadTest, DISABLED_RoadUnderWayland)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    TDemoServerProcess server;
    ASSERT_TRUE(server.Running());

    Flow().CreateForms();
    ASSERT_NE(Flow().CurrentPasswordWindow(), nullptr);
    SubmitPasswordWindow(cGoodPassword, cGoodPassword);
    ASSERT_EVENTUALLY(VisibleLoginWindows() == 1);
    EnterPassword(cGoodPassword);
    ASSERT_NE(MainWindow(), nullptr);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    UseDemoServer(server.Port());
    VisitItem(cNavigation[0]);

    // The dialog of the list's first object, shown with its data.
    auto* list = CurrentContext()->findChild<TfamListBase*>(QString::fromLatin1(cNavigation[0].List));
    ASSERT_NE(list, nullptr);
    QList<int32_t> ids;
    list->GetBoldIdList(&ids);
    ASSERT_FALSE(ids.isEmpty());
    FModules->Openers().OpenWorkflowDialog(MainWindow(), ids[0], ids);
    QPointer<TfrmDialogBase> dialog;
    ASSERT_EVENTUALLY([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<TfrmDialogBase*>(window); shown && shown->isVisible())
                dialog = shown;
        return dialog && !dialog->windowTitle().isEmpty();
    }());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    FModules->Openers().CloseAllDialogs();
    EXPECT_EVENTUALLY(!dialog || !dialog->isVisible());

    // Lock and unlock.
    Flow().ShowLockDialog();
    EXPECT_FALSE(MainWindow()->isVisible());
    EnterPassword(cGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
}

/// Weston without a screen, in a runtime folder of its own; stopped with the object.
class THeadlessWeston
{
public:
    /// Empty when the compositor runs, else why it does not.
    QString Start()
    {
        const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
        if (weston.isEmpty())
            return QStringLiteral("weston is not installed (Debian package weston)");
        const QString plugin =
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so");
        if (!QFileInfo::exists(plugin))
            return QStringLiteral("Qt's wayland platform is not installed (Debian package qt6-wayland)");
        if (!FRuntime.isValid())
            return QStringLiteral("no runtime folder for the compositor");
        QFile::setPermissions(FRuntime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        FWeston.setProcessEnvironment(environment);
        FWeston.setProcessChannelMode(QProcess::MergedChannels);
        FWeston.start(weston, {QStringLiteral("--backend=headless-backend.so"),
                               QStringLiteral("--socket=%1").arg(QLatin1String(cWaylandSocket)),
                               QStringLiteral("--idle-time=0"), QStringLiteral("--width=1024"),
                               QStringLiteral("--height=768")});
        const QString socket = FRuntime.filePath(QLatin1String(cWaylandSocket));
        const bool up = QTest::qWaitFor(
            [&] { return QFileInfo::exists(socket) || FWeston.state() == QProcess::NotRunning; }, 20000);
        if (up && FWeston.state() == QProcess::Running)
            return {};
        FWeston.kill();
        FWeston.waitForFinished(5000);
        return QStringLiteral("weston cannot start here: ") + QString::fromLocal8Bit(FWeston.readAll()).trimmed();
    }

    ~THeadlessWeston()
    {
        if (FWeston.state() == QProcess::NotRunning)
            return;
        FWeston.terminate();
        if (!FWeston.waitForFinished(5000))
            FWeston.kill();
        FWeston.waitForFinished(5000);
    }

    [[nodiscard]] QString RuntimeFolder() const { return FRuntime.path(); }

private:
    QTemporaryDir FRuntime;
    QProcess FWeston;
};

TEST(RoadTestWayland, FirstStartLoginListDialogLockUnlock)
{
    THeadlessWeston weston;
    if (const QString reason = weston.Start(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();

    QProcess road;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QLatin1String(cWaylandSocket));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), weston.RuntimeFolder());
    environment.remove(QStringLiteral("DISPLAY"));
    // The headless compositor has no keyboard; Qt's wayland input method then fails on the keys the test types,
    // which a user's seat never sends without a keyboard. The keys reach the widgets without it.
    environment.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("none"));
    road.setProcessEnvironment(environment);
    road.setProcessChannelMode(QProcess::MergedChannels);
    road.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=RoadTest.DISABLED_RoadUnderWayland")});
    ASSERT_TRUE(road.waitForFinished(cProcessWaitMs));
    const QString output = QString::fromUtf8(road.readAll());
    EXPECT_EQ(road.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(road.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
