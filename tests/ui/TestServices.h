#pragma once

#include "app/dMain.h"
#include "app/uUiStateStore.h"
#include "device/uDesktopOpener.h"
#include "ui/lists/uFMXUIListener.h"
#include "ui/lists/uWindowServices.h"
#include "widgets/dStyle.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

/// The windows' state kept in memory, for windows tested without databases.
class TMemoryUiStateStore final : public IUiStateStore
{
public:
    QString SortOrder(const QString& AFrameName) override
    {
        return FValues.value(QStringLiteral("sort:") + AFrameName);
    }
    void SetSortOrder(const QString& AFrameName, const QString& AValue) override
    {
        FValues.insert(QStringLiteral("sort:") + AFrameName, AValue);
    }
    QByteArray WindowState(const QString& AName) override
    {
        return FValues.value(QStringLiteral("window:") + AName).toUtf8();
    }
    void SetWindowState(const QString& AName, const QByteArray& AValue) override
    {
        FValues.insert(QStringLiteral("window:") + AName, QString::fromUtf8(AValue));
    }
    bool AutoSyncAllowed() override { return FAutoSync; }
    void SetAutoSyncAllowed(bool AAllowed) override { FAutoSync = AAllowed; }
    QString LastTab() override { return FValues.value(QStringLiteral("lasttab")); }
    void SetLastTab(const QString& AName) override { FValues.insert(QStringLiteral("lasttab"), AName); }
    QStringList RememberedEntries(int AGroup, int AMaximum) override { return FEntries.value(AGroup).mid(0, AMaximum); }
    void SetRememberedEntries(int AGroup, const QStringList& AEntries) override { FEntries.insert(AGroup, AEntries); }

private:
    QHash<QString, QString> FValues;
    QHash<int, QStringList> FEntries;
    bool FAutoSync = false;
};

/// One opening the windows asked for.
struct TOpening
{
    TEditDialogKind Kind;
    int32_t BoldId = 0;
    QList<int32_t> BoldIdList;
};

/// Openers that open nothing and note what was asked for.
class TRecordingOpeners final : public IUIListener
{
public:
    void ShowEditDialog(TEditDialogKind AKind, QWidget*, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                        const TCloseDialogProc&) override
    {
        Openings.append({AKind, ABoldId, ABoldIdList});
    }
    void ShowEmailTelephoneSelection(QWidget*, const QString& ATitle, TEmailTelephoneType AType, int32_t ABoldId,
                                     const TCloseEmailTelephoneSelectionDialogProc& ACallback) override
    {
        Selections.append({ATitle, AType, ABoldId});
        LastSelectionCallback = ACallback;
    }
    void ShowWarning(const QString& AMessage) override { Warnings.append(AMessage); }
    void ShowFolderSelection(QWidget*, const QString& ATitle, const TFolderChosenProc& AOnClose) override
    {
        ++FolderSelections;
        if (FolderChoice)
            FolderChoice(ATitle, AOnClose);
    }
    void ShowCategorySelection(QWidget*, const QString& ATitle, const TCategoryChosenProc& AOnClose) override
    {
        ++CategorySelections;
        if (CategoryChoice)
            CategoryChoice(ATitle, AOnClose);
    }
    void ShowSettingsDialog(QWidget* AOwner) override
    {
        Windows << QStringLiteral("settings:") + (AOwner ? AOwner->objectName() : QString());
    }
    void ShowServerSettings(QWidget* AOwner) override
    {
        Windows << QStringLiteral("serversettings:") + (AOwner ? AOwner->objectName() : QString());
    }
    void CloseAllDialogs() override { ++DialogsClosed; }
    void LockApp() override { Windows << QStringLiteral("lock"); }
    void ChangePassword() override { Windows << QStringLiteral("password"); }

    struct TSelection
    {
        QString Title;
        TEmailTelephoneType Type;
        int32_t BoldId;
    };
    /// What the user chooses in the folder and category selections, when a test says so.
    std::function<void(const QString& ATitle, const TFolderChosenProc& AOnClose)> FolderChoice;
    std::function<void(const QString& ATitle, const TCategoryChosenProc& AOnClose)> CategoryChoice;

    QList<TOpening> Openings;
    QList<TSelection> Selections;
    TCloseEmailTelephoneSelectionDialogProc LastSelectionCallback;
    QStringList Warnings;
    int FolderSelections = 0;
    int CategorySelections = 0;
    /// The settings ("settings:<owner>"), lock ("lock") and password ("password") windows asked for, in order.
    QStringList Windows;
    int DialogsClosed = 0;
};

/// Notes the URLs it is asked to open and opens none; a test may have it fail with a message.
class TRecordingDesktop final : public IDesktopOpener
{
public:
    void OpenUrl(const QUrl& AUrl, const QObject*, TFailedProc AOnFailed) override
    {
        Opened << AUrl;
        if (!Failure.isEmpty() && AOnFailed)
            AOnFailed(Failure);
    }

    QList<QUrl> Opened;
    /// When set, every opening fails with this message.
    QString Failure;
};

/// What a list frame is built with, without windows behind it: a dispatcher without a server, the windows'
/// state in memory (or in the store handed in) and openers that only note what was asked for.
class TTestWindowServices
{
public:
    explicit TTestWindowServices(IUiStateStore* AUiState = nullptr)
        : Services{Dispatcher, AUiState ? *AUiState : MemoryUiState, Style, Openers, Desktop}
    {}

    TdmMain Dispatcher{nullptr};
    TMemoryUiStateStore MemoryUiState;
    TdmStyle Style;
    TRecordingOpeners Openers;
    TRecordingDesktop Desktop;
    TWindowServices Services;
};
