// What a lock and a reset leave behind, with the real windows, databases and demo server: windows of the old
// session, remembered entries and search texts, a header that cannot be written, errors that come while the app
// is locked, and the end of the program when the main window closes.
#include "TestDemoServer.h"
#include "TestLogin.h"

#include "app/uFluxActions.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uEventBus.h"
#include "secure/uEncryptionSupport.h"
#include "ui/dialogs/fDialogBase.h"
#include "ui/dialogs/fDialogSettings.h"
#include "ui/dialogs/uDialogOpeners.h"
#include "ui/navigation/fContextContact.h"
#include "ui/navigation/fContextReference.h"
#include "widgets/uStateView.h"

#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Typed into a view's search field before the reset; afterwards neither this text nor the search
// entry it produced may show in the view.
const QString cSearchText = QStringLiteral("Kuendigung Meier");

// Each test gets its own demo server process as a member. It is built with the fixture, so it
// already runs when SetUp checks it.
class LockAndReset : public TLoginFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure here stops SetUp before the base fixture builds any login state, and the
        // test body is then skipped.
        ASSERT_TRUE(FServer.Running()) << "demo server did not start";
        TLoginFixture::SetUp();
    }

    // APort 0 means the fixture's own server; a nonzero port points the program at another
    // process, such as the slow server below. Only port and credentials change. The other settings
    // are read back from the dispatcher first, so the server address already set stays.
    void UseDemoServer(int APort = 0)
    {
        TConnectionSettings connection = Dispatcher().ConnectionSettings();
        connection.Port = APort ? APort : FServer.Port();
        connection.Username = QStringLiteral("demo");
        connection.Password = QStringLiteral("demo");
        Dispatcher().FluxDispatch(
            std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    }

    /// Writes values into the data database while nobody is logged in, as an earlier run left them.
    void StoreInDataDatabase(const QString& APassword, const QList<QPair<QString, QString>>& AValues)
    {
        // Decrypting the stored global header with the password yields the key that opens the data
        // database. A wrong password fails the assertion before anything is written.
        TCipherData cipher(1048576);
        ASSERT_TRUE(cipher.DecryptGlobalHeader(
            APassword,
            TCipherData::HexToTBytes(Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER")))));
        // The database is connected only for these writes and disconnected again. The login that
        // follows then finds the values as stored data, not as state of a running session.
        Database().DataDB().Connect(cipher.CEKAsHexString());
        for (const auto& value : AValues)
            Database().DataDB().SetMetaFieldValue(value.first, value.second);
        Database().DataDB().Disconnect();
    }

    /// The lock window's reset, confirmed, with the new password.
    void ResetFromTheLockWindow(const QString& ANewPassword)
    {
        // The lock window must exist before its reset button can be clicked. The password window
        // it opens has to be in reset mode, otherwise the submit below would change the password
        // instead.
        Flow().ShowLockDialog();
        Click(Flow().CurrentLoginWindow(), "btnResetPassword");
        ASSERT_NE(Flow().CurrentPasswordWindow(), nullptr);
        ASSERT_EQ(Flow().CurrentPasswordWindow()->Mode(), TLoginResetMode::ResetPassword);
        // The queued yes answers the confirmation box the reset raises before it goes ahead.
        TMessageDialogs::SetNextAnswers({mrYes});
        SubmitPasswordWindow(ANewPassword, ANewPassword);
    }

    /// The meta database refuses to store the global header, as a full or damaged one would.
    void RefuseHeaderWrites()
    {
        // Any later write of a row tagged GLOBALHEADER violates this check, while rows with other
        // tags stay writable. So only storing the new header fails.
        Database().MetaDB().Connection().Execute(
            QStringLiteral("ALTER TABLE meta ADD CONSTRAINT meta_no_header CHECK (tag <> 'GLOBALHEADER')"));
    }

    // All top-level widgets are scanned, not just the flow's current window, so a leftover
    // password window the flow no longer tracks is found too.
    static QList<TfrmPasswordChangeReset*> VisiblePasswordWindows()
    {
        QList<TfrmPasswordChangeReset*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* password = qobject_cast<TfrmPasswordChangeReset*>(window); password && password->isVisible())
                windows << password;
        return windows;
    }

    TDemoServerProcess FServer;
};

// Two windows of the old session are open when the reset comes: an object dialog and a
// change-password window.
TEST_F(LockAndReset, NoWindowOfTheOldSessionComesBackAfterAResetFromTheLockWindow)
{
    CreateAndLogIn();
    UseDemoServer();
    // The dialog opens asynchronously, hence the eventual check that follows.
    FModules->Openers().OpenWorkflowDialog(nullptr, 3001, {3001, 3002}, {});
    ASSERT_EVENTUALLY(OpenDialogs().size() == 1 && OpenDialogs().front()->isVisible());
    // QPointer turns into null when the widget is destroyed, so the checks after the reset can
    // test for destruction without touching freed memory.
    QPointer<TfrmDialogBase> objectDialog = OpenDialogs().front();
    Flow().ShowPasswordChangeDialog(TLoginResetMode::ChangePassword);
    QPointer<TfrmPasswordChangeReset> change = Flow().CurrentPasswordWindow();
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->isVisible());

    ResetFromTheLockWindow(cOtherGoodPassword);

    EXPECT_TRUE(objectDialog.isNull());
    // The change window may only be hidden at this point, with its deletion still pending.
    EXPECT_TRUE(change.isNull() || !change->isVisible());
    EnterPassword(cOtherGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    // Runs the pending deferred deletions now. A window that was only scheduled for deleteLater is
    // then really gone before the null check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(change.isNull());
    EXPECT_TRUE(VisiblePasswordWindows().isEmpty());
    EXPECT_TRUE(OpenDialogs().isEmpty());
}

// One navigation view under test. Button opens it, Tab holds its search field, and SearchGroup is
// the sub-menu group that gets search entries. ChosenGroup is the group seeded through the data
// database with ChosenEntry, written as id=text.
struct TViewCase
{
    const char* Name;
    const char* Button;
    const char* Tab;
    int SearchGroup;
    int ChosenGroup;
    const char* ChosenEntry;
};

class ResetEmptiesTheViews : public LockAndReset, public testing::WithParamInterface<TViewCase>
{
protected:
    // SearchGroup 1 selects the references view and any other value the contacts view. With the
    // two cases below, group 1 gives references and group 3 gives contacts.
    TfrmContextBase* View(const TViewCase& ACase)
    {
        return ACase.SearchGroup == 1 ? static_cast<TfrmContextBase*>(MainWindow()->ContextReferences())
                                      : static_cast<TfrmContextBase*>(MainWindow()->ContextContacts());
    }

    /// The view's content lives in its tab of the main window.
    QLineEdit* SearchEdit(const TViewCase& ACase)
    {
        return Child<QLineEdit>(Child(MainWindow(), ACase.Tab), "editSearch");
    }

    /// What the view shows of the old data: remembered entries, search text, chosen item, rows, notice.
    void ExpectNothingOfTheOldData(TfrmContextBase* AView, const TViewCase& ACase)
    {
        // Both groups are checked: the search group was filled by typing, the chosen group by the
        // seeded data database.
        EXPECT_TRUE(AView->SubMenuItems(ACase.SearchGroup).isEmpty());
        EXPECT_TRUE(AView->SubMenuItems(ACase.ChosenGroup).isEmpty());
        EXPECT_TRUE(SearchEdit(ACase)->text().isEmpty());
        EXPECT_EQ(AView->MenuListBox()->currentItem(), nullptr);
        EXPECT_TRUE(AView->MenuListBox()->selectedItems().isEmpty());
        for (const TfamListBase* list : AView->Lists())
            EXPECT_EQ(list->MemTable()->RecordCount(), 0) << list->objectName().toStdString();
        EXPECT_TRUE(MainWindow()->StatusNotice().isEmpty());
    }
};

TEST_P(ResetEmptiesTheViews, AndNothingOfTheOldDataReachesTheNewDatabase)
{
    const TViewCase& c = GetParam();
    // For ChosenGroup 2 this is "SUBMENUITEM_2_0", the first slot of that group.
    const QString chosenTag = QStringLiteral("SUBMENUITEM_%1_0").arg(c.ChosenGroup);
    CreatePassword(cGoodPassword);
    // Seeded before the first unlock, so the view loads it as data left by an earlier run.
    StoreInDataDatabase(cGoodPassword, {{chosenTag, QString::fromUtf8(c.ChosenEntry)}});
    EnterPassword(cGoodPassword);
    ASSERT_EVENTUALLY(MainWindow() && MainWindow()->isVisible());
    UseDemoServer();
    Click(MainWindow(), c.Button);
    QPointer<TfrmContextBase> view = View(c);
    ASSERT_FALSE(view.isNull());
    QLineEdit* edit = SearchEdit(c);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, cSearchText);
    QTest::keyClick(edit, Qt::Key_Return);
    // The search is handled as a dispatcher job; waiting lets its remembered entry appear before
    // the counts below.
    ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
    // Exactly one entry per group: the typed search and the seeded choice.
    ASSERT_EQ(view->SubMenuItems(c.SearchGroup).size(), 1);
    ASSERT_EQ(view->SubMenuItems(c.ChosenGroup).size(), 1);
    ASSERT_NE(view->MenuListBox()->currentItem(), nullptr);
    // Set by hand so the test can see whether the reset also clears the main window's notice.
    MainWindow()->ShowStatusNotice(QStringLiteral("Die automatische Adressbuch-Synchronisierung ist fehlgeschlagen."));

    ResetFromTheLockWindow(cOtherGoodPassword);

    // Gone before the lock window shows, from the very views that showed it.
    ASSERT_EQ(VisibleLoginWindows(), 1);
    // The view object survives the reset: it is emptied, not replaced by a new one.
    ASSERT_FALSE(view.isNull());
    ExpectNothingOfTheOldData(view, c);
    EnterPassword(cOtherGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    // After the unlock the main window still hands out that same view.
    ASSERT_EQ(View(c), view.data());
    ExpectNothingOfTheOldData(view, c);

    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("Neu"));
    QTest::keyClick(edit, Qt::Key_Return);
    TDataDB& data = Database().DataDB();
    // For SearchGroup 3 this is "SUBMENUITEM_3_". Slot 0 must hold only the new search and slot 1
    // must be empty, so the old search did not move down behind it. The empty chosen tag shows the
    // seeded entry never reached the new database.
    const QString searchTag = QStringLiteral("SUBMENUITEM_%1_").arg(c.SearchGroup);
    EXPECT_EQ(data.GetMetaFieldValue(searchTag + QLatin1Char('0')), QStringLiteral("Neu=Neu"));
    EXPECT_TRUE(data.GetMetaFieldValue(searchTag + QLatin1Char('1')).isEmpty());
    EXPECT_TRUE(data.GetMetaFieldValue(chosenTag).isEmpty());
    EXPECT_EQ(view->SubMenuItems(c.SearchGroup).size(), 1);
}

// The generator names each case after its Name field, e.g. References and Contacts.
INSTANTIATE_TEST_SUITE_P(
    Views, ResetEmptiesTheViews,
    testing::Values(TViewCase{"References", "btnMainReferences", "tabReferences", 1, 2, "17=AZ 17 - Altakte Meier"},
                    TViewCase{"Contacts", "btnMainContacts", "tabContacts", 3, 4, "23=Lieferanten"}),
    [](const testing::TestParamInfo<TViewCase>& AInfo) { return std::string(AInfo.param.Name); });

// Mode picks a change from the running session or a reset from the lock window. Message is the
// fixed start of the box that reports the failure.
struct THeaderCase
{
    const char* Name;
    TLoginResetMode Mode;
    const char* Message;
};

class HeaderWriteFails : public LockAndReset, public testing::WithParamInterface<THeaderCase>
{
};

TEST_P(HeaderWriteFails, TheOldPasswordAndTheDataStayInUse)
{
    CreateAndLogIn();
    // A known username is stored before header writes are refused. Reading it back later shows
    // whether the data database is still in use with its old key.
    TConnectionSettings connection = Dispatcher().ConnectionSettings();
    connection.Username = QStringLiteral("anna");
    Dispatcher().FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    // Kept to prove the stored header is unchanged after the failed write.
    const QString header = Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER"));
    RefuseHeaderWrites();
    // The change path passes the old password as the third value; the reset path needs none.
    if (GetParam().Mode == TLoginResetMode::ChangePassword) {
        Flow().ShowPasswordChangeDialog(TLoginResetMode::ChangePassword);
        SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword, cGoodPassword);
    } else {
        ResetFromTheLockWindow(cOtherGoodPassword);
    }

    // Compared by prefix, so the message may carry details after the fixed text.
    EXPECT_TRUE(LastMessage().startsWith(QString::fromUtf8(GetParam().Message))) << LastMessage().toStdString();
    // The password window stays open after the failure, leaving the user to retry or cancel.
    QPointer<TfrmPasswordChangeReset> window = Flow().CurrentPasswordWindow();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER")), header);
    ASSERT_TRUE(Database().DataDB().Connected());
    EXPECT_EQ(Database().DataDB().LoadConnectionSettings().Username, QStringLiteral("anna"));
    // A settings change made now is kept.
    connection.Username = QStringLiteral("berta");
    Dispatcher().FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    EXPECT_EQ(Database().DataDB().LoadConnectionSettings().Username, QStringLiteral("berta"));

    // After a cancelled reset the lock window may remain, so the test unlocks with the old
    // password when the main window is not back. After a change it already is.
    Click(window, "btnAppPasswordCancel");
    EXPECT_EVENTUALLY(window.isNull() || !window->isVisible());
    if (!MainWindow()->isVisible())
        EnterPassword(cGoodPassword);
    EXPECT_EVENTUALLY(MainWindow()->isVisible());
    // The username written while the failure was showing survives into the running session.
    EXPECT_EQ(Dispatcher().ConnectionSettings().Username, QStringLiteral("berta"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HeaderWriteFails,
    testing::Values(THeaderCase{"Change", TLoginResetMode::ChangePassword, "Das App-Kennwort wurde nicht geändert"},
                    THeaderCase{"Reset", TLoginResetMode::ResetPassword, "Das App-Kennwort wurde nicht zurückgesetzt"}),
    [](const testing::TestParamInfo<THeaderCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(LockAndReset, AFailureWhileLockedIsShownOnceAfterTheUnlock)
{
    CreateAndLogIn();
    UseDemoServer();
    Click(MainWindow(), "btnMainReferences");
    TfrmContextReference* view = MainWindow()->ContextReferences();
    ASSERT_NE(view, nullptr);
    // The click goes to the item's centre in viewport coordinates, as a user's click would.
    QListWidgetItem* favorites = view->NavigationItem(QStringLiteral("lbiFavorites"));
    QListWidget* menu = view->MenuListBox();
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(favorites).center());
    // The first load comes from the fixture's server and must succeed, so only the later failure
    // counts.
    ASSERT_EVENTUALLY(view->Lists().front()->MemTable()->RecordCount() > 0);
    ASSERT_TRUE(TMessageDialogs::ShownMessages().isEmpty());

    // The favourites once more, from a server that answers late and goes away before it does: the request
    // fails behind the lock window.
    TDemoServerProcess slow({QStringLiteral("--delay"), QStringLiteral("%1:1500").arg(cCmdFolderObjectsFavorites)});
    ASSERT_TRUE(slow.Running());
    UseDemoServer(slow.Port());
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(favorites).center());
    // Exactly one request is in flight when the lock comes.
    ASSERT_EQ(Dispatcher().RequestsUnderWay(), 1);
    Flow().ShowLockDialog();
    // The log is cleared after the lock, so only lines written by the failure are counted.
    ClearLoggedLines();
    // Stopping the slow server makes the pending request fail while the lock window shows.
    slow.Stop();
    ASSERT_EVENTUALLY(Dispatcher().RequestsUnderWay() == 0);
    // Lets queued reactions to the failure run before the checks.
    QCoreApplication::processEvents();

    // Nothing of it shows over the lock window; the failure is logged.
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty()) << LastMessage().toStdString();
    EXPECT_TRUE(LoggedLines().filter(QStringLiteral("failed")).size() >= 1) << LoggedLines().join('\n').toStdString();
    // Looked up before the unlock, so the same widget is checked after both unlocks.
    auto* notice = MainWindow()->findChild<QWidget*>(QStringLiteral("frameConnectionNotice"));
    ASSERT_NE(notice, nullptr);
    EnterPassword(cGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    // After the unlock it stands once, in the window, and no box comes.
    EXPECT_EVENTUALLY(notice->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty()) << LastMessage().toStdString();
    // The failed reload leaves the list without rows.
    EXPECT_EQ(view->Lists().front()->MemTable()->RecordCount(), 0);
    // A lock and an unlock later it still stands once, and no box comes either.
    Flow().ShowLockDialog();
    EnterPassword(cGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty()) << LastMessage().toStdString();
}

// The kind of second window that is open when the main window closes.
enum class TOpenWindow
{
    ObjectDialog,
    SettingsDialog,
    PasswordWindow,
};

class ClosingTheMainWindow : public LockAndReset, public testing::WithParamInterface<TOpenWindow>
{
};

TEST_P(ClosingTheMainWindow, EndsTheProgramWithEveryOtherWindow)
{
    CreateAndLogIn();
    UseDemoServer();
    QPointer<QWidget> other;
    switch (GetParam()) {
    case TOpenWindow::ObjectDialog:
        FModules->Openers().OpenWorkflowDialog(nullptr, 3001, {3001, 3002}, {});
        ASSERT_EVENTUALLY(OpenDialogs().size() == 1);
        other = OpenDialogs().front();
        break;
    case TOpenWindow::SettingsDialog:
        other = TfrmDialogBase::Show<TfrmDialogSettings>(FModules->Services(), MainWindow(),
                                                         QStringLiteral("Einstellungen"));
        break;
    case TOpenWindow::PasswordWindow:
        Flow().ShowPasswordChangeDialog(TLoginResetMode::ChangePassword);
        other = Flow().CurrentPasswordWindow();
        break;
    }
    ASSERT_FALSE(other.isNull());
    ASSERT_EVENTUALLY(other->isVisible());

    // The window system's close box of the main window; the event loop must end by itself.
    QTimer::singleShot(0, MainWindow(), [window = MainWindow()] { window->close(); });
    // If the loop is still running after cWaitMs, it is ended with 99. A result of 0 therefore
    // means the program ended on its own.
    QTimer::singleShot(cWaitMs, QCoreApplication::instance(), [] { QCoreApplication::exit(99); });
    const int result = QApplication::exec();

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(other.isNull() || !other->isVisible());
    // Every top-level widget must be hidden, not only the one the case opened.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
}

INSTANTIATE_TEST_SUITE_P(Windows, ClosingTheMainWindow,
                         testing::Values(TOpenWindow::ObjectDialog, TOpenWindow::SettingsDialog,
                                         TOpenWindow::PasswordWindow),
                         [](const testing::TestParamInfo<TOpenWindow>& AInfo) {
                             // Each enumerator returns a name, and PasswordWindow breaks out to
                             // the final return, so every path yields a string.
                             switch (AInfo.param) {
                             case TOpenWindow::ObjectDialog:
                                 return std::string("ObjectDialog");
                             case TOpenWindow::SettingsDialog:
                                 return std::string("SettingsDialog");
                             case TOpenWindow::PasswordWindow:
                                 break;
                             }
                             return std::string("PasswordWindow");
                         });

// Answer is queued for the clear-text warning. Loads tells whether the favourites are expected to
// arrive after that answer.
struct TClearTextCase
{
    const char* Name;
    int Answer;
    bool Loads;
};

class ClearTextLogin : public LockAndReset, public testing::WithParamInterface<TClearTextCase>
{
};

// 0.0.0.0 reaches the demo server on this machine, yet counts as another machine: the password would go over
// the network unencrypted. The unlock asks once; the answer holds for the next unlocks.
TEST_P(ClearTextLogin, TheUnlockAsksOnceAndTheAnswerHolds)
{
    CreateAndLogIn();
    TConnectionSettings connection = Dispatcher().ConnectionSettings();
    connection.Server = QStringLiteral("http://0.0.0.0");
    connection.Port = FServer.Port();
    connection.Username = QStringLiteral("demo");
    connection.Password = QStringLiteral("demo");
    Dispatcher().FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    Flow().ShowLockDialog();
    // Only one answer is queued. The second unlock must not ask again, which the unchanged message
    // count after it checks.
    TMessageDialogs::SetNextAnswers({GetParam().Answer});
    EnterPassword(cGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    // The first unlock raises exactly one box, the clear-text warning.
    ASSERT_EQ(TMessageDialogs::ShownMessages().size(), 1);
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("Das Kennwort wird unverschlüsselt übertragen")))
        << LastMessage().toStdString();

    Flow().ShowLockDialog();
    EnterPassword(cGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    EXPECT_EQ(TMessageDialogs::ShownMessages().size(), 1) << LastMessage().toStdString();

    Click(MainWindow(), "btnMainReferences");
    TfrmContextReference* view = MainWindow()->ContextReferences();
    ASSERT_NE(view, nullptr);
    QListWidgetItem* favorites = view->NavigationItem(QStringLiteral("lbiFavorites"));
    QListWidget* menu = view->MenuListBox();
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(favorites).center());
    // Checked once the favourites request has ended, whatever its outcome.
    ASSERT_EVENTUALLY(Dispatcher().RequestsUnderWay() == 0);
    // With yes the rows arrive without a new box. With no the refusal shows in the list's state
    // view, there are no rows, and the box count stays at one.
    if (GetParam().Loads) {
        EXPECT_EVENTUALLY(view->Lists().front()->MemTable()->RecordCount() > 0);
        EXPECT_EQ(TMessageDialogs::ShownMessages().size(), 1) << LastMessage().toStdString();
    } else {
        // The refusal stands where the rows would, as any failure of the list does.
        EXPECT_EVENTUALLY(view->Lists().front()->StateView()->Text().contains(
            QStringLiteral("Die Anmeldung wurde nicht gesendet")));
        EXPECT_EQ(view->Lists().front()->MemTable()->RecordCount(), 0);
        EXPECT_EQ(TMessageDialogs::ShownMessages().size(), 1) << LastMessage().toStdString();
    }
}

// The suite prefix reuses the fixture's name; the cases are named No and Yes.
INSTANTIATE_TEST_SUITE_P(LockAndReset, ClearTextLogin,
                         testing::Values(TClearTextCase{"No", mrNo, false}, TClearTextCase{"Yes", mrYes, true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
