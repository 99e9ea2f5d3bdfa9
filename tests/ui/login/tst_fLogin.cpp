// The password, login and lock flows on the real key manager and the real databases in a folder of the test.
#include "TestLogin.h"
#include "TestMessageBox.h"

#include "app/uFluxActions.h"
#include "core/uAppComServerCmdConsts.h"
#include "secure/uEncryptionSupport.h"
#include "secure/uGlobalHeaderStore.h"
#include "widgets/uScreenshot.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>

namespace {

// A missing or unreadable file yields an empty array; the tests check isEmpty before comparing
// contents.
QByteArray FileBytes(const QString& AFileName)
{
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LoginFlow : public TLoginFixture
{
};

TEST_F(LoginFlow, FirstStartShowsOnlyThePasswordWindow)
{
    // On a fresh data folder with no key stored, the flow opens in create mode.
    Flow().CreateForms();

    TfrmPasswordChangeReset* password = Flow().CurrentPasswordWindow();
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->isVisible());
    EXPECT_EQ(password->Mode(), TLoginResetMode::CreatePassword);
    EXPECT_EQ(Child<QLabel>(password, "lblAppPasswordHeader")->text(), QStringLiteral("App-Kennwort vergeben"));
    EXPECT_FALSE(Child(password, "edtAppPasswordOld")->isVisible());
    EXPECT_EQ(VisibleLoginWindows(), 0);
    // The meta database already exists at first start; the data database is made only once a
    // password is set.
    EXPECT_TRUE(Database().MetaDB().DatabaseExists());
    EXPECT_FALSE(Database().DataDB().DatabaseExists());
}

TEST_F(LoginFlow, CancellingTheFirstStartClosesTheLastWindow)
{
    Flow().CreateForms();
    QPointer<TfrmPasswordChangeReset> password = Flow().CurrentPasswordWindow();

    // Cancel is pressed before any password exists.
    Click(password, "btnAppPasswordCancel");

    // Waits for the QPointer to become null, meaning the window was deleted, not just hidden.
    EXPECT_EVENTUALLY(password.isNull());
    // With no window left visible the event loop of the program ends.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    // Cancelling creates no data database.
    EXPECT_FALSE(Database().DataDB().DatabaseExists());
}

TEST_F(LoginFlow, CreatingThePasswordWritesTheHeaderAndAnEncryptedDatabase)
{
    CreatePassword(cGoodPassword);

    // Creating the password replaces the password window with exactly one login window.
    EXPECT_EQ(Flow().CurrentPasswordWindow(), nullptr);
    EXPECT_EQ(VisibleLoginWindows(), 1);
    // Setting the password does not log in; the data database stays closed until the password is
    // entered.
    EXPECT_FALSE(Database().DataDB().Connected());
    const QString header = Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER"));
    EXPECT_EQ(header.size(), 160);
    TCipherData cipher(1048576);
    // The header stored in hex in the meta database decrypts with the chosen password.
    EXPECT_TRUE(cipher.DecryptGlobalHeader(cGoodPassword, TCipherData::HexToTBytes(header)));
    // The meta database keeps its tags readable; the data database shows none of them.
    EXPECT_TRUE(FileBytes(DataFolder() + QLatin1String(cMetaDatabaseFileName)).contains("METAVERSION"));
    // The data database can hold a METAVERSION field, which the schema test below writes. Not
    // finding the text in this non-empty file therefore shows that its contents are encrypted.
    const QByteArray data = FileBytes(DataFolder() + QLatin1String(cDataDatabaseFileName));
    EXPECT_FALSE(data.isEmpty());
    EXPECT_FALSE(data.contains("METAVERSION"));
    // After creation the application is locked until the first login.
    EXPECT_EQ(Dispatcher().AppState(), TAppState::asLocked);
}

struct TNewPasswordCase
{
    const char* Name;
    QString Password;
    QString Confirmation;
    // The exact text expected as the last message; the mismatch text ends with a space.
    QString Message;
};

class NewPasswordRefused : public TLoginFixture, public testing::WithParamInterface<TNewPasswordCase>
{
};

TEST_P(NewPasswordRefused, KeepsTheWindowOpenWithTheMessage)
{
    Flow().CreateForms();
    QPointer<TfrmPasswordChangeReset> window = Flow().CurrentPasswordWindow();

    // No old password is passed, so AOld stays null and the old-password edit is not touched.
    SubmitPasswordWindow(GetParam().Password, GetParam().Confirmation);

    // Compares the exact text of the last shown message.
    EXPECT_EQ(LastMessage(), GetParam().Message);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->OkClicked());
    // A refused password persists nothing: no data database and no stored header.
    EXPECT_FALSE(Database().DataDB().DatabaseExists());
    EXPECT_TRUE(Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewPasswordRefused,
    testing::Values(
        TNewPasswordCase{"Mismatch", cGoodPassword, cOtherGoodPassword,
                         QStringLiteral("Das neue Kennwort und die Kennwortbestätigung stimmen nicht überein. ")},
        TNewPasswordCase{"OneRepeatedCharacter", QString(40, QLatin1Char('a')), QString(40, QLatin1Char('a')),
                         QStringLiteral("Passwort-Stärke: Zu schwach.")},
        TNewPasswordCase{"ThreeLetters", QStringLiteral("abc"), QStringLiteral("abc"),
                         QStringLiteral("Passwort-Stärke: Zu schwach.")},
        TNewPasswordCase{"Empty", QString(), QString(), QStringLiteral("Passwort-Stärke: Zu schwach.")}),
    [](const testing::TestParamInfo<TNewPasswordCase>& AInfo) { return std::string(AInfo.param.Name); });

struct TStrengthCase
{
    const char* Name;
    QString Password;
    QString Text;
    // Whether the required or the recommended bar is at its maximum.
    bool RequiredFull;
    bool RecommendedFull;
};

class StrengthDisplay : public TLoginFixture, public testing::WithParamInterface<TStrengthCase>
{
};

TEST_P(StrengthDisplay, FollowsEveryKeystroke)
{
    Flow().CreateForms();
    TfrmPasswordChangeReset* window = Flow().CurrentPasswordWindow();

    // Type clears the edit and sends key clicks one by one, so the label must update from
    // keystrokes. The Empty case sends none and expects the prompt text.
    Type(window, "edtAppPasswordNew", GetParam().Password);

    EXPECT_EQ(Child<QLabel>(window, "lblAppPasswordStrength")->text(), GetParam().Text);
    auto* required = Child<QProgressBar>(window, "progressBarPasswordStrengthRequired");
    auto* recommended = Child<QProgressBar>(window, "progressBarPasswordStrengthRecommended");
    // Only checks whether each bar is full, not its exact value.
    EXPECT_EQ(required->value() == required->maximum(), GetParam().RequiredFull);
    EXPECT_EQ(recommended->value() == recommended->maximum(), GetParam().RecommendedFull);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrengthDisplay,
    testing::Values(TStrengthCase{"Empty", QString(), QStringLiteral("Neues Passwort eingeben"), false, false},
                    TStrengthCase{"Weak", QStringLiteral("abc"), QStringLiteral("Passwort-Stärke: Zu schwach"), false,
                                  false},
                    TStrengthCase{"VeryGood", cGoodPassword, QStringLiteral("Passwort-Stärke: Sehr gut"), true, true}),
    [](const testing::TestParamInfo<TStrengthCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(LoginFlow, WrongPasswordIsRefusedAndTheRightOneOpensTheMainWindow)
{
    CreatePassword(cGoodPassword);
    TfrmLogin* login = Flow().CurrentLoginWindow();

    // A wrong password while creating nothing else; EnterPassword returns once the window takes
    // input again.
    EnterPassword(cOtherGoodPassword);

    EXPECT_EQ(LastMessage(), QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe."));
    EXPECT_TRUE(login->isVisible());
    // The wrong password opened nothing: no database connection and no main window.
    EXPECT_FALSE(Database().DataDB().Connected());
    EXPECT_EQ(MainWindow(), nullptr);

    // The same login window takes the right password. EnterPassword first waits for the login
    // button, which stays disabled for a moment after a wrong try.
    EnterPassword(cGoodPassword);

    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_EVENTUALLY(MainWindow()->isVisible());
    EXPECT_TRUE(Database().DataDB().Connected());
    EXPECT_EQ(Dispatcher().AppState(), TAppState::asLoggedIn);
    // The transport service exists only after a successful login.
    EXPECT_NE(Dispatcher().TransportService(), nullptr);
    EXPECT_EQ(VisibleLoginWindows(), 0);
}

TEST_F(LoginFlow, WhileThePasswordIsCheckedTheWindowSaysSoAndTakesNoInput)
{
    CreatePassword(cGoodPassword);
    TfrmLogin* login = Flow().CurrentLoginWindow();
    auto* edit = Child<QLineEdit>(login, "edtLogin");
    auto* caption = Child<QLabel>(login, "lblLoginInput");
    Type(login, "edtLogin", cGoodPassword);

    // Enter is pressed directly, without EnterPassword's waiting.
    QTest::keyClick(edit, Qt::Key_Return);

    // The key derivation runs on a worker: the window is back at once and shows that it works.
    EXPECT_EQ(caption->text(), QStringLiteral("Kennwort wird geprüft …"));
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(login, "btnLogin")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(login, "btnResetPassword")->isEnabled());
    EXPECT_EQ(MainWindow(), nullptr);
    ASSERT_EVENTUALLY(MainWindow() != nullptr);
    EXPECT_EVENTUALLY(MainWindow()->isVisible());
}

TEST_F(LoginFlow, AfterAWrongPasswordTheNextTryWaitsASecond)
{
    CreatePassword(cGoodPassword);
    TfrmLogin* login = Flow().CurrentLoginWindow();
    auto* button = Child<QPushButton>(login, "btnLogin");
    auto* edit = Child<QLineEdit>(login, "edtLogin");

    EnterPassword(cOtherGoodPassword);
    // After a wrong password the edit is usable again, but the button is still disabled.
    EXPECT_FALSE(button->isEnabled());
    // Enter right away is not taken: no second warning, no login.
    Type(login, "edtLogin", cGoodPassword);
    QTest::keyClick(edit, Qt::Key_Return);
    // Still one message, so the early Enter did not trigger a second check.
    EXPECT_EQ(TMessageDialogs::ShownMessages().size(), 1);
    EXPECT_EQ(MainWindow(), nullptr);

    EXPECT_EVENTUALLY(button->isEnabled());
    // The good password typed earlier is still in the edit, so Enter alone submits it.
    QTest::keyClick(edit, Qt::Key_Return);
    // The password is checked on a worker: the main window comes once it is taken.
    ASSERT_EVENTUALLY(MainWindow() != nullptr);
    EXPECT_EVENTUALLY(MainWindow()->isVisible());
}

TEST_F(LoginFlow, LockHidesEveryWindowAndUnlockShowsThemAgain)
{
    CreateAndLogIn();
    // A parentless extra window, which the fixture deletes at teardown, shows that lock hides
    // windows beyond the main window.
    auto* other = new QWidget();
    other->setObjectName(QStringLiteral("frmOther"));
    other->show();

    Flow().ShowLockDialog();

    TfrmLogin* lock = Flow().CurrentLoginWindow();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isVisible());
    EXPECT_TRUE(lock->isModal());
    EXPECT_FALSE(MainWindow()->isVisible());
    EXPECT_FALSE(other->isVisible());
    // The main window is marked with the lock tag; the tag is cleared again on unlock.
    EXPECT_EQ(MainWindow()->property("tag").toInt(), TfrmLogin::cLockHiddenTag);
    EXPECT_EQ(Dispatcher().AppState(), TAppState::asLocked);
    // Unlike the start window, locking keeps the data database open.
    EXPECT_TRUE(Database().DataDB().Connected());

    // A wrong password at the lock keeps every window hidden.
    EnterPassword(cOtherGoodPassword);
    EXPECT_EQ(LastMessage(), QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe."));
    EXPECT_FALSE(MainWindow()->isVisible());

    EnterPassword(cGoodPassword);
    EXPECT_EVENTUALLY(MainWindow()->isVisible());
    EXPECT_TRUE(other->isVisible());
    // After unlock the tag property is removed entirely, not just reset.
    EXPECT_FALSE(MainWindow()->property("tag").isValid());
    EXPECT_EQ(Dispatcher().AppState(), TAppState::asLoggedIn);
    EXPECT_EQ(VisibleLoginWindows(), 0);
}

TEST_F(LoginFlow, EscapeDoesNotCloseTheLockWindow)
{
    CreateAndLogIn();
    Flow().ShowLockDialog();
    TfrmLogin* lock = Flow().CurrentLoginWindow();

    // Escape goes to the edit, where a dialog would normally take it as a cancel.
    QTest::keyClick(Child<QLineEdit>(lock, "edtLogin"), Qt::Key_Escape);

    EXPECT_TRUE(lock->isVisible());
    // The database stays open after Escape, so the lock did not end.
    EXPECT_TRUE(Database().DataDB().Connected());
}

TEST_F(LoginFlow, ClosingTheLockWindowClosesTheDatabase)
{
    CreateAndLogIn();
    Flow().ShowLockDialog();
    QPointer<TfrmLogin> lock = Flow().CurrentLoginWindow();

    // close() returning true means the window accepted the close.
    EXPECT_TRUE(lock->close());

    EXPECT_EVENTUALLY(lock.isNull());
    // Closing the lock window closes the database while the main window stays hidden.
    EXPECT_FALSE(Database().DataDB().Connected());
    EXPECT_FALSE(MainWindow()->isVisible());
}

TEST_F(LoginFlow, ChangeKeepsTheDataAndOnlyTheNewPasswordOpens)
{
    ASSERT_NO_FATAL_FAILURE(CreateAndLogIn());
    TConnectionSettings connection = Dispatcher().ConnectionSettings();
    connection.Username = QStringLiteral("anna");
    Dispatcher().FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));

    Flow().ShowPasswordChangeDialog(TLoginResetMode::ChangePassword);
    TfrmPasswordChangeReset* window = Flow().CurrentPasswordWindow();
    ASSERT_NE(window, nullptr);
    // The old-password edit appears only in change mode.
    EXPECT_TRUE(Child(window, "edtAppPasswordOld")->isVisible());
    // A wrong old password gives its own message and keeps the window open.
    SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword, QStringLiteral("falsch"));
    EXPECT_EQ(LastMessage(), QStringLiteral("Das alte Kennwort ist nicht korrekt."));
    EXPECT_TRUE(window->isVisible());

    SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword, cGoodPassword);

    EXPECT_EQ(LastMessage(), QStringLiteral("Das Kennwort wurde geändert."));
    // A successful change ends at a login window with the main window hidden.
    EXPECT_EQ(VisibleLoginWindows(), 1);
    EXPECT_FALSE(MainWindow()->isVisible());
    // The old password no longer opens the database; only the new one does.
    EnterPassword(cGoodPassword);
    EXPECT_EQ(LastMessage(), QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe."));
    EnterPassword(cOtherGoodPassword);
    EXPECT_EVENTUALLY(MainWindow()->isVisible());
    EXPECT_EQ(Database().DataDB().LoadConnectionSettings().Username, QStringLiteral("anna"));
}

TEST_F(LoginFlow, ResetFromTheLockWindowReusesItAndStartsWithDefaults)
{
    CreateAndLogIn();
    TSettings settings = Dispatcher().Settings();
    // A non-default lock timeout and a port other than 55001, so the test can see what a reset
    // keeps and what it restores.
    settings.LockAppTimeout = 25;
    Dispatcher().FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));
    TConnectionSettings connection = Dispatcher().ConnectionSettings();
    connection.Port = 4711;
    Dispatcher().FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    Flow().ShowLockDialog();
    TfrmLogin* lock = Flow().CurrentLoginWindow();

    Click(lock, "btnResetPassword");
    TfrmPasswordChangeReset* window = Flow().CurrentPasswordWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Mode(), TLoginResetMode::ResetPassword);
    // "Nein" to the warning changes nothing.
    TMessageDialogs::SetNextAnswers({mrNo});
    SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword);
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("ACHTUNG: Aus Sicherheitsgründen")));
    EXPECT_TRUE(window->isVisible());
    // Answering No leaves the window open and the database connected.
    EXPECT_TRUE(Database().DataDB().Connected());

    TMessageDialogs::SetNextAnswers({mrYes});
    SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword);

    // The reset returns to the same lock window rather than opening a new one.
    EXPECT_EQ(Flow().CurrentLoginWindow(), lock);
    EXPECT_EQ(VisibleLoginWindows(), 1);
    EXPECT_FALSE(MainWindow()->isVisible());
    EnterPassword(cGoodPassword);
    EXPECT_EQ(LastMessage(), QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe."));
    EnterPassword(cOtherGoodPassword);
    EXPECT_EVENTUALLY(MainWindow()->isVisible());
    // The reset restores the port to 55001 in memory and in the data database, while the lock
    // timeout of 25 is kept.
    EXPECT_EQ(Dispatcher().ConnectionSettings().Port, 55001);
    EXPECT_EQ(Database().DataDB().LoadConnectionSettings().Port, 55001);
    EXPECT_EQ(Dispatcher().Settings().LockAppTimeout, 25);
}

