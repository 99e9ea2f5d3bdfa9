/*
 * Stores each list frame's sort order in a meta field of the data database, under the prefix plus
 * the frame name. Reads give an empty string and writes do nothing while that database is
 * disconnected.
 */
#include "uSortOrderStore.h"

#include "secure/dDatabase.h"

namespace {
const QString cSortOrderPrefix = QStringLiteral("SORTORDER");
} // namespace

QString TDataDBSortOrderStore::SortOrder(const QString& AFrameName)
{
    if (!FDatabase || !FDatabase->DataDB().Connected())
        return {};
    // For example, a frame named "Contacts" is read from the key "SORTORDERContacts".
    return FDatabase->DataDB().GetMetaFieldValue(cSortOrderPrefix + AFrameName);
}

void TDataDBSortOrderStore::SetSortOrder(const QString& AFrameName, const QString& AValue)
{
    if (!FDatabase || !FDatabase->DataDB().Connected())
        return;
    FDatabase->DataDB().SetMetaFieldValue(cSortOrderPrefix + AFrameName, AValue);
}
