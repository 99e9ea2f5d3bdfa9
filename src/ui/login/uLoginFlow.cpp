/*
 * Steers the login, lock, password and main windows, tracking each through a QPointer that turns
 * null when the window is deleted. Locking hides every other visible window and tags it. The first
 * unlock creates the main window, and later unlocks show the tagged windows again, main window
 * first. A password window that the session accepted locks the app and shows a notice in the login
 * window. When the session drops its data, the main window is emptied and windows still hidden by
 * the lock are closed, as are other password windows.
 */
#include "uLoginFlow.h"

#include "app/dMain.h"
#include "app/uSession.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "fLogin.h"
#include "ui/navigation/fMain.h"
#include "widgets/uClearTextLogin.h"

#include <QApplication>

namespace {
// Dynamic property that marks windows hidden by the lock; its value is compared with
// TfrmLogin::cLockHiddenTag.
constexpr auto cTagProperty = "tag";

// Every visible window but the one that stays, hidden and marked so that the unlock brings it back.
void HideOtherWindows(const QWidget* AKeep)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Windows that are already hidden stay untagged, so the unlock does not show them.
        if (window == AKeep || !window->isVisible())
            continue;
        window->setProperty(cTagProperty, TfrmLogin::cLockHiddenTag);
        window->hide();
    }
}

void ShowHiddenWindows(const QWidget* AMainWindow)
{
    // The main window first, so that dialogs come back above it.
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->property(cTagProperty).toInt() == TfrmLogin::cLockHiddenTag)
            windows.insert(window == AMainWindow ? 0 : windows.size(), window);
    for (QWidget* window : windows) {
        // The tag is cleared before showing, so the window is not treated as lock-hidden later.
        window->setProperty(cTagProperty, QVariant());
        window->show();
    }
}

QString PasswordDoneNotice(TLoginResetMode AMode)
{
    switch (AMode) {
    case TLoginResetMode::CreatePassword:
        return QStringLiteral("Das App-Kennwort wurde vergeben. Bitte melden Sie sich damit an.");
    case TLoginResetMode::ChangePassword:
        return QStringLiteral("Das App-Kennwort wurde geändert. Bitte melden Sie sich mit dem neuen Kennwort an.");
    case TLoginResetMode::ResetPassword:
        return QStringLiteral("Das App-Kennwort wurde zurückgesetzt, die bisherigen Daten sind gelöscht. Bitte "
                              "melden Sie sich mit dem neuen Kennwort an.");
    }
    // Reached only for a value outside the enum, which gives an empty notice.
    return {};
}

void BringForward(QWidget* AWindow)
{
    AWindow->show();
    AWindow->raise();
    AWindow->activateWindow();
}
} // namespace

TLoginFlow::TLoginFlow(TSession& ASession, const TWindowServices& AServices, QObject* AParent)
    : QObject(AParent)
    , FSession(ASession)
    , FServices(AServices)
{
    connect(&FSession, &TSession::DataDropped, this, &TLoginFlow::DropOldSession);
}

TLoginFlow::~TLoginFlow()
{
    CloseWindows();
}

void TLoginFlow::CreateForms()
{
    TfrmPasswordChangeReset* passwordWindow = nullptr;
    // When Start returns false, a password must be created first. The login window is still made,
    // though kept hidden, so ShowLockDialog can reuse it once the password is set.
    if (!FSession.Start())
        passwordWindow = NewPasswordWindow(TLoginResetMode::CreatePassword);
    TfrmLogin* login = NewLoginWindow();
    if (passwordWindow)
        passwordWindow->show();
    else
        login->show();
}

void TLoginFlow::ShowLockDialog()
{
    // A login window that is still around (the start window, or the lock window a reset was started from)
    // is used again rather than stacking a second one over it.
    TfrmLogin* login = FLogin;
    if (login)
        login->PrepareForLock();
    else
        login = NewLoginWindow();
    FSession.Lock();
    HideOtherWindows(login);
    // Changing window flags hides a widget in Qt, so flags and modality are set only on a window
    // not yet shown; a visible window is just brought to the front.
    if (!login->isVisible()) {
        login->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
        login->setWindowModality(Qt::ApplicationModal);
        login->show();
    }
    login->raise();
    login->activateWindow();
    login->FocusPassword();
}

