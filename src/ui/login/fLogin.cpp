#include "fLogin.h"
#include "ui_fLogin.h"

#include "app/dMain.h"
#include "app/uSession.h"
#include "app/uStoreEvents.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "ui/dialogs/uMessageDialogs.h"
#include "ui/navigation/dStyle.h"
#include "ui/navigation/fMain.h"
#include "ui/navigation/uScreenshot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace {
constexpr auto cTagProperty = "tag";
constexpr int cNarrow = 500;
constexpr int cWide = 619;

// Process-wide state of the login flows; touched only on the main thread.
QPointer<TfrmLogin>& CurrentLogin()
{
    static QPointer<TfrmLogin> window;
    return window;
}

QPointer<TfrmPasswordChangeReset>& CurrentPassword()
{
    static QPointer<TfrmPasswordChangeReset> window;
    return window;
}

QPointer<TSession>& CurrentSession()
{
    static QPointer<TSession> session;
    return session;
}

TSession& Session()
{
    TSession* session = CurrentSession();
    QuenorAssert(session != nullptr, "TfrmLogin", "no session: CreateForms has not run");
    return *session;
}

bool UseStyle()
{
    return dmMain && dmMain->Settings().UseStyle;
}

void SetCaptionFont(QLabel* ALabel, int APointSize)
{
    QFont font = ALabel->font();
    font.setPointSize(APointSize);
    font.setBold(true);
    ALabel->setFont(font);
}

// Every visible window but the one that stays, hidden and marked so that the unlock brings it back.
void HideOtherWindows(const QWidget* AKeep)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == AKeep || !window->isVisible())
            continue;
        window->setProperty(cTagProperty, TfrmLogin::cLockHiddenTag);
        window->hide();
    }
}

void ShowHiddenWindows()
{
    // The main window first, so that dialogs come back above it.
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->property(cTagProperty).toInt() == TfrmLogin::cLockHiddenTag)
            windows.insert(window == frmMain ? 0 : windows.size(), window);
    for (QWidget* window : windows) {
        window->setProperty(cTagProperty, QVariant());
        window->show();
    }
}

// A reset wipes the old data: nothing that shows any of it may stay, nor come back with the next unlock. The
// main window stays, emptied; the password window of the reset closes by itself.
void DropOldSession()
{
    if (frmMain)
        frmMain->ClearForReset();
    const QPointer<TfrmPasswordChangeReset> resetting = CurrentPassword();
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows << window;
    for (const QPointer<QWidget>& window : std::as_const(windows)) {
        if (!window || window == frmMain || window == resetting || qobject_cast<TfrmLogin*>(window))
            continue;
        const bool hiddenByLock = window->property(cTagProperty).toInt() == TfrmLogin::cLockHiddenTag;
        if (!hiddenByLock && !qobject_cast<TfrmPasswordChangeReset*>(window))
            continue;
        window->setProperty(cTagProperty, QVariant());
        window->close();
    }
}

TfrmPasswordChangeReset* NewPasswordWindow(TLoginResetMode AMode)
{
    auto* window = new TfrmPasswordChangeReset(Session());
    CurrentPassword() = window;
    window->SetMode(AMode);
    // Once the session has taken the passwords, the user logs in again, with the new password.
    window->SetOnDone([window] {
        TfrmLogin::ShowLockDialog();
        if (CurrentPassword() == window)
            CurrentPassword() = nullptr;
    });
    return window;
}
} // namespace

