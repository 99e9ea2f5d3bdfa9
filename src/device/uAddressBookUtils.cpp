/*
 * Turns the server's sync list table into contacts and groups of an IAddressBook, and removes them
 * again. PlanContacts reads and checks every row in the server's order and merges rows of one
 * BoldSync_ID into one contact before anything is written. SaveContacts then saves each contact
 * with its groups, reusing groups by name, and flushes once. The public sync and clear functions
 * share one process-wide mutex, so the GUI thread and a pool job never work on the folder at once.
 * A counter raised by ClearAddressBook lets a sync decided before a clear give up with -1.
 */
#include "uAddressBookUtils.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "net/uMemTable.h"
#include "uAddressBook.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <vector>

namespace {
// The only accepted Typ texts: any other value makes PlanContacts throw before anything is
// written.
constexpr auto cPerson = "0";
constexpr auto cCompany = "1";

int TextColumn(const TMemTable& ATable, const QString& AName)
{
    const int column = ATable.ColumnIndex(AName);
    // Bytes would end up on a card as text nobody can read.
    if (IsBinaryFieldType(ATable.Column(column).DataType))
        throw Exception(QStringLiteral("Feld '%1' enthält keinen Text").arg(AName));
    return column;
}

/// The columns the sync reads, looked up and checked once.
struct TSyncColumns
{
    // Every column is looked up and checked when this is built, so a column of bytes fails the
    // whole sync before any row is read.
    explicit TSyncColumns(const TMemTable& ATable)
        : BoldSyncId(TextColumn(ATable, QStringLiteral("BoldSync_ID")))
        , Typ(TextColumn(ATable, QStringLiteral("Typ")))
        , Category(TextColumn(ATable, QStringLiteral("Category")))
        , FirstName(TextColumn(ATable, QStringLiteral("FirstName")))
        , LastName(TextColumn(ATable, QStringLiteral("LastName")))
        , APFunction(TextColumn(ATable, QStringLiteral("APFunction")))
        , OKName1(TextColumn(ATable, QStringLiteral("OKName1")))
        , OKName2(TextColumn(ATable, QStringLiteral("OKName2")))
        , AdrStreet(TextColumn(ATable, QStringLiteral("AdrStreet")))
        , AdrZip(TextColumn(ATable, QStringLiteral("AdrZip")))
        , AdrCity(TextColumn(ATable, QStringLiteral("AdrCity")))
        , AdrCountry(TextColumn(ATable, QStringLiteral("AdrCountry")))
        , Phones{TextColumn(ATable, QStringLiteral("AdrPhone1")), TextColumn(ATable, QStringLiteral("AdrPhone2"))}
        , Faxes{TextColumn(ATable, QStringLiteral("AdrFax1")), TextColumn(ATable, QStringLiteral("AdrFax2"))}
        , Mobiles{TextColumn(ATable, QStringLiteral("AdrMobile1")), TextColumn(ATable, QStringLiteral("AdrMobile2"))}
        , Emails{TextColumn(ATable, QStringLiteral("AdrEMail1")), TextColumn(ATable, QStringLiteral("AdrEMail2"))}
    {}

