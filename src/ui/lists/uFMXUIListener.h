#pragma once

#include "uBoldObjects.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class IDesktopOpener;
class QWidget;

/// Called when an object dialog closes, with its modal result.
using TCloseDialogProc = std::function<void(int AModalResult)>;
/// Called when the e-mail/telephone selection closes, with its modal result and the chosen entry.
using TCloseEmailTelephoneSelectionDialogProc = std::function<void(int AModalResult, const TEmailTelephone& AEntry)>;
/// Called when the folder selection closes, with its modal result and the chosen folder.
using TFolderChosenProc = std::function<void(int AModalResult, const TFolder& AFolder)>;
/// Called when the category selection closes, with its modal result and the chosen category.
using TCategoryChosenProc = std::function<void(int AModalResult, const TCategory& ACategory)>;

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

/// Every window that the lists, views and dialogs open without knowing it: the object dialogs, the
/// selections, the settings dialog, the lock and password windows. The composition root implements it over
/// the real windows; a test may hand in its own. The lists call the openers with no owner and no callback,
/// passing the Bold_ID of the clicked row and the Bold_IDs of the list, so that the dialog can step through them.
class IUIListener
{
public:
    virtual ~IUIListener() = default;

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
    /// Lets the user choose one e-mail address or telephone number of the object, then starts the mail
    /// program (subject "E-Mail", empty body) or the call on modal result 1 through ADesktop; when the desktop
    /// has no program for it, a warning says so. A type outside the enumeration raises ERangeError
    /// "Ungültiger TEmailTelephoneType" before anything is shown.
    void OpenEmailTelephoneSelection(IDesktopOpener& ADesktop, QWidget* AOwner, const QString& ATitle,
                                     TEmailTelephoneType AType, int32_t ABoldId);

    /// Shows the object dialog of the kind.
    virtual void ShowEditDialog(TEditDialogKind AKind, QWidget* AOwner, int32_t ABoldId,
                                const QList<int32_t>& ABoldIdList, const TCloseDialogProc& ACallback) = 0;
    virtual void ShowEmailTelephoneSelection(QWidget* AOwner, const QString& ATitle, TEmailTelephoneType AType,
                                             int32_t ABoldId,
                                             const TCloseEmailTelephoneSelectionDialogProc& ACallback) = 0;
    /// A warning box with the message.
    virtual void ShowWarning(const QString& AMessage) = 0;
    /// The folder and category selections of the filing-plan and contact views.
    virtual void ShowFolderSelection(QWidget* AOwner, const QString& ATitle, const TFolderChosenProc& AOnClose) = 0;
    virtual void ShowCategorySelection(QWidget* AOwner, const QString& ATitle, const TCategoryChosenProc& AOnClose) = 0;
    /// The settings dialog, owned by the given window.
    virtual void ShowSettingsDialog(QWidget* AOwner) = 0;
    /// The settings dialog on its "Server" tab, where the connection is set up.
    virtual void ShowServerSettings(QWidget* AOwner) = 0;
    /// Closes every object and selection dialog (before a reset, and when the program ends).
    virtual void CloseAllDialogs() = 0;
    /// Opens the lock window.
    virtual void LockApp() = 0;
    /// Opens the password window in its change mode.
    virtual void ChangePassword() = 0;
};