TEST_F(LoginFlow, ResetFromTheStartWindowNeedsNoLogin)
{
    CreatePassword(cGoodPassword);
    TfrmLogin* start = Flow().CurrentLoginWindow();

    // The reset is reached from the start window, before any login.
    Click(start, "btnResetPassword");
    // The answer is queued after the click because the warning comes only when the password window
    // is submitted.
    TMessageDialogs::SetNextAnswers({mrYes});
    SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword);

    EXPECT_EQ(Flow().CurrentLoginWindow(), start);
    EXPECT_EQ(VisibleLoginWindows(), 1);
    EnterPassword(cOtherGoodPassword);
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_EVENTUALLY(MainWindow()->isVisible());
}

struct TNoticeCase
{
    const char* Label;
    TLoginResetMode Mode;
    const char* Notice;
};

class LoginNotice : public TLoginFixture, public testing::WithParamInterface<TNoticeCase>
{
};

// After the password window the login window asks again; it says why, and the next lock says nothing.
TEST_P(LoginNotice, TheLoginWindowSaysWhatHappened)
{
    // Every branch ends with cOtherGoodPassword as the valid password, so the rest of the test
    // uses one password for all modes.
    const TNoticeCase& c = GetParam();
    switch (c.Mode) {
    case TLoginResetMode::CreatePassword:
        CreatePassword(cOtherGoodPassword);
        break;
    case TLoginResetMode::ChangePassword:
        CreateAndLogIn();
        Flow().ShowPasswordChangeDialog(TLoginResetMode::ChangePassword);
        SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword, cGoodPassword);
        break;
    case TLoginResetMode::ResetPassword:
        CreatePassword(cGoodPassword);
        Click(Flow().CurrentLoginWindow(), "btnResetPassword");
        TMessageDialogs::SetNextAnswers({mrYes});
        SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword);
        break;
    }
    TfrmLogin* login = Flow().CurrentLoginWindow();
    ASSERT_NE(login, nullptr);
    ASSERT_EVENTUALLY(login->isVisible());
    auto* notice = Child<QLabel>(login, "lblLoginNotice");
    EXPECT_TRUE(notice->isVisible());
    // The notice must match both in the label and through the window's accessor.
    EXPECT_EQ(notice->text(), QString::fromUtf8(c.Notice));
    EXPECT_EQ(login->Notice(), QString::fromUtf8(c.Notice));

    EnterPassword(cOtherGoodPassword);
    ASSERT_NE(MainWindow(), nullptr);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    // After a login the next lock shows no notice, so it is shown once only.
    Flow().ShowLockDialog();
    ASSERT_NE(Flow().CurrentLoginWindow(), nullptr);
    EXPECT_EQ(Flow().CurrentLoginWindow()->Notice(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LoginNotice,
    testing::Values(TNoticeCase{"Create", TLoginResetMode::CreatePassword,
                                "Das App-Kennwort wurde vergeben. Bitte melden Sie sich damit an."},
                    TNoticeCase{"Change", TLoginResetMode::ChangePassword,
                                "Das App-Kennwort wurde geändert. Bitte melden Sie sich mit dem neuen Kennwort an."},
                    TNoticeCase{"Reset", TLoginResetMode::ResetPassword,
                                "Das App-Kennwort wurde zurückgesetzt, die bisherigen Daten sind gelöscht. Bitte "
                                "melden Sie sich mit dem neuen Kennwort an."}),
    [](const testing::TestParamInfo<TNoticeCase>& AInfo) { return std::string(AInfo.param.Label); });

// Answers the real reset question by Enter, Escape or the close box; each of these must count as
// No.
class ResetQuestionRealBox : public TLoginFixture, public testing::WithParamInterface<TBoxAnswer>
{
};

TEST_P(ResetQuestionRealBox, AnswersNoAndWipesNothing)
{
    CreatePassword(cGoodPassword);
    // Records the header and the raw data file before the reset, so the test can prove they are
    // byte-identical afterwards.
    const QString header = Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER"));
    const QByteArray data = FileBytes(DataFolder() + QLatin1String(cDataDatabaseFileName));
    ASSERT_FALSE(data.isEmpty());
    Click(Flow().CurrentLoginWindow(), "btnResetPassword");
    QPointer<TfrmPasswordChangeReset> window = Flow().CurrentPasswordWindow();
    ASSERT_NE(window, nullptr);

    // Drops the scripted answers, so the real message box is shown.
    TMessageDialogs::ResetTestSeam();
    // The answerer exists before the submit that shows the box.
    TRealBoxAnswerer answerer(GetParam());
    SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword);

    ASSERT_TRUE(answerer.Answered());
    EXPECT_TRUE(answerer.Text().startsWith(QStringLiteral("ACHTUNG: Aus Sicherheitsgründen")));
    // No is both default and focused, so Enter alone answers No.
    EXPECT_EQ(answerer.DefaultButton(), QStringLiteral("Nein"));
    EXPECT_EQ(answerer.FocusButton(), QStringLiteral("Nein"));
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER")), header);
    // The data file is unchanged to the byte, so nothing was wiped.
    EXPECT_EQ(FileBytes(DataFolder() + QLatin1String(cDataDatabaseFileName)), data);
}

