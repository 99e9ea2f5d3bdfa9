#pragma once

#include "ui/lists/uWindowServices.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmPasswordChangeReset;
}
class QAbstractButton;
class QLineEdit;
class TSession;
class TStoreStyleChangedEvent;

enum class TLoginResetMode
{
    CreatePassword,
    ChangePassword,
    ResetPassword,
};

/// A result that counts as positive: OK, Yes, Continue, All or Yes-to-all.
[[nodiscard]] bool IsPositiveResult(int AResult);

/// Creates the first app password, changes it, or resets it together with all downloaded data. The window
/// collects the passwords and hands them to the session; what the session refuses is shown, and the window
/// stays open for another try.
class TfrmPasswordChangeReset : public QDialog
{
    Q_OBJECT

public:
    TfrmPasswordChangeReset(TSession& ASession, const TWindowServices& AServices, QWidget* AParent = nullptr);
    ~TfrmPasswordChangeReset() override;

    [[nodiscard]] TLoginResetMode Mode() const { return FMode; }
    /// Sets the texts of the mode, shows the old password edit only for a change, clears the new passwords.
    void SetMode(TLoginResetMode AMode);
    [[nodiscard]] bool OkClicked() const { return FOkClicked; }
    [[nodiscard]] QString PasswordText() const;
    [[nodiscard]] QString PasswordText2() const;
    [[nodiscard]] QString PasswordOldText() const;
    /// Runs once the session has taken the passwords, before the window closes.
    void SetOnDone(std::function<void()> AProc) { FOnDone = std::move(AProc); }

    void OnStoreStyleChangedEvent(std::unique_ptr<TStoreStyleChangedEvent> AEvent);

    void done(int AResult) override;

protected:
    void changeEvent(QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void UpdateStrength();
    void UpdateLayout();
    [[nodiscard]] QString ScreenshotName() const;
    void ChangeClicked();
    void CancelClicked();
    void Continue();
    /// Hands the passwords to the session; false, with the reason shown, when it does not take them.
    [[nodiscard]] bool Submit();

    TSession& FSession;
    TWindowServices FServices;
    std::unique_ptr<Ui::TfrmPasswordChangeReset> ui;
    TLoginResetMode FMode = TLoginResetMode::CreatePassword;
    bool FOkClicked = false;
    std::function<void()> FOnDone;
};
