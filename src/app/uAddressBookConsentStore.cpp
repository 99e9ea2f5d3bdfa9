/*
 * Stores the address book sync consent as a Boolean meta field of the data database. A closed or
 * unreadable database counts as no consent, and writes are skipped while it is closed.
 */
#include "uAddressBookConsentStore.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "secure/dDatabase.h"

namespace {
const QString cAutoSyncTag = QStringLiteral("ADDRESSBOOKAUTOSYNC");
} // namespace

bool TDataDBAddressBookConsentStore::AutoSyncAllowed()
{
    if (!FDatabase || !FDatabase->DataDB().Connected())
        return false;
    try {
        // A field that was never written reads as false, so a new data database starts without
        // consent.
        return FDatabase->DataDB().GetMetaFieldValueAsBool(cAutoSyncTag, false);
    } catch (const Exception& e) {
        // Unreadable is no consent: the sync waits for the user's next copy.
        Log(QStringLiteral("TDataDBAddressBookConsentStore.AutoSyncAllowed: ") + e.Message());
        return false;
    }
}

void TDataDBAddressBookConsentStore::SetAutoSyncAllowed(bool AAllowed)
{
    if (!FDatabase || !FDatabase->DataDB().Connected())
        return;
    // Write errors are not caught here and reach the caller.
    FDatabase->DataDB().SetMetaFieldValue(cAutoSyncTag, AAllowed);
}
