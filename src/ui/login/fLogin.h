#pragma once

#include "fPasswordChangeReset.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmLogin;
}
class TSession;
class TStoreStyleChangedEvent;

/// The login window: unlocks the app at start with the app password (through the session, which opens the
/// global header and with its content key the encrypted data database) and, as the lock window, after "App
/// sperren". Also the entry to the password windows.
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    /// A wrong password keeps the login button disabled this long.
    static constexpr int cRetryDelayMs = 1000;
    /// Windows hidden by the lock carry this value in their property "tag" until the unlock shows them again.
    static constexpr int cLockHiddenTag = 999;

    explicit TfrmLogin(TSession& ASession, QWidget* AParent = nullptr);
    ~TfrmLogin() override;

    /// Start-up: creates the meta database when it is missing, then shows the password window (no data
    /// database yet) or the login window. The session serves every login, lock and password window from now on.
    static void CreateForms(TSession& ASession);
    /// Locks the app: hides every other window behind the modal login window.
    static void ShowLockDialog();
    /// Opens a modal password window in the mode.
    static void ShowPasswordChangeDialog(TLoginResetMode AMode);

    /// The current login and password windows of the process, if any.
    [[nodiscard]] static TfrmLogin* CurrentLoginWindow();
    [[nodiscard]] static TfrmPasswordChangeReset* CurrentPasswordWindow();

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
    /// Unlocks with the typed password (opening the data database when it is closed), then closes the window.
    void CheckPasswordThenClose(int AResult);
    void SetChecking(bool AChecking);
    void Finish(int AResult, bool APositive);
    void WrongPassword(const QString& AMessage);
    void LoginClicked();
    void LoggedIn();
    /// Readies a reused window for the next unlock.
    void PrepareForLock();
    void UpdateLayout();

    TSession& FSession;
    std::unique_ptr<Ui::TfrmLogin> ui;
    bool FOkClicked = false;
    QString FInputCaption;
    bool FChecking = false;
};
