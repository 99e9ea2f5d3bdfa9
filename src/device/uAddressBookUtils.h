#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class IAddressBook;
class TMemTable;

inline constexpr auto cAddressBookGroupPrefix = "Tav_";
inline constexpr auto cAddressBookAllContactsGroup = "Tav_Alle_Kontakte";
/// The most contacts and groups (with "Tav_Alle_Kontakte") one sync makes; the rest is left out and logged.
inline constexpr int cMaxSyncContacts = 10000;
inline constexpr int cMaxSyncGroups = 1000;

/// Whether the platform offers an address book: on this desktop always, the vCard folder of the program.
[[nodiscard]] bool IsAddressBookSupported();

/// Removes every contact that is a member of a group whose name begins with APrefix (case-sensitive), then
/// those groups, from the book's changes to come (IAddressBook::Flush saves them). Returns the number of
/// contacts removed. An empty prefix raises "Keine Gruppenprefix angegeben".
int ClearSyncedContacts(IAddressBook& ABook, const QString& APrefix);

/// Creates one contact per BoldSync_ID, from all rows with that value in the order the server sent them
/// (names from the first), each in "Tav_Alle_Kontakte" and in "Tav_" + the name of each of its categories,
/// and saves the book; contacts and groups beyond cMaxSyncContacts and cMaxSyncGroups are left out, which
/// the log notes. Everything is read and checked before the book changes: a missing column raises
/// "Feld '<name>' nicht gefunden", a binary one "Feld '<name>' enthält keinen Text", a Typ other than "0"
/// or "1" "ContactType-Wert unbekannt: <value>", an empty BoldSync_ID "Kontakt ohne BoldSync_ID in Zeile
/// <n>"; the book stays as it was then. An answer without rows needs no columns. Returns the number of contacts.
int SyncContactsToAddressBook(IAddressBook& ABook, const TMemTable& ATable);

/// The sync as the sync button and the automatic sync run it: reads the book again, replaces the synced
/// contacts with those of the rows and saves what differs. The table is only read; any error leaves the
/// book as it was. Returns the number of contacts. Runs after any sync or clear of another thread.
int SyncAddressBookFromList(IAddressBook& ABook, const TMemTable& ATable);
/// Reads the book again and removes the synced contacts (groups "Tav_..."); returns their number. Runs
/// after any sync of another thread.
int ClearAddressBook(IAddressBook& ABook);

/// Changes whenever ClearAddressBook has removed the synced contacts.
[[nodiscard]] uint64_t AddressBookClearCount();
/// SyncAddressBookFromList for a sync decided when AddressBookClearCount() was AClearCount: once the user
/// has removed the synced contacts since, it must not bring them back, so it changes nothing and returns -1.
int SyncAddressBookFromListUnlessCleared(IAddressBook& ABook, const TMemTable& ATable, uint64_t AClearCount);

/// Splits at ADelimiter except inside AQuote quotes, which are removed (a doubled quote inside quotes stands for
/// one); entries that begin or end with a blank are trimmed, empty ones dropped when ADropEmpty. Returns the
/// number of entries.
int SplitDelimitedText(const QString& AText, QStringList& AList, QChar ADelimiter, bool ADropEmpty, QChar AQuote);
