/*
 * Keeps the windows' remembered state in the databases. The last tab goes to the meta database and
 * the remembered navigation entries to the data database. Sort orders, window states and consent
 * are handed on to three smaller stores built on the same database pointer. Each method checks
 * that its database is connected; otherwise it reads empty or writes nothing.
 */
#include "uUiStateStore.h"

#include "secure/dDatabase.h"

namespace {
const QString cLastTabTag = QStringLiteral("LASTTAB");
// The group and the index fill the two placeholders in turn: group 2, index 0 gives
// "SUBMENUITEM_2_0".
const QString cRememberedEntryTag = QStringLiteral("SUBMENUITEM_%1_%2");
} // namespace

TDbUiStateStore::TDbUiStateStore(TdmDatabase* ADatabase)
    : FDatabase(ADatabase)
    , FSortOrders(ADatabase)
    , FWindowStates(ADatabase)
    , FConsent(ADatabase)
{}

QString TDbUiStateStore::LastTab()
{
    // Only the meta database's connection counts here, so the tab can be read while the data
    // database is closed.
    if (!FDatabase || !FDatabase->MetaDB().Connected())
        return {};
    return FDatabase->MetaDB().GetMetaFieldValue(cLastTabTag);
}

void TDbUiStateStore::SetLastTab(const QString& AName)
{
    if (FDatabase && FDatabase->MetaDB().Connected())
        FDatabase->MetaDB().SetMetaFieldValue(cLastTabTag, AName);
}

QStringList TDbUiStateStore::RememberedEntries(int AGroup, int AMaximum)
{
    QStringList entries;
    if (!FDatabase || !FDatabase->DataDB().Connected())
        return entries;
    // The entries stand without gaps; the first empty one ends the group.
    for (int i = 0; i < AMaximum; ++i) {
        const QString value = FDatabase->DataDB().GetMetaFieldValue(cRememberedEntryTag.arg(AGroup).arg(i));
        if (value.isEmpty())
            break;
        entries << value;
    }
    return entries;
}

void TDbUiStateStore::SetRememberedEntries(int AGroup, const QStringList& AEntries)
{
    if (!FDatabase || !FDatabase->DataDB().Connected())
        return;
    // Example: if three stored entries are replaced by two, slots 0 and 1 are overwritten and slot
    // 2 is cleared below, so the next read stops after two.
    for (int i = 0; i < AEntries.size(); ++i)
        FDatabase->DataDB().SetMetaFieldValue(cRememberedEntryTag.arg(AGroup).arg(i), AEntries[i]);
    // A group that lost an entry ends at the gap; what stood behind it is not read again.
    const QString next = cRememberedEntryTag.arg(AGroup).arg(AEntries.size());
    // Reading first skips the write when the slot behind the list is already empty.
    if (!FDatabase->DataDB().GetMetaFieldValue(next).isEmpty())
        FDatabase->DataDB().SetMetaFieldValue(next, QString());
}

QString TDbUiStateStore::SortOrder(const QString& AFrameName)
{
    return FSortOrders.SortOrder(AFrameName);
}

void TDbUiStateStore::SetSortOrder(const QString& AFrameName, const QString& AValue)
{
    FSortOrders.SetSortOrder(AFrameName, AValue);
}

QByteArray TDbUiStateStore::WindowState(const QString& AName)
{
    return FWindowStates.WindowState(AName);
}

void TDbUiStateStore::SetWindowState(const QString& AName, const QByteArray& AValue)
{
    FWindowStates.SetWindowState(AName, AValue);
}

bool TDbUiStateStore::AutoSyncAllowed()
{
    return FConsent.AutoSyncAllowed();
}

void TDbUiStateStore::SetAutoSyncAllowed(bool AAllowed)
{
    FConsent.SetAutoSyncAllowed(AAllowed);
}
