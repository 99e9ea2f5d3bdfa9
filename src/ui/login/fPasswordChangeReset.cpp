/*
 * Implements a dialog that takes a new app password, plus the old one in change mode, and passes
 * it to the session to create, change or reset the password. SetMode sets the texts, visibility
 * and focus for the mode and clears the edits. Typing a new password re-rates it into two progress
 * bars and a label. The change button, or Enter in the repeat edit, leads through an optional
 * reset confirmation to Continue, which sets FOkClicked and calls done. The overridden done
 * submits to the session first and keeps the window open when the session throws.
 */
#include "fPasswordChangeReset.h"
#include "ui_fPasswordChangeReset.h"

#include "app/dMain.h"
#include "app/uSession.h"
#include "app/uStoreEvents.h"
#include "widgets/dStyle.h"
#include "widgets/uMessageDialogs.h"
#include "widgets/uPasswordEdit.h"
#include "widgets/uScreenshot.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <cmath>

namespace {
// The bars show the rating in thousandths: the required bar ends at 0.3, the recommended one at 0.5.
constexpr double cBarScale = 1000.0;
// Widths in pixels: from 500 wide the client gets a 20-pixel margin, and below 500 in either
// direction the window counts as small; above 619 wide the panel is fixed at cPanelWidth and
// centred.
constexpr int cNarrow = 500;
constexpr int cWide = 619;
constexpr int cPanelWidth = 600;

const QString& ResetWarning()
{
    static const QString text = QStringLiteral(
        "ACHTUNG: Aus Sicherheitsgründen werden beim Zurücksetzen des Kennwortes ALLE heruntergeladenen Daten sowie "
        "Zugangsdaten und Einstellungen gelöscht! \r\n\r\nWenn Sie nur das Anmeldekennwort ohne Löschen der Daten "
        "ändern möchten, melden Sie sich an und ändern Sie das Kennwort dort.\r\n\r\nWollen Sie wirklich fortsetzen?");
    return text;
}

// Sets the point size and always makes the font bold; it is used for the header, whose size
// depends on the window width.
void SetFontSize(QWidget* AWidget, int APointSize)
{
    QFont font = AWidget->font();
    font.setPointSize(APointSize);
    font.setBold(true);
    AWidget->setFont(font);
}
} // namespace

bool IsPositiveResult(int AResult)
{
    // QDialog's Accepted is our OK; then Yes, Continue, All and Yes-to-all.
    return AResult == QDialog::Accepted || AResult == mrOk || AResult == mrYes || AResult == 8 || AResult == 10 ||
           AResult == 12;
}

TfrmPasswordChangeReset::TfrmPasswordChangeReset(TSession& ASession, const TWindowServices& AServices, QWidget* AParent)
    : QDialog(AParent)
    , FSession(ASession)
    , FServices(AServices)
    , ui(std::make_unique<Ui::TfrmPasswordChangeReset>())
{
    ui->setupUi(this);
    // The dialog deletes itself once closed, so code that holds it keeps a QPointer, as the
    // confirmation callback and the login flow do.
    setAttribute(Qt::WA_DeleteOnClose);
    ConnectPasswordEditButtons(ui->edtAppPasswordOld, ui->btnClearAppPasswordOld, ui->btnShowAppPasswordOld);
    ConnectPasswordEditButtons(ui->edtAppPasswordNew, ui->btnClearAppPasswordNew, ui->btnShowAppPasswordNew);
    ConnectPasswordEditButtons(ui->edtAppPasswordNew2, ui->btnClearAppPasswordNew2, ui->btnShowAppPasswordNew2);

    connect(ui->edtAppPasswordNew, &QLineEdit::textChanged, this, &TfrmPasswordChangeReset::UpdateStrength);
    connect(ui->edtAppPasswordNew2, &QLineEdit::textChanged, this, &TfrmPasswordChangeReset::UpdateStrength);
    // Enter moves from the old password to the first new one, then to the repeat; Enter in the
    // repeat presses the change button, so the keyboard path ends in ChangeClicked.
    connect(ui->edtAppPasswordOld, &QLineEdit::returnPressed, ui->edtAppPasswordNew, qOverload<>(&QWidget::setFocus));
    connect(ui->edtAppPasswordNew, &QLineEdit::returnPressed, ui->edtAppPasswordNew2, qOverload<>(&QWidget::setFocus));
    connect(ui->edtAppPasswordNew2, &QLineEdit::returnPressed, this, [this] {
        ui->btnAppPasswordChange->setFocus();
        ui->btnAppPasswordChange->click();
    });
    connect(ui->btnAppPasswordChange, &QPushButton::clicked, this, &TfrmPasswordChangeReset::ChangeClicked);
    connect(ui->btnAppPasswordCancel, &QPushButton::clicked, this, &TfrmPasswordChangeReset::CancelClicked);

    // Style changes arrive through the dispatcher until the destructor unsubscribes; the current
    // style is applied at once, so the window does not wait for the first event.
    FServices.Dispatcher.FluxSubscribe(this, &TfrmPasswordChangeReset::OnStoreStyleChangedEvent);
    FServices.Style.SetStyle(this, FServices.Dispatcher.Settings().UseStyle);
    FOkClicked = false;
    // Starts in create mode, so the texts and focus are set even when the caller never calls
    // SetMode.
    SetMode(TLoginResetMode::CreatePassword);
    UpdateLayout();
}

