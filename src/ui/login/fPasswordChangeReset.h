#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmPasswordChangeReset;
}
class QAbstractButton;
class QLineEdit;
class TStoreStyleChangedEvent;

enum class TLoginResetMode
{
    CreatePassword,
    ChangePassword,
    ResetPassword,
};

/// Creates the first app password, changes it, or resets it together with all downloaded data. The window
/// only collects the passwords; its close handler (the login window's) decides what happens with them and
/// whether the window may close.
class TfrmPasswordChangeReset : public QDialog
{
    Q_OBJECT

public:
    /// Called with the modal result whenever the window is about to close; false keeps it open.
    using TCloseHandler = std::function<bool(TfrmPasswordChangeReset& ASender, int AModalResult)>;

    explicit TfrmPasswordChangeReset(QWidget* AParent = nullptr);
    ~TfrmPasswordChangeReset() override;

    [[nodiscard]] TLoginResetMode Mode() const { return FMode; }
    /// Sets the texts of the mode, shows the old password edit only for a change, clears the new passwords.
    void SetMode(TLoginResetMode AMode);
    [[nodiscard]] bool OkClicked() const { return FOkClicked; }
    [[nodiscard]] QString PasswordText() const;
    [[nodiscard]] QString PasswordText2() const;
    [[nodiscard]] QString PasswordOldText() const;
    void SetCloseHandler(TCloseHandler AHandler) { FCloseHandler = std::move(AHandler); }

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

    std::unique_ptr<Ui::TfrmPasswordChangeReset> ui;
    TLoginResetMode FMode = TLoginResetMode::CreatePassword;
    bool FOkClicked = false;
    TCloseHandler FCloseHandler;
};

/// Puts the clear ("x") and show ("👁") buttons beside a password edit to work.
void ConnectPasswordEditButtons(QLineEdit* AEdit, QAbstractButton* AClear, QAbstractButton* AShow);
