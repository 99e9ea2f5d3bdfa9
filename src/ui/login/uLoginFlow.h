#pragma once

#include "fLogin.h"
#include "fPasswordChangeReset.h"
#include "ui/lists/uWindowServices.h"
#include "ui/navigation/fMain.h"

#include <QObject>
#include <QPointer>

class TSession;

/// The road through the login, lock and password windows to the main window and back: start-up, locking,
/// unlocking, changing and resetting the app password. It keeps the windows of that road (at most one login
/// window, one password window and the main window) and owns the main window.
class TLoginFlow : public QObject
{
    Q_OBJECT

public:
    TLoginFlow(TSession& ASession, const TWindowServices& AServices, QObject* AParent = nullptr);
    ~TLoginFlow() override;

    /// Start-up: shows the password window when there is no data database yet, else the login window.
    void CreateForms();
    /// Locks the app: hides every other window behind the modal login window.
    void ShowLockDialog();
    /// Opens a modal password window in the mode.
    void ShowPasswordChangeDialog(TLoginResetMode AMode);

    /// The current windows of the road, if any.
    [[nodiscard]] TfrmLogin* CurrentLoginWindow() const { return FLogin; }
    [[nodiscard]] TfrmPasswordChangeReset* CurrentPasswordWindow() const { return FPassword; }
    [[nodiscard]] TfrmMain* MainWindow() const { return FMain; }
    /// The window a second start of the program brings forward: the main window, or while locked or not yet
    /// logged in the password or login window; nullptr when none is visible.
    [[nodiscard]] QWidget* WindowInFront() const;
    /// Deletes the main window and the windows of the road (the program ends).
    void CloseWindows();

signals:
    /// The main window was made, after the first unlock.
    void MainWindowCreated(TfrmMain* AWindow);

private:
    TfrmLogin* NewLoginWindow();
    TfrmPasswordChangeReset* NewPasswordWindow(TLoginResetMode AMode);
    void LoggedIn();
    /// A reset wipes the old data: nothing that shows any of it may stay, nor come back with the next unlock.
    void DropOldSession();

    TSession& FSession;
    TWindowServices FServices;
    QPointer<TfrmLogin> FLogin;
    QPointer<TfrmPasswordChangeReset> FPassword;
    QPointer<TfrmMain> FMain;
};
