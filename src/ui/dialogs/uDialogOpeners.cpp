#include "uDialogOpeners.h"

#include "fDialogEditAddress.h"
#include "fDialogEditBriefcase.h"
#include "fDialogEditContact.h"
#include "fDialogEditFollowup.h"
#include "fDialogEditWorkflow.h"
#include "fDialogSelectCategories.h"
#include "fDialogSelectEmailTelephone.h"
#include "fDialogSelectFolders.h"
#include "fDialogSettings.h"
#include "uMessageDialogs.h"
#include "ui/navigation/fMain.h"
#include "ui/navigation/uBoldObjects.h"
#include "ui/navigation/uContextSelection.h"

namespace {
TDocumentDialogShowProc& DocumentDialogShow()
{
    static TDocumentDialogShowProc proc;
    return proc;
}

void ShowEditDialog(TEditDialogKind AKind, QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                    const TCloseDialogProc& ACallback)
{
    switch (AKind) {
    case TEditDialogKind::Address:
        TfrmDialogEditBase::Show<TfrmDialogEditAddress>(AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Briefcase:
        TfrmDialogEditBase::Show<TfrmDialogEditBriefcase>(AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Company:
        TfrmDialogEditBase::Show<TfrmDialogEditCompany>(AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Document:
        if (DocumentDialogShow())
            DocumentDialogShow()(AOwner, ABoldId, ABoldIdList, ACallback);
        else
            TMessageDialogs::Warn(QStringLiteral("Nicht unterstützt"));
        break;
    case TEditDialogKind::Followup:
        TfrmDialogEditBase::Show<TfrmDialogEditFollowup>(AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Person:
        TfrmDialogEditBase::Show<TfrmDialogEditPerson>(AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Workflow:
        TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    }
}
} // namespace

void InstallDialogOpeners()
{
    SetEditDialogShowProc(&ShowEditDialog);
    SetWarningShowProc([](const QString& AMessage) { TMessageDialogs::Warn(AMessage); });
    SetEmailTelephoneSelectionShowProc([](QWidget* AOwner, const QString& ATitle, TEmailTelephoneType AType,
                                          int32_t ABoldId, const TCloseEmailTelephoneSelectionDialogProc& ACallback) {
        TfrmDialogSelectEmailTelephone::Show(AOwner, ATitle, AType, ABoldId, ACallback);
    });
    SetFolderSelectionShowProc([](QWidget* AOwner, const QString& ATitle, const TFolderChosenProc& AOnClose) {
        TfrmDialogSelectBase::Show<TfrmDialogSelectFolders>(
            AOwner, ATitle, [AOnClose](int AModalResult, const TBoldObject& ASelected) {
                if (AOnClose)
                    AOnClose(AModalResult, static_cast<const TFolder&>(ASelected));
            });
    });
    SetCategorySelectionShowProc([](QWidget* AOwner, const QString& ATitle, const TCategoryChosenProc& AOnClose) {
        TfrmDialogSelectBase::Show<TfrmDialogSelectCategories>(
            AOwner, ATitle, [AOnClose](int AModalResult, const TBoldObject& ASelected) {
                if (AOnClose)
                    AOnClose(AModalResult, static_cast<const TCategory&>(ASelected));
            });
    });
    SetSettingsDialogShowProc(
        [](QWidget* AOwner) { TfrmDialogBase::Show<TfrmDialogSettings>(AOwner, QStringLiteral("Einstellungen")); });
    // Before a reset from the lock window every object and selection dialog goes.
    SetCloseAllDialogsProc(&CloseAllDialogs);
}

void SetDocumentDialogShowProc(TDocumentDialogShowProc AProc)
{
    DocumentDialogShow() = std::move(AProc);
}
