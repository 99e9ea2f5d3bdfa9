#pragma once

#include "ui/lists/uFMXUIListener.h"

struct TWindowServices;

/// The dialogs behind the openers: the object dialogs, the e-mail/telephone, folder and category selections,
/// the warning box and the settings dialog, built with the windows' collaborators. The lock and password
/// windows are the login flow's; the composition root adds them.
class TDialogOpeners : public IUIListener
{
public:
    /// AServices is the composition root's, which lives as long as this object.
    explicit TDialogOpeners(const TWindowServices& AServices);

    void ShowEditDialog(TEditDialogKind AKind, QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                        const TCloseDialogProc& ACallback) override;
    void ShowEmailTelephoneSelection(QWidget* AOwner, const QString& ATitle, TEmailTelephoneType AType, int32_t ABoldId,
                                     const TCloseEmailTelephoneSelectionDialogProc& ACallback) override;
    void ShowWarning(const QString& AMessage) override;
    void ShowFolderSelection(QWidget* AOwner, const QString& ATitle, const TFolderChosenProc& AOnClose) override;
    void ShowCategorySelection(QWidget* AOwner, const QString& ATitle, const TCategoryChosenProc& AOnClose) override;
    void ShowSettingsDialog(QWidget* AOwner) override;
    void ShowServerSettings(QWidget* AOwner) override;
    void CloseAllDialogs() override;

private:
    const TWindowServices& FServices;
};
