#pragma once

#include "fPasswordChangeReset.h"
#include "ui/lists/uWindowServices.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmLogin;
}
class QLabel;
class TSession;
class TStoreStyleChangedEvent;

/// The login window: unlocks the app at start with the app password (through the session, which opens the
/// global header and with its content key the encrypted data database) and, as the lock window, after "App
/// sperren". Also the entry to the reset. What follows an unlock is the login flow's (Unlocked).
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    /// A wrong password keeps the login button disabled this long.
    static constexpr int cRetryDelayMs = 1000;
    /// Windows hidden by the lock carry this value in their property "tag" until the unlock shows them again.
    static constexpr int cLockHiddenTag = 999;

    TfrmLogin(TSession& ASession, const TWindowServices& AServices, QWidget* AParent = nullptr);
    ~TfrmLogin() override;

    [[nodiscard]] QString Password() const;
    [[nodiscard]] bool OkClicked() const { return FOkClicked; }

    void OnStoreStyleChangedEvent(std::unique_ptr<TStoreStyleChangedEvent> AEvent);

    void done(int AResult) override;
    /// Readies a reused window for the next unlock: empty password, button enabled.
    void PrepareForLock();
    /// Puts the cursor into the password edit.
    void FocusPassword();
    /// A sentence above the password that says why the window asks again (after a change or a reset of the
    /// app password); empty hides it. The next lock clears it.
    void ShowNotice(const QString& AText);
    [[nodiscard]] QString Notice() const;

signals:
    /// The typed password unlocked the app; the window closes right after.
    void Unlocked();
    /// The user asked to reset the app password ("Zurücksetzen").
    void ResetRequested();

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
    void UpdateLayout();

    TSession& FSession;
    TWindowServices FServices;
    std::unique_ptr<Ui::TfrmLogin> ui;
    bool FOkClicked = false;
    QString FInputCaption;
    bool FChecking = false;
    QLabel* FLblNotice = nullptr;
};
