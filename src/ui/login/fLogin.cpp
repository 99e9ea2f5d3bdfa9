#include "fLogin.h"
#include "ui_fLogin.h"

#include "app/dMain.h"
#include "app/uStoreEvents.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"
#include "ui/dialogs/uMessageDialogs.h"
#include "ui/navigation/dStyle.h"
#include "ui/navigation/fMain.h"
#include "ui/navigation/uScreenshot.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <openssl/crypto.h>

#include <cmath>

namespace {
constexpr int cCipherStreamBlockSize = 1048576;
constexpr auto cGlobalHeaderTag = "GLOBALHEADER";
constexpr auto cTagProperty = "tag";
constexpr int cNarrow = 500;
constexpr int cWide = 619;
const QString cWrongPassword = QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe.");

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

QString& UnlockHash()
{
    static QString hash;
    return hash;
}

void ForgetUnlockHash()
{
    QString& hash = UnlockHash();
    hash.fill(QLatin1Char('0'));
    hash.clear();
}

bool IsPositiveResult(int AResult)
{
    // OK, Yes, Continue, All and Yes-to-all count; QDialog's Accepted is our OK.
    return AResult == QDialog::Accepted || AResult == mrOk || AResult == mrYes || AResult == 8 || AResult == 10 ||
           AResult == 12;
}

TdmDatabase& Database()
{
    TdmDatabase* database = TdmDatabase::Instance();
    QuenorAssert(database != nullptr, "TfrmLogin", "no database module");
    return *database;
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
} // namespace

bool CheckNewPassword(const QString& APassword, const QString& AConfirmation, QString& AMessage)
{
    if (APassword != AConfirmation) {
        AMessage = QStringLiteral("Das neue Kennwort und die Kennwortbestätigung stimmen nicht überein. ");
        return false;
    }
    const double rating = dmMain ? dmMain->GetPasswordStrength(APassword)
                                 : static_cast<double>(TCipherData::PassphraseQuality(APassword));
    if (rating >= 0.5) {
        AMessage = QStringLiteral("Passwort-Stärke: Sehr gut.");
        return true;
    }
    if (rating >= 0.3 || std::isnan(rating)) {
        AMessage = QStringLiteral("Passwort-Stärke: Ausreichend.");
        return true;
    }
    AMessage = QStringLiteral("Passwort-Stärke: Zu schwach.");
    return false;
}

TfrmLogin::TfrmLogin(QWidget* AParent)
    : QDialog(AParent)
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
    if (CurrentPassword())
        AttachPasswordWindow(CurrentPassword());
    UpdateLayout();
}

TfrmLogin::~TfrmLogin()
{
    if (dmMain)
        dmMain->FluxUnSubscribe(this);
    FGeneratedDBKey.fill(QLatin1Char('0'));
    FGeneratedGlobalHeader.fill(QLatin1Char('0'));
}

TfrmLogin* TfrmLogin::CurrentLoginWindow()
{
    return CurrentLogin();
}

TfrmPasswordChangeReset* TfrmLogin::CurrentPasswordWindow()
{
    return CurrentPassword();
}

void TfrmLogin::ResetUnlockHash()
{
    ForgetUnlockHash();
}

void TfrmLogin::CreateForms()
{
    // The main window's menu locks the app and changes the password through these.
    SetLockAppProc([] { ShowLockDialog(); });
    SetChangePasswordProc([] { ShowPasswordChangeDialog(TLoginResetMode::ChangePassword); });
    TdmDatabase& database = Database();
    if (!database.MetaDB().DatabaseExists()) {
        database.MetaDB().CreateDatabase();
        database.MetaDB().Disconnect();
    }
    TfrmPasswordChangeReset* passwordWindow = nullptr;
    if (!database.DataDB().DatabaseExists()) {
        passwordWindow = new TfrmPasswordChangeReset();
        CurrentPassword() = passwordWindow;
        passwordWindow->SetMode(TLoginResetMode::CreatePassword);
    }
    auto* login = new TfrmLogin();
    CurrentLogin() = login;
    if (passwordWindow)
        passwordWindow->show();
    else
        login->show();
}