INSTANTIATE_TEST_SUITE_P(Answers, ResetQuestionRealBox,
                         testing::Values(TBoxAnswer::baEnter, TBoxAnswer::baEscape, TBoxAnswer::baCloseBox),
                         [](const testing::TestParamInfo<TBoxAnswer>& AInfo) {
                             return std::string(BoxAnswerName(AInfo.param));
                         });

TEST_F(LoginFlow, MissingGlobalHeaderIsReportedAndTheWindowStays)
{
    CreatePassword(cGoodPassword);
    // Both copies of the key: the meta database's and the one beside the data database.
    Database().MetaDB().Connection().Execute(QStringLiteral("DELETE FROM meta WHERE tag = 'GLOBALHEADER'"));
    // Removes the second copy of the key so no fallback remains.
    ASSERT_TRUE(QFile::remove(DataFolder() + QLatin1String(cGlobalHeaderSidecarFileName)));
    TfrmLogin* login = Flow().CurrentLoginWindow();

    EnterPassword(cGoodPassword);

    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("Der Schlüssel des App-Kennworts fehlt")))
        << LastMessage().toStdString();
    EXPECT_TRUE(login->isVisible());
    // The missing key keeps the window open and the database closed.
    EXPECT_FALSE(Database().DataDB().Connected());
}

