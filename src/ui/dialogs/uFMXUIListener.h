#pragma once

#include "ui/navigation/uBoldObjects.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

/// Called when an object dialog closes, with its modal result.
using TCloseDialogProc = std::function<void(int AModalResult)>;
/// Called when the e-mail/telephone selection closes, with its modal result and the chosen entry.
using TCloseEmailTelephoneSelectionDialogProc = std::function<void(int AModalResult, const TEmailTelephone& AEntry)>;

/// The object dialogs the openers show.
enum class TEditDialogKind
{
    Address,
    Briefcase,
    Company,
    Document,
    Followup,
    Person,
    Workflow,
};

// Dialog openers. The list frames call them with no owner and no callback, passing the Bold_ID of the
// clicked row and the Bold_IDs of the list, so that the dialog can step through them.
void OpenAddressDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                       const TCloseDialogProc& ACallback = {});
void OpenBriefcaseDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                         const TCloseDialogProc& ACallback = {});
void OpenCompanyDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                       const TCloseDialogProc& ACallback = {});
void OpenDocumentDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                        const TCloseDialogProc& ACallback = {});
void OpenFollowupDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                        const TCloseDialogProc& ACallback = {});
void OpenPersonDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                      const TCloseDialogProc& ACallback = {});
void OpenWorkflowDialog(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                        const TCloseDialogProc& ACallback = {});
/// A warning box with the message.
void ShowWarning(const QString& AMessage);
/// Lets the user choose one e-mail address or telephone number of the object, then starts the mail program
/// (subject "E-Mail", empty body) or the call on modal result 1. A type outside the enumeration raises
/// ERangeError "Ungültiger TEmailTelephoneType" before anything is shown.
void OpenEmailTelephoneSelection(QWidget* AOwner, const QString& ATitle, TEmailTelephoneType AType, int32_t ABoldId);

// The dialog windows are built on top of these openers: the dialog framework installs how each dialog is
// shown. Until a show procedure is installed an opener raises EAssertionFailed naming itself, because
// opening a dialog that the program does not have is a programming error.
using TEditDialogShowProc = std::function<void(TEditDialogKind AKind, QWidget* AOwner, int32_t ABoldId,
                                               const QList<int32_t>& ABoldIdList, const TCloseDialogProc& ACallback)>;
using TWarningShowProc = std::function<void(const QString& AMessage)>;
using TEmailTelephoneSelectionShowProc =
    std::function<void(QWidget* AOwner, const QString& ATitle, TEmailTelephoneType AType, int32_t ABoldId,
                       const TCloseEmailTelephoneSelectionDialogProc& ACallback)>;

void SetEditDialogShowProc(TEditDialogShowProc AProc);
void SetWarningShowProc(TWarningShowProc AProc);
void SetEmailTelephoneSelectionShowProc(TEmailTelephoneSelectionShowProc AProc);
