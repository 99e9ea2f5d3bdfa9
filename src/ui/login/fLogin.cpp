/*
 * The login and lock dialog. The login button or Return calls done, which for a positive result
 * starts an asynchronous unlock through the session; success emits Unlocked and closes, a refusal
 * warns and blocks the button for a second, and another failure shows an error. A negative result
 * while the session is open ends the session and quits the application. SetChecking disables input
 * and sets the busy cursor while the check runs; the destructor restores the cursor if the window
 * goes mid-check. UpdateLayout adapts the panel to the window's size on every resize and show.
 */
#include "fLogin.h"
#include "ui_fLogin.h"

#include "app/dMain.h"
#include "app/uSession.h"
#include "app/uStoreEvents.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "widgets/dStyle.h"
#include "widgets/uMessageDialogs.h"
#include "widgets/uPasswordEdit.h"
#include "widgets/uScreenshot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace {
// cNarrow is the height above which the welcome text shows and, from 500 wide up, the width at
// which the rows lie side by side.
constexpr int cNarrow = 500;
constexpr int cWide = 619;

void SetCaptionFont(QLabel* ALabel, int APointSize)
{
    QFont font = ALabel->font();
    font.setPointSize(APointSize);
    font.setBold(true);
    ALabel->setFont(font);
}
} // namespace

TfrmLogin::TfrmLogin(TSession& ASession, const TWindowServices& AServices, QWidget* AParent)
    : QDialog(AParent)
    , FSession(ASession)
    , FServices(AServices)
    , ui(std::make_unique<Ui::TfrmLogin>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    FOkClicked = false;
    // The window follows style changes for its lifetime; the destructor unsubscribes.
    FServices.Dispatcher.FluxSubscribe(this, &TfrmLogin::OnStoreStyleChangedEvent);
    FServices.Style.SetStyle(this, FServices.Dispatcher.Settings().UseStyle);
    ui->lblWelcomeMessage->setText(ui->lblWelcomeMessage->text() +
                                   QStringLiteral(" bitte melden Sie sich mit dem App-Passwort an."));
    FLblNotice = new QLabel(ui->layoutTop);
    FLblNotice->setObjectName(QStringLiteral("lblLoginNotice"));
    FLblNotice->setTextFormat(Qt::PlainText);
    FLblNotice->setAlignment(Qt::AlignCenter);
    FLblNotice->setWordWrap(true);
    FLblNotice->hide();
    ui->layoutTop->layout()->addWidget(FLblNotice);
    ui->btnTouchID->hide();
    // The fixed-height panel keeps its rows together; its spacers take what is left.
    ui->lblLoginInput->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui->layoutLoginEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    FInputCaption = ui->lblLoginInput->text();
    ConnectPasswordEditButtons(ui->edtLogin, ui->btnClearPassword, ui->btnShowPassword);
    // Focus moves to the button first; while the retry delay has it disabled, Return does nothing.
    connect(ui->edtLogin, &QLineEdit::returnPressed, this, [this] {
        ui->btnLogin->setFocus();
        if (ui->btnLogin->isEnabled())
            ui->btnLogin->click();
    });
    connect(ui->btnLogin, &QPushButton::clicked, this, &TfrmLogin::LoginClicked);
    connect(ui->btnResetPassword, &QPushButton::clicked, this, &TfrmLogin::ResetRequested);
    ui->edtLogin->clear();
    ui->edtLogin->setFocus();
    UpdateLayout();
}

TfrmLogin::~TfrmLogin()
{
    // A window that goes while the password is checked hears no answer: the busy cursor goes with it.
    if (FChecking)
        QApplication::restoreOverrideCursor();
    FServices.Dispatcher.FluxUnSubscribe(this);
}

QString TfrmLogin::Password() const
{
    return ui->edtLogin->text();
}

void TfrmLogin::OnStoreStyleChangedEvent(std::unique_ptr<TStoreStyleChangedEvent> AEvent)
{
    FServices.Style.SetStyle(this, AEvent->Data());
}

void TfrmLogin::LoginClicked()
{
    // The flag makes done treat the result as positive whatever value it carries.
    FOkClicked = true;
    done(mrOk);
}

void TfrmLogin::FocusPassword()
{
    ui->edtLogin->setFocus();
}

void TfrmLogin::ShowNotice(const QString& AText)
{
    FLblNotice->setText(AText);
    FLblNotice->setAccessibleName(AText);
    FLblNotice->setVisible(!AText.isEmpty());
}

QString TfrmLogin::Notice() const
{
    return FLblNotice->isHidden() ? QString() : FLblNotice->text();
}

void TfrmLogin::PrepareForLock()
{
    FOkClicked = false;
    ui->edtLogin->clear();
    ui->btnLogin->setEnabled(true);
    ShowNotice(QString());
}

void TfrmLogin::CheckPasswordThenClose(int AResult)
{
    // The key derivation takes a moment on a worker; meanwhile the window shows that it works and takes no input.
    SetChecking(true);
    // The callback has three outcomes: unlocked, refused with a message, or any other failure with
    // a message.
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
    // The override cursor stacks, so the guard keeps exactly one restore for each set.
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
    // The button is the timer's context, so a window destroyed within the second takes the pending
    // re-enable with it.
    QTimer::singleShot(cRetryDelayMs, ui->btnLogin, [button = ui->btnLogin] { button->setEnabled(true); });
    TMessageDialogs::Warn(AMessage);
}

void TfrmLogin::done(int AResult)
{
    // The click flag is used once and cleared.
    const bool positive = FOkClicked || IsPositiveResult(AResult);
    FOkClicked = false;
    // A second done while a check runs is ignored, so no second unlock starts.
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
    // The session is ended before the dialog closes and the application quits.
    if (!APositive && FSession.IsOpen()) {
        // The lock window was closed without unlocking: the app ends.
        FSession.End();
        QDialog::done(AResult);
        QCoreApplication::quit();
        return;
    }
    if (APositive)
        emit Unlocked();
    QDialog::done(AResult);
}

void TfrmLogin::changeEvent(QEvent* AEvent)
{
    // A click flag set before the window last became active is dropped.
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

    // A window 480 wide gets no side margins and a bottom row stacked vertically; 500 or wider
    // gets 20-pixel margins and a horizontal row.
    const int margin = w > cNarrow - 1 ? 20 : 0;
    ui->layoutInputRow->setContentsMargins(margin, 0, margin, 0);
    ui->layoutBottomLayout->setDirection(w > cNarrow - 1 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    ui->spacerBottomRow->changeSize(0, 0, w > cNarrow - 1 ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                                    QSizePolicy::Minimum);

    // Above 619 wide the input panel is fixed at 600 by 260 between expanding spacers with a
    // 23-point caption; otherwise it sizes freely and the caption is 15-point.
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
    // The changed spacer sizes take effect only once the layout recomputes.
    ui->layoutClient->invalidate();
}
