#pragma once

#include "fPasswordChangeReset.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmLogin;
}
class TStoreStyleChangedEvent;

/// The login window: unlocks the app at start with the app password (which opens the global header and with
/// its content key the encrypted data database) and, as the lock window, after "App sperren". Also the
/// owner of the password flows: every password window closes through its PasswordDialogClose.
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    /// A wrong password keeps the login button disabled this long.
    static constexpr int cRetryDelayMs = 1000;
    /// Windows hidden by the lock carry this value in their property "tag" until the unlock shows them again.
    static constexpr int cLockHiddenTag = 999;

    explicit TfrmLogin(QWidget* AParent = nullptr);
    ~TfrmLogin() override;

    /// Start-up: creates the meta database when it is missing, then shows the password window (no data
    /// database yet) or the login window.
    static void CreateForms();
    /// Locks the app: hides every other window behind the modal login window.
    static void ShowLockDialog();
    /// Opens a modal password window in the mode; its result is handled by the login window.
    static void ShowPasswordChangeDialog(TLoginResetMode AMode);

    /// The current login and password windows of the process, if any.
    [[nodiscard]] static TfrmLogin* CurrentLoginWindow();
    [[nodiscard]] static TfrmPasswordChangeReset* CurrentPasswordWindow();
    /// Forgets the unlock hash (tests start each case from a fresh process state).
    static void ResetUnlockHash();

    [[nodiscard]] QString Password() const;
    [[nodiscard]] bool OkClicked() const { return FOkClicked; }

    void OnStoreStyleChangedEvent(std::unique_ptr<TStoreStyleChangedEvent> AEvent);

    void done(int AResult) override;

protected:
    void changeEvent(QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    /// The unlock hash of the typed password: SHA-256 of its UTF-8 bytes as upper-case hexadecimal digits.
    [[nodiscard]] QString PasswordHash() const;
    /// True when the typed password unlocks the app (opening the data database when it is closed).
    [[nodiscard]] bool CheckPassword();
    void WrongPassword();
    void LoginClicked();
    void LoggedIn();
    /// Readies a reused window for the next unlock.
    void PrepareForLock();
    /// The close handler of every password window; false keeps it open.
    bool PasswordDialogClose(TfrmPasswordChangeReset& ASender, int AModalResult);
    void AttachPasswordWindow(TfrmPasswordChangeReset* AWindow);
    void UpdateLayout();

    std::unique_ptr<Ui::TfrmLogin> ui;
    QString FGeneratedDBKey;
    QString FGeneratedGlobalHeader;
    bool FOkClicked = false;
};

/// Accepts the new password when it equals its confirmation and is rated at least 0.3; AMessage receives the
/// verdict ("Passwort-Stärke: ..." or the mismatch text).
[[nodiscard]] bool CheckNewPassword(const QString& APassword, const QString& AConfirmation, QString& AMessage);