TEST_F(LoginFlow, SchemaVersionErrorLeavesTheDatabaseClosed)
{
    CreatePassword(cGoodPassword);
    // Another program version's database: the version check refuses it, and the next try is a login again.
    TCipherData cipher(1048576);
    // Decrypts the header to reach the key the data database is opened with.
    ASSERT_TRUE(cipher.DecryptGlobalHeader(
        cGoodPassword,
        TCipherData::HexToTBytes(Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER")))));
    Database().DataDB().Connect(cipher.CEKAsHexString());
    // Writes schema version 2 into the data database, which the login's version check refuses.
    Database().DataDB().SetMetaFieldValue(QStringLiteral("METAVERSION"), 2);
    // Disconnects, so the login opens the database itself and runs the check.
    Database().DataDB().Disconnect();

    EnterPassword(cGoodPassword);
    EXPECT_EQ(LastMessage(), QStringLiteral("Fehler beim Datenbank-Update"));
    EXPECT_FALSE(Database().DataDB().Connected());
    // The second attempt gives the same error, which shows the failed check left the database
    // closed and the next try went through the whole login again.
    EnterPassword(cGoodPassword);
    EXPECT_EQ(LastMessage(), QStringLiteral("Fehler beim Datenbank-Update"));
    EXPECT_EQ(MainWindow(), nullptr);
}

} // namespace

namespace {

struct TScreenshotCase
{
    const char* Name;
    // Chooses the Sterling style instead of the default one.
    bool Sterling;
    int Width;
    int Height;
};

class Screenshots : public TLoginFixture, public testing::WithParamInterface<TScreenshotCase>
{
};

// Pictures of every window of the flows in both styles, wide and narrow; QUENOR_SCREENSHOT_DIR keeps them.
TEST_P(Screenshots, EveryWindowInBothStyles)
{
    QTemporaryDir fallback;
    // Uses a temporary folder only when the variable is unset, so a folder the user gave is kept.
    if (qEnvironmentVariableIsEmpty("QUENOR_SCREENSHOT_DIR"))
        qputenv("QUENOR_SCREENSHOT_DIR", fallback.path().toUtf8());
    const QString folder = ScreenshotDir();
    const TScreenshotCase& shot = GetParam();
    // The size suffix; for the narrow cases this is "-480x700".
    const QString suffix = QStringLiteral("-%1x%2").arg(shot.Width).arg(shot.Height);
    TSettings settings = Dispatcher().Settings();
    settings.UseStyle = shot.Sterling;
    Dispatcher().FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));

    CreatePassword(cGoodPassword);
    const QString style = Style().StyleName();
    EXPECT_EQ(style, shot.Sterling ? QStringLiteral("Sterling") : QStringLiteral("Default"));
    TfrmLogin* login = Flow().CurrentLoginWindow();
    ResizeAndSettle(login, shot.Width, shot.Height);
    Type(login, "edtLogin", cGoodPassword);
    EXPECT_TRUE(SaveScreenshot(login, QStringLiteral("login") + suffix));
    for (const TLoginResetMode mode : {TLoginResetMode::ChangePassword, TLoginResetMode::ResetPassword}) {
        Flow().ShowPasswordChangeDialog(mode);
        TfrmPasswordChangeReset* window = Flow().CurrentPasswordWindow();
        ResizeAndSettle(window, shot.Width, shot.Height);
        // Typed text gives the strength display a non-empty state in the picture.
        Type(window, "edtAppPasswordNew", QStringLiteral("abc123"));
        const QString name = mode == TLoginResetMode::ChangePassword ? QStringLiteral("password-change")
                                                                     : QStringLiteral("password-reset");
        EXPECT_TRUE(SaveScreenshot(window, name + suffix));
        // The file name carries the style too, e.g.
        // "<folder>/password-change-480x700-Sterling.png".
        EXPECT_TRUE(QFile::exists(QStringLiteral("%1/%2%3-%4.png").arg(folder, name, suffix, style)));
        // Cancelling closes each password window before the next mode opens.
        Click(window, "btnAppPasswordCancel");
    }
    EXPECT_TRUE(QFile::exists(QStringLiteral("%1/login%2-%3.png").arg(folder, suffix, style)));
    // Unsets the variable only when this test set it to its own temporary folder, which is removed
    // at the end of the scope.
    if (!fallback.path().isEmpty() && folder == fallback.path())
        qunsetenv("QUENOR_SCREENSHOT_DIR");
}

// Two styles, each at a wide and a narrow size.
INSTANTIATE_TEST_SUITE_P(Looks, Screenshots,
                         testing::Values(TScreenshotCase{"DefaultWide", false, 1024, 768},
                                         TScreenshotCase{"DefaultNarrow", false, 480, 700},
                                         TScreenshotCase{"SterlingWide", true, 1024, 768},
                                         TScreenshotCase{"SterlingNarrow", true, 480, 700}),
                         [](const testing::TestParamInfo<TScreenshotCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

} // namespace
