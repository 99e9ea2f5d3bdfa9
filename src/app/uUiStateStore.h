#pragma once

#include "uAddressBookConsentStore.h"
#include "uSortOrderStore.h"
#include "uWindowStateStore.h"

#include <QString>
#include <QStringList>

class TdmDatabase;

/// Everything the windows remember between runs: the tab shown last, the remembered entries of the navigation
/// panes, the lists' sort orders, the windows' geometry and whether the user has let the automatic address book
/// sync run. The windows are handed it and know nothing of the databases.
class IUiStateStore : public ISortOrderStore, public IWindowStateStore, public IAddressBookConsentStore
{
public:
    /// The component name of the tab shown last; empty when none is stored or the store cannot be read now.
    [[nodiscard]] virtual QString LastTab() = 0;
    /// Stores the tab; does nothing when the store cannot be written now.
    virtual void SetLastTab(const QString& AName) = 0;
    /// The stored entries of the navigation group, top first, at most AMaximum; empty while the store cannot be
    /// read.
    [[nodiscard]] virtual QStringList RememberedEntries(int AGroup, int AMaximum) = 0;
    /// Stores the entries of the group, top first, in place of all it held (fewer entries drop the rest); does
    /// nothing when the store cannot be written now.
    virtual void SetRememberedEntries(int AGroup, const QStringList& AEntries) = 0;
};

/// The windows' state in the databases: the last tab in the meta database's `meta` table ("LASTTAB"), the rest
/// in the encrypted data database's ("SUBMENUITEM_group_index", and the sort orders, window states and consent of
/// their stores), while it is open. A failed read or write raises.
class TDbUiStateStore final : public IUiStateStore
{
public:
    explicit TDbUiStateStore(TdmDatabase* ADatabase);

    [[nodiscard]] QString LastTab() override;
    void SetLastTab(const QString& AName) override;
    [[nodiscard]] QStringList RememberedEntries(int AGroup, int AMaximum) override;
    void SetRememberedEntries(int AGroup, const QStringList& AEntries) override;
    [[nodiscard]] QString SortOrder(const QString& AFrameName) override;
    void SetSortOrder(const QString& AFrameName, const QString& AValue) override;
    [[nodiscard]] QByteArray WindowState(const QString& AName) override;
    void SetWindowState(const QString& AName, const QByteArray& AValue) override;
    [[nodiscard]] bool AutoSyncAllowed() override;
    void SetAutoSyncAllowed(bool AAllowed) override;

private:
    TdmDatabase* FDatabase;
    TDataDBSortOrderStore FSortOrders;
    TDataDBWindowStateStore FWindowStates;
    TDataDBAddressBookConsentStore FConsent;
};