TfrmLogin::TfrmLogin(TSession& ASession, QWidget* AParent)
    : QDialog(AParent)
    , FSession(ASession)
    , ui(std::make_unique<Ui::TfrmLogin>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    FOkClicked = false;
    if (dmMain)
        dmMain->FluxSubscribe(this, &TfrmLogin::OnStoreStyleChangedEvent);
    TdmStyle::Instance().SetStyle(this, UseStyle());
    ui->lblWelcomeMessage->setText(ui->lblWelcomeMessage->text() +
                                   QStringLiteral(" bitte melden Sie sich mit dem App-Passwort an."));
    ui->btnTouchID->hide();
    // The fixed-height panel keeps its rows together; its spacers take what is left.
    ui->lblLoginInput->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui->layoutLoginEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ConnectPasswordEditButtons(ui->edtLogin, ui->btnClearPassword, ui->btnShowPassword);
    connect(ui->edtLogin, &QLineEdit::returnPressed, this, [this] {
        ui->btnLogin->setFocus();
        if (ui->btnLogin->isEnabled())
            ui->btnLogin->click();
    });
    connect(ui->btnLogin, &QPushButton::clicked, this, &TfrmLogin::LoginClicked);
    connect(ui->btnResetPassword, &QPushButton::clicked, this,
            [] { ShowPasswordChangeDialog(TLoginResetMode::ResetPassword); });
    ui->edtLogin->clear();
    ui->edtLogin->setFocus();
    FInputCaption = ui->lblLoginInput->text();
    UpdateLayout();
}

TfrmLogin::~TfrmLogin()
{
    // A window that goes while the password is checked hears no answer: the busy cursor goes with it.
    if (FChecking)
        QApplication::restoreOverrideCursor();
    if (dmMain)
        dmMain->FluxUnSubscribe(this);
}

TfrmLogin* TfrmLogin::CurrentLoginWindow()
{
    return CurrentLogin();
}

TfrmPasswordChangeReset* TfrmLogin::CurrentPasswordWindow()
{
    return CurrentPassword();
}

void TfrmLogin::CreateForms(TSession& ASession)
{
    if (CurrentSession() != &ASession) {
        CurrentSession() = &ASession;
        QObject::connect(&ASession, &TSession::DataDropped, &ASession, &DropOldSession);
    }
    // The main window's menu locks the app and changes the password through these.
    SetLockAppProc([] { ShowLockDialog(); });
    SetChangePasswordProc([] { ShowPasswordChangeDialog(TLoginResetMode::ChangePassword); });
    TfrmPasswordChangeReset* passwordWindow = nullptr;
    if (!ASession.Start())
        passwordWindow = NewPasswordWindow(TLoginResetMode::CreatePassword);
    auto* login = new TfrmLogin(ASession);
    CurrentLogin() = login;
    if (passwordWindow)
        passwordWindow->show();
    else
        login->show();
}

void TfrmLogin::ShowLockDialog()
{
    TSession& session = Session();
    // A login window that is still around (the start window, or the lock window a reset was started from)
    // is used again rather than stacking a second one over it.
    TfrmLogin* login = CurrentLogin();
    if (login) {
        login->PrepareForLock();
    } else {
        login = new TfrmLogin(session);
        CurrentLogin() = login;
    }
    session.Lock();
    HideOtherWindows(login);
    if (!login->isVisible()) {
        login->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
        login->setWindowModality(Qt::ApplicationModal);
        login->show();
    }
    login->raise();
    login->activateWindow();
    login->ui->edtLogin->setFocus();
}

void TfrmLogin::ShowPasswordChangeDialog(TLoginResetMode AMode)
{
    TfrmPasswordChangeReset* window = NewPasswordWindow(AMode);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
}

QString TfrmLogin::Password() const
{
    return ui->edtLogin->text();
}

void TfrmLogin::OnStoreStyleChangedEvent(std::unique_ptr<TStoreStyleChangedEvent> AEvent)
{
    TdmStyle::Instance().SetStyle(this, AEvent->Data());
}

void TfrmLogin::LoginClicked()
{
    FOkClicked = true;
    done(mrOk);
}

void TfrmLogin::PrepareForLock()
{
    FOkClicked = false;
    ui->edtLogin->clear();
    ui->btnLogin->setEnabled(true);
}

void TfrmLogin::CheckPasswordThenClose(int AResult)
{
    // The key derivation takes a moment on a worker; meanwhile the window shows that it works and takes no input.
    SetChecking(true);
    FSession.UnlockAsync(Password(), this, [this, AResult](const TUnlockOutcome& AOutcome) {
        SetChecking(false);
        if (AOutcome.Kind == TUnlockOutcome::TKind::Unlocked)
            Finish(AResult, true);
        else if (AOutcome.Kind == TUnlockOutcome::TKind::Refused)
            WrongPassword(AOutcome.Message);
        else
            // This window is the one in front, locked or not: its errors are shown here and now.
            TMessageDialogs::Error(AOutcome.Message);
    });
}