TfrmPasswordChangeReset::~TfrmPasswordChangeReset()
{
    FServices.Dispatcher.FluxUnSubscribe(this);
}

void TfrmPasswordChangeReset::SetMode(TLoginResetMode AMode)
{
    FMode = AMode;
    switch (AMode) {
    case TLoginResetMode::CreatePassword:
        ui->lblAppPasswordHeader->setText(QStringLiteral("App-Kennwort vergeben"));
        ui->lblAppPasswordHint->setText(
            QStringLiteral("Um die Daten in der App abzusichern, muss ein Kennwort vergeben werden. Dieses Kennwort "
                           "wird bei jeder Anmeldung am Programm benötigt."));
        break;
    case TLoginResetMode::ChangePassword:
        ui->lblAppPasswordHeader->setText(QStringLiteral("App-Kennwort ändern"));
        ui->lblAppPasswordHint->setText(QStringLiteral("Bitte geben Sie das alte und das neue Kennwort für die App "
                                                       "ein. Alle Daten und Einstellungen bleiben erhalten."));
        break;
    case TLoginResetMode::ResetPassword:
        ui->lblAppPasswordHeader->setText(QStringLiteral("App-Kennwort zurücksetzen und Daten löschen"));
        ui->lblAppPasswordHint->setText(QStringLiteral("Bitte geben Sie das neue Kennwort für die App ein. Es werden "
                                                       "ALLE heruntergeladenen Daten gelöscht!"));
        break;
    }
    // Only a change needs the old password; the other modes clear and hide its edit, so no old
    // value lingers hidden there.
    const bool change = AMode == TLoginResetMode::ChangePassword;
    if (!change)
        ui->edtAppPasswordOld->clear();
    ui->layoutAppPasswordOld->setVisible(change);
    ui->edtAppPasswordNew->clear();
    ui->edtAppPasswordNew2->clear();
    // Refreshes the bars and label for the now empty new password.
    UpdateStrength();
    if (change)
        ui->edtAppPasswordOld->setFocus();
    else
        ui->edtAppPasswordNew->setFocus();
}

QString TfrmPasswordChangeReset::PasswordText() const
{
    return ui->edtAppPasswordNew->text();
}

QString TfrmPasswordChangeReset::PasswordText2() const
{
    return ui->edtAppPasswordNew2->text();
}

QString TfrmPasswordChangeReset::PasswordOldText() const
{
    return ui->edtAppPasswordOld->text();
}

void TfrmPasswordChangeReset::OnStoreStyleChangedEvent(std::unique_ptr<TStoreStyleChangedEvent> AEvent)
{
    FServices.Style.SetStyle(this, AEvent->Data());
}

void TfrmPasswordChangeReset::UpdateStrength()
{
    const QString password = ui->edtAppPasswordNew->text();
    // An empty password resets both bars to zero and asks for input instead of being rated.
    if (password.isEmpty()) {
        ui->lblAppPasswordStrength->setText(QStringLiteral("Neues Passwort eingeben"));
        ui->progressBarPasswordStrengthRequired->setValue(0);
        ui->progressBarPasswordStrengthRecommended->setValue(0);
        return;
    }
    // The window's rating of a proposed password, as the dispatcher computes it.
    const double rating = FServices.Dispatcher.GetPasswordStrength(password);
    // Scales the rating to the bars' thousandths, so 0.42 becomes 420; NaN becomes 0, and each bar
    // is capped at its own maximum. A NaN rating also fails both comparisons below and is labelled
    // too weak.
    const int scaled = std::isnan(rating) ? 0 : static_cast<int>(std::lround(rating * cBarScale));
    ui->progressBarPasswordStrengthRequired->setValue(
        std::min(scaled, ui->progressBarPasswordStrengthRequired->maximum()));
    ui->progressBarPasswordStrengthRecommended->setValue(
        std::min(scaled, ui->progressBarPasswordStrengthRecommended->maximum()));
    if (rating >= 0.5)
        ui->lblAppPasswordStrength->setText(QStringLiteral("Passwort-Stärke: Sehr gut"));
    else if (rating >= 0.3)
        ui->lblAppPasswordStrength->setText(QStringLiteral("Passwort-Stärke: OK"));
    else
        ui->lblAppPasswordStrength->setText(QStringLiteral("Passwort-Stärke: Zu schwach"));
}

void TfrmPasswordChangeReset::ChangeClicked()
{
    // Create and change continue at once; only a reset, which deletes data, asks for confirmation
    // first.
    if (FMode != TLoginResetMode::ResetPassword) {
        Continue();
        return;
    }
    // The confirmation may answer after the window was closed and deleted; the guarded pointer is
    // null then, and the callback does nothing.
    QPointer<TfrmPasswordChangeReset> self(this);
    // Yes wipes every downloaded document and the settings: Enter answers no.
    TMessageDialogs::ConfirmYesNo(
        ResetWarning(), TMsgDlgType::mtConfirmation,
        [self] {
            if (self)
                self->Continue();
        },
        {}, TDefaultAnswer::daSafe);
}