void TLoginFlow::ShowPasswordChangeDialog(TLoginResetMode AMode)
{
    TfrmPasswordChangeReset* window = NewPasswordWindow(AMode);
    window->setWindowModality(Qt::ApplicationModal);
    BringForward(window);
}

QWidget* TLoginFlow::WindowInFront() const
{
    // The first visible window in the order main, password, login is returned.
    for (QWidget* window : {static_cast<QWidget*>(FMain.data()), static_cast<QWidget*>(FPassword.data()),
                            static_cast<QWidget*>(FLogin.data())})
        if (window && window->isVisible())
            return window;
    return nullptr;
}

void TLoginFlow::CloseWindows()
{
    // Deleting through a guarded pointer does nothing for a window that is already gone, and each
    // deletion nulls its pointer.
    delete FMain.data();
    delete FPassword.data();
    delete FLogin.data();
}

TfrmLogin* TLoginFlow::NewLoginWindow()
{
    auto* login = new TfrmLogin(FSession, FServices);
    FLogin = login;
    connect(login, &TfrmLogin::Unlocked, this, &TLoginFlow::LoggedIn);
    connect(login, &TfrmLogin::ResetRequested, this,
            [this] { ShowPasswordChangeDialog(TLoginResetMode::ResetPassword); });
    // A closed login window is not used again, even before it is deleted.
    connect(login, &QDialog::finished, this, [this, login] {
        // Compares with the captured window, so closing an old login window never clears a newer
        // one.
        if (FLogin == login)
            FLogin = nullptr;
    });
    return login;
}

TfrmPasswordChangeReset* TLoginFlow::NewPasswordWindow(TLoginResetMode AMode)
{
    auto* window = new TfrmPasswordChangeReset(FSession, FServices);
    FPassword = window;
    window->SetMode(AMode);
    // Once the session has taken the passwords, the user logs in again, with the new password, and is told why.
    window->SetOnDone([this, window, AMode] {
        ShowLockDialog();
        if (FLogin)
            FLogin->ShowNotice(PasswordDoneNotice(AMode));
        // Cleared only if no newer password window has replaced this one.
        if (FPassword == window)
            FPassword = nullptr;
    });
    return window;
}

void TLoginFlow::LoggedIn()
{
    // A later unlock brings back the windows the lock hid; the first unlock creates the main
    // window and announces it.
    if (FMain) {
        ShowHiddenWindows(FMain);
    } else {
        FMain = new TfrmMain(FServices);
        FMain->setWindowTitle(QApplication::applicationDisplayName());
        emit MainWindowCreated(FMain);
    }
    // A failure to resume is reported through the dispatcher, so the unlock still finishes and the
    // main window appears.
    try {
        FSession.Resume();
    } catch (const Exception& e) {
        FServices.Dispatcher.ReportError(e.Message());
    }
    const TConnectionSettings& connection = FServices.Dispatcher.ConnectionSettings();
    (void)AskClearTextLogin(FServices.Dispatcher, connection.Server, connection.Port, false);
    FMain->show();
    FMain->AfterUnlock();
    FMain->raise();
    FMain->activateWindow();
}

void TLoginFlow::DropOldSession()
{
    // The main window stays, emptied; the password window of the reset closes by itself.
    if (FMain)
        FMain->ClearForReset();
    // The resetting password window is captured before the loop so that it is skipped and stays
    // open.
    const QPointer<TfrmPasswordChangeReset> resetting = FPassword;
    // Guarded pointers are used because a closed window may delete itself during the loop; null
    // entries are skipped.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows << window;
    for (const QPointer<QWidget>& window : std::as_const(windows)) {
        if (!window || window == FMain || window == resetting || qobject_cast<TfrmLogin*>(window))
            continue;
        const bool hiddenByLock = window->property(cTagProperty).toInt() == TfrmLogin::cLockHiddenTag;
        // Only windows the lock hid, and other password windows, are closed; visible unrelated
        // windows stay.
        if (!hiddenByLock && !qobject_cast<TfrmPasswordChangeReset*>(window))
            continue;
        // The tag is cleared so that, should the window survive the close, the next unlock does
        // not show it again.
        window->setProperty(cTagProperty, QVariant());
        window->close();
    }
}