    int BoldSyncId, Typ, Category, FirstName, LastName, APFunction, OKName1, OKName2;
    int AdrStreet, AdrZip, AdrCity, AdrCountry;
    // Each pair is read first column first, so a filled first column comes before the second on
    // the card.
    int Phones[2], Faxes[2], Mobiles[2], Emails[2];
};

/// A contact as the sync will save it, with the category entries of its first row.
struct TPlannedContact
{
    TAddressBookContact Contact;
    QStringList Categories;
};

// The text after the first '=' follows the prefix: "Abt=Vertrieb" gives prefix + "Vertrieb",
// "a=b=c" gives prefix + "b=c", and an entry without '=' gives the bare prefix.
QString CategoryGroupName(const QString& AEntry)
{
    const qsizetype eq = AEntry.indexOf(QLatin1Char('='));
    return QLatin1String(cAddressBookGroupPrefix) + (eq < 0 ? QString() : AEntry.mid(eq + 1));
}

// An empty id from the map means the name is not known yet, so each group name is created at most
// once per sync.
QString AddContactToGroup(const QString& AContactId, const QString& AGroupName, IAddressBook& ABook,
                          QHash<QString, QString>& AGroupMap)
{
    QString groupId = AGroupMap.value(AGroupName);
    if (groupId.isEmpty()) {
        groupId = ABook.CreateGroup(AGroupName);
        AGroupMap.insert(AGroupName, groupId);
    }
    ABook.AddContactToGroup(groupId, AContactId);
    return groupId;
}

void SaveContactWithGroups(IAddressBook& ABook, const TPlannedContact& APlanned, QHash<QString, QString>& AGroupMap)
{
    const QString id = ABook.SaveContact(APlanned.Contact);
    AddContactToGroup(id, QLatin1String(cAddressBookAllContactsGroup), ABook, AGroupMap);
    for (const QString& entry : APlanned.Categories)
        AddContactToGroup(id, CategoryGroupName(entry), ABook, AGroupMap);
}

// Name, kind, job title, organisation and categories come from the contact's first row only; later
// rows with the same id add only addresses, phones and e-mails. The organisation joins both names
// with one space even when one is empty.
TPlannedContact StartContact(const TMemTable& ATable, int ARow, const TSyncColumns& AColumns, const QString& ASyncId,
                             bool ACompany)
{
    TPlannedContact planned;
    SplitDelimitedText(ATable.AsString(ARow, AColumns.Category), planned.Categories, QLatin1Char(';'), true,
                       QLatin1Char('"'));
    TAddressBookContact& contact = planned.Contact;
    contact.SyncId = ASyncId;
    contact.Company = ACompany;
    contact.FirstName = ATable.AsString(ARow, AColumns.FirstName);
    contact.LastName = ATable.AsString(ARow, AColumns.LastName);
    if (ACompany) {
        contact.JobTitle = ATable.AsString(ARow, AColumns.APFunction);
        contact.Organisation =
            ATable.AsString(ARow, AColumns.OKName1) + QLatin1Char(' ') + ATable.AsString(ARow, AColumns.OKName2);
    }
    return planned;
}

// Each row adds one address even when all its fields are empty, while phones and e-mails are added
// only when filled. A company's entries are Work (or FaxWork), a person's Home (or FaxHome).
void AddRowEntries(const TMemTable& ATable, int ARow, const TSyncColumns& AColumns, bool ACompany,
                   TAddressBookContact& AContact)
{
    const TAddressBookKind kind = ACompany ? TAddressBookKind::Work : TAddressBookKind::Home;
    AContact.Addresses.append({kind, ATable.AsString(ARow, AColumns.AdrCountry), QString(),
                               ATable.AsString(ARow, AColumns.AdrCity), ATable.AsString(ARow, AColumns.AdrZip),
                               ATable.AsString(ARow, AColumns.AdrStreet)});
    const auto addPhones = [&](const int(&AColumnPair)[2], TAddressBookKind AKind) {
        for (const int column : AColumnPair) {
            const QString value = ATable.AsString(ARow, column);
            if (!value.isEmpty())
                AContact.Phones.append({AKind, value});
        }
    };
    addPhones(AColumns.Phones, kind);
    addPhones(AColumns.Faxes, ACompany ? TAddressBookKind::FaxWork : TAddressBookKind::FaxHome);
    addPhones(AColumns.Mobiles, TAddressBookKind::Mobile);
    for (const int column : AColumns.Emails) {
        const QString value = ATable.AsString(ARow, column);
        if (!value.isEmpty())
            AContact.Emails.append({kind, value});
    }
}

/// One sync makes at most cMaxSyncContacts contacts and cMaxSyncGroups groups: a server that sends more
/// (one contact with thousands of categories) must not flood the folder with files. What goes beyond is left
/// out and logged.
void Bound(QList<TPlannedContact>& AContacts)
{
    // The contacts beyond the limit are the last ones in the server's order, since the list is cut
    // at its end.
    const qsizetype excessContacts = qMax<qsizetype>(0, AContacts.size() - cMaxSyncContacts);
    if (excessContacts > 0)
        AContacts.resize(cMaxSyncContacts);
    // The all-contacts group counts from the start, so at most cMaxSyncGroups - 1 category groups
    // fit.
    QSet<QString> groups{QLatin1String(cAddressBookAllContactsGroup)};
    QSet<QString> excessGroups;
    for (TPlannedContact& contact : AContacts) {
        QStringList kept;
        for (const QString& entry : std::as_const(contact.Categories)) {
            const QString group = CategoryGroupName(entry);
            // A name already kept stays open to later contacts; only new names past the limit are
            // refused, and a refused name is counted once however many contacts carry it.
            if (!groups.contains(group) && groups.size() >= cMaxSyncGroups) {
                excessGroups.insert(group);
                continue;
            }
            groups.insert(group);
            kept.append(entry);
        }
        contact.Categories = kept;
    }
    if (excessContacts > 0 || !excessGroups.isEmpty())
        Log(QStringLiteral("Adressbuch-Synchronisierung: %1 Kontakte und %2 Gruppen über der Grenze von %3 Kontakten "
                           "und %4 Gruppen nicht übernommen")
                .arg(excessContacts)
                .arg(excessGroups.size())
                .arg(cMaxSyncContacts)
                .arg(cMaxSyncGroups));
}

/// Every contact the table gives, read and checked completely before anything is written.
QList<TPlannedContact> PlanContacts(const TMemTable& ATable)
{
    QList<TPlannedContact> contacts;
    // An empty answer may come without any columns.
    if (ATable.RecordCount() == 0)
        return contacts;
    const TSyncColumns columns(ATable);
    // In the order the server sent the rows, not the one the list shows: sorting the list must not change a
    // card.
    std::vector<int> rows(static_cast<size_t>(ATable.RecordCount()));
    std::iota(rows.begin(), rows.end(), 0);
    // Sorting row indices by RecordOf restores the server's order: rows with records 2, 0, 1 are
    // visited as 0, 1, 2.
    std::sort(rows.begin(), rows.end(),
              [&ATable](int ALeft, int ARight) { return ATable.RecordOf(ALeft) < ATable.RecordOf(ARight); });
    QHash<QString, qsizetype> byId;
    for (const int row : rows) {
        const QString typ = ATable.AsString(row, columns.Typ);
        if (typ != QLatin1String(cPerson) && typ != QLatin1String(cCompany))
            throw Exception(QStringLiteral("ContactType-Wert unbekannt: ") + typ);
        const QString syncId = ATable.AsString(row, columns.BoldSyncId);
        // The card's UID and file name follow from it.
        if (syncId.isEmpty())
            throw Exception(QStringLiteral("Kontakt ohne BoldSync_ID in Zeile %1").arg(ATable.RecordOf(row) + 1));
        const bool company = typ == QLatin1String(cCompany);
        // A second row with a known id is merged into the contact started by the first one.
        qsizetype index = byId.value(syncId, -1);
        if (index < 0) {
            index = contacts.size();
            byId.insert(syncId, index);
            contacts.append(StartContact(ATable, row, columns, syncId, company));
        }
        AddRowEntries(ATable, row, columns, company, contacts[index].Contact);
    }
    Bound(contacts);
    return contacts;
}

// Seeding the map from the book's groups makes a name that already exists reuse its id. The count
// is of contacts after Bound, not of rows.
int SaveContacts(IAddressBook& ABook, const QList<TPlannedContact>& AContacts)
{
    QHash<QString, QString> groupMap;
    for (const TAddressBookGroup& group : ABook.Groups())
        groupMap.insert(group.Name, group.Id);
    for (const TPlannedContact& contact : AContacts)
        SaveContactWithGroups(ABook, contact, groupMap);
    ABook.Flush();
    return static_cast<int>(AContacts.size());
}

/// The button sync on the GUI thread and the automatic sync's job work on the same folder.
QMutex& FolderMutex()
{
    // A function-local static is built once, even when both threads call this first at the same
    // time.
    static QMutex mutex;
    return mutex;
}

std::atomic<uint64_t> gClearCount{0};

int SyncLocked(IAddressBook& ABook, const TMemTable& ATable)
{
    // Reload drops changes not yet flushed. Planning before the clear means a bad table throws
    // while the book is still unchanged, and since only SaveContacts flushes, the old cards stay
    // in the folder.
    ABook.Reload();
    const QList<TPlannedContact> contacts = PlanContacts(ATable);
    // Clearing before saving removes contacts that left the list; a contact that stays is saved
    // again under the same id from its SyncId.
    ClearSyncedContacts(ABook, QLatin1String(cAddressBookGroupPrefix));
    return SaveContacts(ABook, contacts);
}
} // namespace

