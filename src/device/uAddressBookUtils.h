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

/// Splits at ADelimiter except inside AQuote quotes, which are removed (a doubled quote inside quotes stands for
/// one); entries that begin or end with a blank are trimmed, empty ones dropped when ADropEmpty. Returns the
/// number of entries.
int SplitDelimitedText(const QString& AText, QStringList& AList, QChar ADelimiter, bool ADropEmpty, QChar AQuote);
