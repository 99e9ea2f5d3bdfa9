// The whole road of a user against the real demo server and real databases in a folder of the test: first
// start, password, login, every context and navigation item, lock and unlock, password change, a restart in a
// second process, and a reset there.
#include "TestDemoServer.h"
#include "ui/login/TestLogin.h"

#include "app/uFluxActions.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uEventBus.h"
#include "ui/lists/eListBase.h"
#include "widgets/uScreenshot.h"

#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStackedWidget>

namespace {

// What the first run hands to the second process.
constexpr auto cDataEnv = "QUENOR_ROADTEST_DATA";
constexpr auto cPortEnv = "QUENOR_ROADTEST_PORT";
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

} // namespace
