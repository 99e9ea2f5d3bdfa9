/*
 * Implements the UI listener interface by turning each request into the matching dialog window.
 * The object dialogs go through the edit-dialog base's Show template, the selections through the
 * selection base, the settings through the plain dialog base, and warnings through the message
 * dialogs. Every window receives the same services reference held since construction. The
 * selection callbacks are wrapped so the caller gets the concrete folder or category type instead
 * of the generic object.
 */
#include "uDialogOpeners.h"

#include "fDialogEditAddress.h"
#include "fDialogEditBriefcase.h"
#include "fDialogEditContact.h"
#include "fDialogEditDocument.h"
#include "fDialogEditFollowup.h"
#include "fDialogEditWorkflow.h"
#include "fDialogSelectCategories.h"
#include "fDialogSelectEmailTelephone.h"
#include "fDialogSelectFolders.h"
#include "fDialogSettings.h"
#include "ui/lists/uBoldObjects.h"
#include "widgets/uMessageDialogs.h"

// Keeps only a reference, so every dialog opened here is built with the same services object.
TDialogOpeners::TDialogOpeners(const TWindowServices& AServices)
    : FServices(AServices)
{}

void TDialogOpeners::ShowEditDialog(TEditDialogKind AKind, QWidget* AOwner, int32_t ABoldId,
                                    const QList<int32_t>& ABoldIdList, const TCloseDialogProc& ACallback)
{
    // Each enumerator maps to one dialog class. With no default branch, a value outside the
    // enumeration opens nothing and the callback is never called.
    switch (AKind) {
    case TEditDialogKind::Address:
        TfrmDialogEditBase::Show<TfrmDialogEditAddress>(FServices, AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Briefcase:
        TfrmDialogEditBase::Show<TfrmDialogEditBriefcase>(FServices, AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Company:
        TfrmDialogEditBase::Show<TfrmDialogEditCompany>(FServices, AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Document:
        TfrmDialogEditBase::Show<TfrmDialogEditDocument>(FServices, AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Followup:
        TfrmDialogEditBase::Show<TfrmDialogEditFollowup>(FServices, AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Person:
        TfrmDialogEditBase::Show<TfrmDialogEditPerson>(FServices, AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    case TEditDialogKind::Workflow:
        TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(FServices, AOwner, ABoldId, ABoldIdList, ACallback);
        break;
    }
}

void TDialogOpeners::ShowEmailTelephoneSelection(QWidget* AOwner, const QString& ATitle, TEmailTelephoneType AType,
                                                 int32_t ABoldId,
                                                 const TCloseEmailTelephoneSelectionDialogProc& ACallback)
{
    TfrmDialogSelectEmailTelephone::Show(FServices, AOwner, ATitle, AType, ABoldId, ACallback);
}

void TDialogOpeners::ShowWarning(const QString& AMessage)
{
    TMessageDialogs::Warn(AMessage);
}

void TDialogOpeners::ShowFolderSelection(QWidget* AOwner, const QString& ATitle, const TFolderChosenProc& AOnClose)
{
    // The lambda copies AOnClose, so the caller's function may go out of scope before the
    // selection closes. An empty callback is skipped, and the selected object is cast to TFolder
    // without a check, relying on the folder selection delivering folders.
    TfrmDialogSelectBase::Show<TfrmDialogSelectFolders>(
        FServices, AOwner, ATitle, [AOnClose](int AModalResult, const TBoldObject& ASelected) {
            if (AOnClose)
                AOnClose(AModalResult, static_cast<const TFolder&>(ASelected));
        });
}

void TDialogOpeners::ShowCategorySelection(QWidget* AOwner, const QString& ATitle, const TCategoryChosenProc& AOnClose)
{
    // Same adaptation as the folder selection, casting the selected object to TCategory.
    TfrmDialogSelectBase::Show<TfrmDialogSelectCategories>(
        FServices, AOwner, ATitle, [AOnClose](int AModalResult, const TBoldObject& ASelected) {
            if (AOnClose)
                AOnClose(AModalResult, static_cast<const TCategory&>(ASelected));
        });
}

void TDialogOpeners::ShowSettingsDialog(QWidget* AOwner)
{
    TfrmDialogBase::Show<TfrmDialogSettings>(FServices, AOwner, QStringLiteral("Einstellungen"));
}

void TDialogOpeners::ShowServerSettings(QWidget* AOwner)
{
    // Opens the dialog on its default tab, then switches the returned dialog to the Server tab.
    TfrmDialogBase::Show<TfrmDialogSettings>(FServices, AOwner, QStringLiteral("Einstellungen"))->ShowServerPage();
}

// Calls the global CloseAllDialogs; the :: qualifier keeps the call from resolving to this member
// and recursing.
void TDialogOpeners::CloseAllDialogs()
{
    ::CloseAllDialogs();
}