bool IsAddressBookSupported()
{
    return true;
}

int ClearSyncedContacts(IAddressBook& ABook, const QString& APrefix)
{
    // An empty prefix would match every group.
    if (APrefix.isEmpty())
        throw Exception(QStringLiteral("Keine Gruppenprefix angegeben"));
    QStringList groups;
    for (const TAddressBookGroup& group : ABook.Groups()) {
        if (group.Name.startsWith(APrefix, Qt::CaseSensitive))
            groups.append(group.Id);
    }
    if (groups.isEmpty())
        return 0;
    // Contacts are removed before their groups, and each is counted once even when it is in
    // several groups.
    const QStringList contacts = ABook.ContactsOfGroups(groups);
    for (const QString& contact : contacts)
        ABook.RemoveContact(contact);
    for (const QString& group : groups)
        ABook.RemoveGroup(group);
    return static_cast<int>(contacts.size());
}

int SyncContactsToAddressBook(IAddressBook& ABook, const TMemTable& ATable)
{
    // Without reload, lock or clear this only adds or replaces contacts.
    return SaveContacts(ABook, PlanContacts(ATable));
}

// Quotes are dropped and protect delimiters; entries are trimmed after that. Example with ';' and
// '"', dropping empties: `a; "b;c" ;;"d""e"` gives "a", "b;c" and `d"e`, returning 3.
int SplitDelimitedText(const QString& AText, QStringList& AList, QChar ADelimiter, bool ADropEmpty, QChar AQuote)
{
    AList.clear();
    const auto add = [&](QString AEntry) {
        if (AEntry.startsWith(QLatin1Char(' ')) || AEntry.endsWith(QLatin1Char(' ')))
            AEntry = AEntry.trimmed();
        if (!ADropEmpty || !AEntry.isEmpty())
            AList.append(AEntry);
    };
    bool quoted = false;
    QString entry;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c == AQuote) {
            // Inside quotes a doubled quote is one quote character of the entry.
            if (quoted && i + 1 < AText.size() && AText.at(i + 1) == AQuote) {
                entry.append(c);
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ADelimiter && !quoted) {
            add(entry);
            entry.clear();
        } else {
            entry.append(c);
        }
    }
    // Empty text gives an empty list even when empty entries are kept, while "a;" gives "a" and
    // "".
    if (!AText.isEmpty())
        add(entry);
    return static_cast<int>(AList.size());
}

int SyncAddressBookFromList(IAddressBook& ABook, const TMemTable& ATable)
{
    const QMutexLocker lock(&FolderMutex());
    return SyncLocked(ABook, ATable);
}

int ClearAddressBook(IAddressBook& ABook)
{
    const QMutexLocker lock(&FolderMutex());
    // Counted before the work: a clear that fails halfway has still told syncs decided earlier to stay away.
    ++gClearCount;
    ABook.Reload();
    const int count = ClearSyncedContacts(ABook, QLatin1String(cAddressBookGroupPrefix));
    ABook.Flush();
    return count;
}

uint64_t AddressBookClearCount()
{
    return gClearCount.load();
}

int SyncAddressBookFromListUnlessCleared(IAddressBook& ABook, const TMemTable& ATable, uint64_t AClearCount)
{
    const QMutexLocker lock(&FolderMutex());
    // Checked under the lock: a clear between reading the counter and this point drops the sync,
    // and none can slip in between this check and the sync.
    if (gClearCount.load() != AClearCount)
        return -1;
    return SyncLocked(ABook, ATable);
}