void TfrmLogin::ShowLockDialog()
{
    // A login window that is still around (the start window, or the lock window a reset was started from)
    // is used again rather than stacking a second one over it.
    TfrmLogin* login = CurrentLogin();
    if (login) {
        login->PrepareForLock();
    } else {
        login = new TfrmLogin();
        CurrentLogin() = login;
    }
    if (dmMain)
        dmMain->SetAppState(TAppState::asLocked);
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
    if (!CurrentLogin())
        CurrentLogin() = new TfrmLogin();
    auto* window = new TfrmPasswordChangeReset();
    CurrentPassword() = window;
    CurrentLogin()->AttachPasswordWindow(window);
    window->SetMode(AMode);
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

void TfrmLogin::AttachPasswordWindow(TfrmPasswordChangeReset* AWindow)
{
    QPointer<TfrmLogin> self(this);
    AWindow->SetCloseHandler([self](TfrmPasswordChangeReset& ASender, int AModalResult) {
        // Without its login window the password window can only close.
        return !self || self->PasswordDialogClose(ASender, AModalResult);
    });
}

QString TfrmLogin::PasswordHash() const
{
    return QString::fromLatin1(
        QCryptographicHash::hash(Password().toUtf8(), QCryptographicHash::Sha256).toHex().toUpper());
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

bool TfrmLogin::CheckPassword()
{
    TDataDB& data = Database().DataDB();
    if (data.Connected()) {
        // Locked: the data database stays open, so only the hash of the last login is compared.
        const QByteArray typed = PasswordHash().toLatin1();
        const QByteArray known = UnlockHash().toLatin1();
        if (known.isEmpty() || typed.size() != known.size() ||
            CRYPTO_memcmp(typed.constData(), known.constData(), static_cast<size_t>(typed.size())) != 0) {
            WrongPassword();
            return false;
        }
        return true;
    }
    try {
        const QString header = Database().MetaDB().GetMetaFieldValue(QString::fromLatin1(cGlobalHeaderTag));
        TCipherData cipher(cCipherStreamBlockSize);
        if (!cipher.DecryptGlobalHeader(Password(), TCipherData::HexToTBytes(header))) {
            WrongPassword();
            return false;
        }
        try {
            data.Connect(cipher.CEKAsHexString());
        } catch (...) {
            // A database that failed its version check is not ours to use; left open it would pass as
            // locked at the next try.
            data.Disconnect();
            throw;
        }
        UnlockHash() = PasswordHash();
        return true;
    } catch (const Exception& e) {
        ReportError(e.Message());
        return false;
    }
}

void TfrmLogin::WrongPassword()
{
    ui->edtLogin->setFocus();
    ui->edtLogin->selectAll();
    // No limit on attempts, but each wrong one costs a second before the next is taken.
    ui->btnLogin->setEnabled(false);
    QTimer::singleShot(cRetryDelayMs, ui->btnLogin, [button = ui->btnLogin] { button->setEnabled(true); });
    TMessageDialogs::Warn(cWrongPassword);
}

void TfrmLogin::done(int AResult)
{
    const bool positive = FOkClicked || IsPositiveResult(AResult);
    FOkClicked = false;
    if (positive && !CheckPassword())
        return;
    TDataDB& data = Database().DataDB();
    if (CurrentLogin() == this)
        CurrentLogin() = nullptr;
    if (!positive && data.Connected()) {
        // The lock window was closed without unlocking: the app ends.
        data.Disconnect();
        ForgetUnlockHash();
        QDialog::done(AResult);
        QCoreApplication::quit();
        return;
    }
    if (positive && data.Connected()) {
        LoggedIn();
        QDialog::done(AResult);
        return;
    }
    QDialog::done(AResult);
}

void TfrmLogin::LoggedIn()
{
    if (frmMain) {
        ShowHiddenWindows();
    } else {
        frmMain = new TfrmMain();
        frmMain->setWindowTitle(QApplication::applicationDisplayName());
    }
    try {
        dmMain->SetAppState(TAppState::asLoggedIn);
    } catch (const Exception& e) {
        ReportError(e.Message());
    }
    frmMain->show();
    frmMain->AfterUnlock();
    frmMain->raise();
    frmMain->activateWindow();
}

bool TfrmLogin::PasswordDialogClose(TfrmPasswordChangeReset& ASender, int AModalResult)
{
    if (!ASender.OkClicked() && !IsPositiveResult(AModalResult))
        return true;
    QString message;
    if (!CheckNewPassword(ASender.PasswordText(), ASender.PasswordText2(), message)) {
        TMessageDialogs::Error(message);
        return false;
    }
    const TLoginResetMode mode = ASender.Mode();
    TdmDatabase& database = Database();
    try {
        if (mode == TLoginResetMode::ChangePassword) {
            const QString header = database.MetaDB().GetMetaFieldValue(QString::fromLatin1(cGlobalHeaderTag));
            TCipherData oldCipher(cCipherStreamBlockSize);
            if (!oldCipher.DecryptGlobalHeader(ASender.PasswordOldText(), TCipherData::HexToTBytes(header))) {
                TMessageDialogs::Error(QStringLiteral("Das alte Kennwort ist nicht korrekt."));
                return false;
            }
            // The same master key under the new password: content key and data database stay as they are.
            FGeneratedGlobalHeader = TCipherData::TBytesToHex(oldCipher.ChangePassword(ASender.PasswordText()));
        } else {
            TCipherData cipher(cCipherStreamBlockSize);
            FGeneratedGlobalHeader = TCipherData::TBytesToHex(cipher.NewGlobalHeader(ASender.PasswordText()));
            FGeneratedDBKey = cipher.CEKAsHexString();
            // Nothing that shows the old account's data may come back with the unlock.
            if (frmMain)
                frmMain->ClearForReset();
            if (dmMain)
                dmMain->Disconnect();
            database.DataDB().Disconnect();
            database.DataDB().CreateDatabase(FGeneratedDBKey);
            FGeneratedDBKey.fill(QLatin1Char('0'));
            FGeneratedDBKey.clear();
        }
        database.DataDB().Disconnect();
        database.MetaDB().SetMetaFieldValue(QString::fromLatin1(cGlobalHeaderTag), FGeneratedGlobalHeader);
        FGeneratedGlobalHeader.clear();
    } catch (const Exception& e) {
        ReportError(e.Message());
        return false;
    }
    ForgetUnlockHash();
    if (mode == TLoginResetMode::ChangePassword)
        TMessageDialogs::Info(QStringLiteral("Das Kennwort wurde geändert."));
    ShowLockDialog();
    if (CurrentPassword() == &ASender)
        CurrentPassword() = nullptr;
    return true;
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
