#pragma once

#include "fDialogBase.h"
#include "uTestConnection.h"

#include "core/uSettings.h"

#include <memory>

class TFluxAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QToolButton;
class TControlMover;
class TFileShareButton;
class TOfflineSettings;
class TServerAddressEdit;
class TSettingsLogView;

namespace Ui {
class TfrmDialogSettings;
}

/// The application settings and the server connection, a connection test, the log of this run and the
/// device and version information. The dialog stores nothing itself: leaving it with save dispatches the
/// changed records (1000 and 1002 for the general settings, 1001 for the connection).
class TfrmDialogSettings : public TfrmDialogBase
{
    Q_OBJECT

public:
    TfrmDialogSettings(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle);
    ~TfrmDialogSettings() override;

    /// A control of "Allgemein" was changed by the user since loading.
    [[nodiscard]] bool SettingsChanged() const { return FSettingsChanged; }
    /// A control of "Server" was changed by the user since loading.
    [[nodiscard]] bool ConnectionChanged() const { return FConnectionChanged; }
    /// The connection test under way; none when no test runs.
    [[nodiscard]] TTestConnectionThread* TestConnectionThread() const { return FTestConnectionThread; }
    [[nodiscard]] TFileShareButton* ShareButton() const;

    /// Refills the info list: processor, operating system, architecture, program version, compatible
    /// servers, picture credit and rights notice.
    void LoadSysInfoList();
    /// Closes the share button's menu.
    void ClosePopups();
    /// Brings the "Server" tab forward, where the connection is set up.
    void ShowServerPage();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateGeneralList();
    void CreateServerList();
    void LayoutLists();
    void LayoutTabs();
    void InstallChangeDetection(QListWidget* AListBox, bool* AFlag);

    void LoadSettings();
    void SaveSettings();
    void SaveLocally(std::unique_ptr<TFluxAction> AAction);
    [[nodiscard]] TConnectionSettings ConnectionFromControls() const;

    void actButtonDoneExecute();
    void actButtonCancelExecute();
    void actTestServerConnectionExecute();
    void TestConnectionThreadTerminated();
    void UpdateActions();
    /// Shows the warning row while the address would send the password readable by anyone on the way.
    void UpdateClearTextWarning();
    /// Lets a test under way go: it is aborted, and its result is dropped.
    void DetachTestConnection();

    std::unique_ptr<Ui::TfrmDialogSettings> FUi;
    QWidget* FSettingsForm = nullptr;
    bool FSettingsChanged = false;
    bool FConnectionChanged = false;
    TControlMover* FControlMover = nullptr;
    std::unique_ptr<TSettingsLogView> FLogView;
    TTestConnectionThread* FTestConnectionThread = nullptr;

    QCheckBox* FSwitchSyncOnLogin = nullptr;
    QCheckBox* FSwitchSyncIntervalEnabled = nullptr;
    QSpinBox* FSpinSyncInterval = nullptr;
    QSpinBox* FSpinInboxCheckInterval = nullptr;
    QCheckBox* FSwitchSyncWithoutWifi = nullptr;
    QSpinBox* FSpinLockAppTimeout = nullptr;
    TOfflineSettings* FOfflineSettings = nullptr;
    QCheckBox* FSwitchUseTouchID = nullptr;
    QCheckBox* FSwitchUseStyle = nullptr;
    QListWidgetItem* FLbiSyncWithoutWifi = nullptr;
    QListWidgetItem* FLbiUseTouchID = nullptr;

    TServerAddressEdit* FEditServerURL = nullptr;
    QListWidgetItem* FLbiServerClearText = nullptr;
    QCheckBox* FSwitchHttps = nullptr;
    QSpinBox* FSpinServerPort = nullptr;
    QLineEdit* FEditUsername = nullptr;
    QLineEdit* FEditPassword = nullptr;
    QToolButton* FBtnClearPassword = nullptr;
    QToolButton* FBtnShowPassword = nullptr;
    QPushButton* FBtnTestServerConnection = nullptr;
};
