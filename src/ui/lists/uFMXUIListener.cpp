/*
 * Implements the dialog-opening calls of IUIListener. Each Open…Dialog method forwards to
 * ShowEditDialog with its own dialog kind. OpenEmailTelephoneSelection checks the entry type and
 * shows the selection. Once an entry is confirmed, it hands the entry's value to the desktop
 * opener as a telephone call or a mail. The opener also receives a callback that shows warnings
 * through ShowWarning.
 */
#include "uFMXUIListener.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "device/uDesktopOpener.h"

namespace {
// The odd enum values are the telephone kinds: PersonTelephone is 1, CompanyTelephone 3 and
// LocalContactTelephone 5.
bool IsTelephoneType(TEmailTelephoneType AType)
{
    return (static_cast<int>(AType) % 2) == 1;
}
} // namespace

// This method and the six that follow differ only in the TEditDialogKind they pass. The owner, id,
// id list and callback are passed through unchanged.
void IUIListener::OpenAddressDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                                    const TCloseDialogProc& ACallback)
{
    ShowEditDialog(TEditDialogKind::Address, AOwner, ABoldId, ABoldIdList, ACallback);
}

void IUIListener::OpenBriefcaseDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                                      const TCloseDialogProc& ACallback)
{
    ShowEditDialog(TEditDialogKind::Briefcase, AOwner, ABoldId, ABoldIdList, ACallback);
}

void IUIListener::OpenCompanyDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                                    const TCloseDialogProc& ACallback)
{
    ShowEditDialog(TEditDialogKind::Company, AOwner, ABoldId, ABoldIdList, ACallback);
}

void IUIListener::OpenDocumentDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                                     const TCloseDialogProc& ACallback)
{
    ShowEditDialog(TEditDialogKind::Document, AOwner, ABoldId, ABoldIdList, ACallback);
}

void IUIListener::OpenFollowupDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                                     const TCloseDialogProc& ACallback)
{
    ShowEditDialog(TEditDialogKind::Followup, AOwner, ABoldId, ABoldIdList, ACallback);
}

void IUIListener::OpenPersonDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                                   const TCloseDialogProc& ACallback)
{
    ShowEditDialog(TEditDialogKind::Person, AOwner, ABoldId, ABoldIdList, ACallback);
}

void IUIListener::OpenWorkflowDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                                     const TCloseDialogProc& ACallback)
{
    ShowEditDialog(TEditDialogKind::Workflow, AOwner, ABoldId, ABoldIdList, ACallback);
}

void IUIListener::OpenEmailTelephoneSelection(IDesktopOpener& ADesktop, QWidget* AOwner, const QString& ATitle,
                                              TEmailTelephoneType AType, int32_t ABoldId)
{
    const int type = static_cast<int>(AType);
    // An integer cast to the enum can fall outside it. Anything below 0 or above
    // LocalContactTelephone raises ERangeError before any dialog opens.
    if (type < 0 || type > static_cast<int>(TEmailTelephoneType::LocalContactTelephone))
        throw ERangeError(QStringLiteral("Ungültiger TEmailTelephoneType"));
    // Computed before the dialog opens, so the callback captures only the flag.
    const bool telephone = IsTelephoneType(AType);
    // ADesktop is captured by reference, so it must still exist when the selection closes and the
    // callback runs.
    ShowEmailTelephoneSelection(
        AOwner, ATitle, AType, ABoldId, [this, &ADesktop, telephone](int AModalResult, const TEmailTelephone& AEntry) {
            // An entry without a value starts nothing.
            if (AModalResult != 1 || AEntry.EmailTelefon().trimmed().isEmpty())
                return;
            auto warn = [this](const QString& AMessage) { ShowWarning(AMessage); };
            if (telephone)
                ADesktop.OpenTel(AEntry.EmailTelefon(), nullptr, warn);
            else
                ADesktop.OpenMailTo(AEntry.EmailTelefon(), QStringLiteral("E-Mail"), QString(), nullptr, warn);
        });
}