void TfrmLogin::SetChecking(bool AChecking)
{
    if (AChecking == FChecking)
        return;
    FChecking = AChecking;
    ui->edtLogin->setEnabled(!AChecking);
    ui->btnLogin->setEnabled(!AChecking);
    ui->btnResetPassword->setEnabled(!AChecking);
    ui->lblLoginInput->setText(AChecking ? QStringLiteral("Kennwort wird geprüft …") : FInputCaption);
    if (AChecking)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmLogin::WrongPassword(const QString& AMessage)
{
    ui->edtLogin->setFocus();
    ui->edtLogin->selectAll();
    // No limit on attempts, but each wrong one costs a second before the next is taken.
    ui->btnLogin->setEnabled(false);
    QTimer::singleShot(cRetryDelayMs, ui->btnLogin, [button = ui->btnLogin] { button->setEnabled(true); });
    TMessageDialogs::Warn(AMessage);
}

void TfrmLogin::done(int AResult)
{
    const bool positive = FOkClicked || IsPositiveResult(AResult);
    FOkClicked = false;
    if (FSession.IsUnlocking())
        return;
    if (positive) {
        CheckPasswordThenClose(AResult);
        return;
    }
    Finish(AResult, false);
}

void TfrmLogin::Finish(int AResult, bool APositive)
{
    if (CurrentLogin() == this)
        CurrentLogin() = nullptr;
    if (!APositive && FSession.IsOpen()) {
        // The lock window was closed without unlocking: the app ends.
        FSession.End();
        QDialog::done(AResult);
        QCoreApplication::quit();
        return;
    }
    if (APositive)
        LoggedIn();
    QDialog::done(AResult);
}

void TfrmLogin::LoggedIn()
{
    if (frmMain) {
        ShowHiddenWindows();
    } else {
        frmMain = new TfrmMain(FSession.UiState());
        frmMain->setWindowTitle(QApplication::applicationDisplayName());
    }
    try {
        FSession.Resume();
    } catch (const Exception& e) {
        ReportError(e.Message());
    }
    frmMain->show();
    frmMain->AfterUnlock();
    frmMain->raise();
    frmMain->activateWindow();
}

void TfrmLogin::changeEvent(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow())
        FOkClicked = false;
    QDialog::changeEvent(AEvent);
}

void TfrmLogin::keyPressEvent(QKeyEvent* AEvent)
{
    // Escape would reject the window, which for the lock window ends the app; only the close box does that.
    if (AEvent->key() == Qt::Key_Escape) {
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

void TfrmLogin::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    UpdateLayout();
}

void TfrmLogin::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    UpdateLayout();
    ui->edtLogin->setFocus();
    if (!ScreenshotDir().isEmpty())
        QTimer::singleShot(0, this, [this] { SaveScreenshot(this, QStringLiteral("login")); });
}

void TfrmLogin::UpdateLayout()
{
    const int w = width();
    const int h = height();
    const bool tall = h > cNarrow;
    ui->lblWelcomeMessage->setVisible(tall);
    ui->layoutDeveloper->setVisible(tall);

    const int margin = w > cNarrow - 1 ? 20 : 0;
    ui->layoutInputRow->setContentsMargins(margin, 0, margin, 0);
    ui->layoutBottomLayout->setDirection(w > cNarrow - 1 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    ui->spacerBottomRow->changeSize(0, 0, w > cNarrow - 1 ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                                    QSizePolicy::Minimum);

    const bool wide = w > cWide;
    const QSizePolicy::Policy spacerPolicy = wide ? QSizePolicy::Expanding : QSizePolicy::Fixed;
    ui->spacerInputLeft->changeSize(0, 0, spacerPolicy, QSizePolicy::Minimum);
    ui->spacerInputRight->changeSize(0, 0, spacerPolicy, QSizePolicy::Minimum);
    if (wide) {
        ui->layoutInput->setFixedSize(600, 260);
    } else {
        ui->layoutInput->setMinimumSize(0, 0);
        ui->layoutInput->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    SetCaptionFont(ui->lblCaption, wide ? 23 : 15);
    ui->layoutClient->invalidate();
}
