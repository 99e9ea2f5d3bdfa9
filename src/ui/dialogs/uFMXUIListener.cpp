/*
 * Routes the free opener functions to show procedures installed at runtime, so code that opens
 * dialogs needs no dialog classes. Three file-level std::function slots hold the procedures; the
 * Set functions replace them, and each opener asserts its slot is filled before calling it. The
 * object openers differ only in the kind and the name they pass to a shared helper. The
 * e-mail/telephone opener validates the type, then wraps the selection's result in a callback that
 * starts a mail or a call.
 */
#include "uFMXUIListener.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"

namespace {
// Empty until the matching setter runs; an empty std::function converts to false, which the
// openers' assertions test.
TEditDialogShowProc gEditDialogShow;
TWarningShowProc gWarningShow;
TEmailTelephoneSelectionShowProc gEmailTelephoneSelectionShow;

// AOpener is the public function's own name, passed as a literal, so the assertion reports which
// opener ran without a procedure.
void OpenEditDialog(const char* AOpener, TEditDialogKind AKind, QWidget* AOwner, int32_t ABoldId,
                    const QList<int32_t>& ABoldIdList, const TCloseDialogProc& ACallback)
{
    QuenorAssert(static_cast<bool>(gEditDialogShow), AOpener, "no dialog window installed");
    gEditDialogShow(AKind, AOwner, ABoldId, ABoldIdList, ACallback);
}

bool IsTelephoneType(TEmailTelephoneType AType)
{
    // Odd underlying values count as telephone and even ones as e-mail: a value of 3 gives true, 2
    // gives false.
    return (static_cast<int>(AType) % 2) == 1;
}
} // namespace

void OpenAddressDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                       const TCloseDialogProc& ACallback)
{
    OpenEditDialog("OpenAddressDialog", TEditDialogKind::Address, AOwner, ABoldId, ABoldIdList, ACallback);
}

void OpenBriefcaseDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                         const TCloseDialogProc& ACallback)
{
    OpenEditDialog("OpenBriefcaseDialog", TEditDialogKind::Briefcase, AOwner, ABoldId, ABoldIdList, ACallback);
}

void OpenCompanyDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                       const TCloseDialogProc& ACallback)
{
    OpenEditDialog("OpenCompanyDialog", TEditDialogKind::Company, AOwner, ABoldId, ABoldIdList, ACallback);
}

void OpenDocumentDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                        const TCloseDialogProc& ACallback)
{
    OpenEditDialog("OpenDocumentDialog", TEditDialogKind::Document, AOwner, ABoldId, ABoldIdList, ACallback);
}

void OpenFollowupDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                        const TCloseDialogProc& ACallback)
{
    OpenEditDialog("OpenFollowupDialog", TEditDialogKind::Followup, AOwner, ABoldId, ABoldIdList, ACallback);
}

void OpenPersonDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                      const TCloseDialogProc& ACallback)
{
    OpenEditDialog("OpenPersonDialog", TEditDialogKind::Person, AOwner, ABoldId, ABoldIdList, ACallback);
}

void OpenWorkflowDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                        const TCloseDialogProc& ACallback)
{
    OpenEditDialog("OpenWorkflowDialog", TEditDialogKind::Workflow, AOwner, ABoldId, ABoldIdList, ACallback);
}

void ShowWarning(const QString& AMessage)
{
    QuenorAssert(static_cast<bool>(gWarningShow), "ShowWarning", "no message box installed");
    gWarningShow(AMessage);
}

void OpenEmailTelephoneSelection(QWidget* AOwner, const QString& ATitle, TEmailTelephoneType AType, int32_t ABoldId)
{
    const int type = static_cast<int>(AType);
    // The range check comes before the installed check, so an invalid type raises ERangeError even
    // when no selection dialog is installed.
    if (type < 0 || type > static_cast<int>(TEmailTelephoneType::LocalContactTelephone))
        throw ERangeError(QStringLiteral("Ungültiger TEmailTelephoneType"));
    QuenorAssert(static_cast<bool>(gEmailTelephoneSelectionShow), "OpenEmailTelephoneSelection",
                 "no selection dialog installed");
    // Decided once before showing and captured by value, so the callback needs only this flag, not
    // the type.
    const bool telephone = IsTelephoneType(AType);
    gEmailTelephoneSelectionShow(AOwner, ATitle, AType, ABoldId,
                                 [telephone](int AModalResult, const TEmailTelephone& AEntry) {
                                     // An entry without a value starts nothing.
                                     if (AModalResult != 1 || AEntry.EmailTelefon().trimmed().isEmpty())
                                         return;
                                     if (telephone)
                                         OpenTel(AEntry.EmailTelefon());
                                     else
                                         OpenMailTo(AEntry.EmailTelefon(), QStringLiteral("E-Mail"), QString());
                                 });
}

void SetEditDialogShowProc(TEditDialogShowProc AProc)
{
    // Replaces any earlier procedure; passing an empty function makes the edit openers assert
    // again.
    gEditDialogShow = std::move(AProc);
}

void SetWarningShowProc(TWarningShowProc AProc)
{
    gWarningShow = std::move(AProc);
}

void SetEmailTelephoneSelectionShowProc(TEmailTelephoneSelectionShowProc AProc)
{
    gEmailTelephoneSelectionShow = std::move(AProc);
}