void TfrmPasswordChangeReset::Continue()
{
    // Setting the flag makes done submit the passwords.
    FOkClicked = true;
    done(mrYes);
}

void TfrmPasswordChangeReset::CancelClicked()
{
    FOkClicked = false;
    // Clearing the flag keeps done from submitting because of an earlier click.
    done(mrCancel);
}

void TfrmPasswordChangeReset::done(int AResult)
{
    // A close from Continue, or any close with a positive result, first goes through Submit. Only
    // a successful submit lets QDialog close, so a refused password leaves the entries in place
    // for another try.
    if ((FOkClicked || IsPositiveResult(AResult)) && !Submit()) {
        // Stays open; a later close by the close box must not count as the change button.
        FOkClicked = false;
        return;
    }
    QDialog::done(AResult);
}

bool TfrmPasswordChangeReset::Submit()
{
    try {
        // Each mode calls the matching session method with the new password and its repeat; a
        // change also passes the old password.
        switch (FMode) {
        case TLoginResetMode::CreatePassword:
            FSession.CreatePassword(PasswordText(), PasswordText2());
            break;
        case TLoginResetMode::ChangePassword:
            FSession.ChangePassword(PasswordOldText(), PasswordText(), PasswordText2());
            break;
        case TLoginResetMode::ResetPassword:
            FSession.ResetPassword(PasswordText(), PasswordText2());
            break;
        }
    } catch (const Exception& e) {
        // The message is shown here and false is returned, so done keeps the window open.
        TMessageDialogs::Error(e.Message());
        return false;
    }
    // The lock first: the data database is closed now, and nothing may use it until the next login.
    if (FOnDone)
        FOnDone();
    // Only a change gets a confirmation box here.
    if (FMode == TLoginResetMode::ChangePassword)
        TMessageDialogs::Info(QStringLiteral("Das Kennwort wurde geändert."));
    return true;
}

void TfrmPasswordChangeReset::changeEvent(QEvent* AEvent)
{
    // Each time the dialog becomes the active window again, for example after an error box closes,
    // a leftover change click is dropped.
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow())
        FOkClicked = false;
    QDialog::changeEvent(AEvent);
}

void TfrmPasswordChangeReset::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    // Re-evaluates the layout thresholds on every resize.
    UpdateLayout();
}

void TfrmPasswordChangeReset::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    UpdateLayout();
    // Runs only when a screenshot directory is set. The zero-delay timer defers the capture to the
    // event loop, after the show has completed, and ties it to this window's lifetime.
    if (!ScreenshotDir().isEmpty())
        QTimer::singleShot(0, this, [this] { SaveScreenshot(this, ScreenshotName()); });
}

QString TfrmPasswordChangeReset::ScreenshotName() const
{
    // Create mode, and any value outside the enum, fall through to the create name.
    switch (FMode) {
    case TLoginResetMode::ChangePassword:
        return QStringLiteral("password-change");
    case TLoginResetMode::ResetPassword:
        return QStringLiteral("password-reset");
    case TLoginResetMode::CreatePassword:
        break;
    }
    return QStringLiteral("password-create");
}

void TfrmPasswordChangeReset::UpdateLayout()
{
    const int w = width();
    const int h = height();
    // w > 499 means from 500 pixels wide: 499 gives no margin, while 500 gives 20 on every side.
    const int margin = w > cNarrow - 1 ? 20 : 0;
    ui->layoutClient->setContentsMargins(margin, margin, margin, margin);
    // Wide windows centre a panel of 600 between the two spacers; narrower ones let it fill the width.
    const bool wide = w > cWide;
    // Expanding spacers share the extra width and centre the fixed panel; fixed zero-size spacers
    // leave the whole width to the panel.
    const QSizePolicy::Policy spacerPolicy = wide ? QSizePolicy::Expanding : QSizePolicy::Fixed;
    ui->spacerLeft->changeSize(0, 0, spacerPolicy, QSizePolicy::Minimum);
    ui->spacerRight->changeSize(0, 0, spacerPolicy, QSizePolicy::Minimum);
    if (wide) {
        ui->layoutPassword->setFixedWidth(cPanelWidth);
    } else {
        // Undoes the fixed width of wide mode, since setFixedWidth sets both the minimum and the
        // maximum.
        ui->layoutPassword->setMinimumWidth(0);
        ui->layoutPassword->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    SetFontSize(ui->lblAppPasswordHeader, wide ? 23 : 15);
    // Forces the client layout to recompute after the margin, spacer and width changes.
    ui->layoutClient->invalidate();
    const bool small = h < cNarrow || w < cNarrow;
    const bool portrait = h > w;
    // Buttons stack only when the window is small and taller than wide: 400×700 stacks, while
    // 700×400 and 600×800 stay in a row.
    ui->layoutButtonsLayout->setDirection(small && portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The hint shows only above 500 pixels high.
    ui->lblAppPasswordHint->setVisible(h > cNarrow);
}
