#pragma once

#include <QString>
#include <QStringList>

class IAddressBook;
class TMemTable;

inline constexpr auto cAddressBookGroupPrefix = "Tav_";
inline constexpr auto cAddressBookAllContactsGroup = "Tav_Alle_Kontakte";

/// Whether the platform offers an address book: on this desktop always, the vCard folder of the program.
[[nodiscard]] bool IsAddressBookSupported();

/// Removes every contact that is a member of a group whose name begins with APrefix (case-sensitive), then
/// those groups. Returns the number of contacts removed. An empty prefix raises "Keine Gruppenprefix angegeben".
int ClearSyncedContacts(IAddressBook& ABook, const QString& APrefix);

/// Creates one contact per run of rows with the same BoldSync_ID (in the table's visible order), each in
/// "Tav_Alle_Kontakte" and in "Tav_" + the name of each of its categories. Every row's Typ is checked before
/// anything is written: a value other than "0" or "1" raises "ContactType-Wert unbekannt: <value>" and
/// leaves the book as it was. Returns the number of contacts created.
int SyncContactsToAddressBook(IAddressBook& ABook, const TMemTable& ATable);

/// The sync as the sync button and the automatic sync run it: reads the book again, checks every row's Typ,
/// removes the synced contacts, then copies the rows, those of one BoldSync_ID together, whatever order the
/// table shows. Afterwards, also after a failure, the table has its order again; its views do not see the
/// order in between. Returns the number of contacts created. A bad Typ changes nothing.
int SyncAddressBookFromList(IAddressBook& ABook, TMemTable& ATable);
/// Reads the book again and removes the synced contacts (groups "Tav_..."); returns their number.
int ClearAddressBook(IAddressBook& ABook);

/// Splits at ADelimiter except inside AQuote quotes, which are removed (a doubled quote inside quotes stands for
/// one); entries that begin or end with a blank are trimmed, empty ones dropped when ADropEmpty. Returns the
/// number of entries.
int SplitDelimitedText(const QString& AText, QStringList& AList, QChar ADelimiter, bool ADropEmpty, QChar AQuote);
