#include "uAddressBookUtils.h"

#include "core/uExceptions.h"
#include "device/uAddressBook.h"
#include "net/uMemTable.h"

#include <QHash>
#include <QSignalBlocker>

namespace {
constexpr auto cPerson = "0";
constexpr auto cCompany = "1";

/// The columns the sync reads, looked up once.
struct TSyncColumns
{
    explicit TSyncColumns(const TMemTable& ATable)
        : BoldSyncId(ATable.ColumnIndex(QStringLiteral("BoldSync_ID")))
        , Typ(ATable.ColumnIndex(QStringLiteral("Typ")))
        , Category(ATable.ColumnIndex(QStringLiteral("Category")))
        , FirstName(ATable.ColumnIndex(QStringLiteral("FirstName")))
        , LastName(ATable.ColumnIndex(QStringLiteral("LastName")))
        , APFunction(ATable.ColumnIndex(QStringLiteral("APFunction")))
        , OKName1(ATable.ColumnIndex(QStringLiteral("OKName1")))
        , OKName2(ATable.ColumnIndex(QStringLiteral("OKName2")))
        , AdrStreet(ATable.ColumnIndex(QStringLiteral("AdrStreet")))
        , AdrZip(ATable.ColumnIndex(QStringLiteral("AdrZip")))
        , AdrCity(ATable.ColumnIndex(QStringLiteral("AdrCity")))
        , AdrCountry(ATable.ColumnIndex(QStringLiteral("AdrCountry")))
        , Phones{ATable.ColumnIndex(QStringLiteral("AdrPhone1")), ATable.ColumnIndex(QStringLiteral("AdrPhone2"))}
        , Faxes{ATable.ColumnIndex(QStringLiteral("AdrFax1")), ATable.ColumnIndex(QStringLiteral("AdrFax2"))}
        , Mobiles{ATable.ColumnIndex(QStringLiteral("AdrMobile1")), ATable.ColumnIndex(QStringLiteral("AdrMobile2"))}
        , Emails{ATable.ColumnIndex(QStringLiteral("AdrEMail1")), ATable.ColumnIndex(QStringLiteral("AdrEMail2"))}
    {}

    int BoldSyncId, Typ, Category, FirstName, LastName, APFunction, OKName1, OKName2;
    int AdrStreet, AdrZip, AdrCity, AdrCountry;
    int Phones[2], Faxes[2], Mobiles[2], Emails[2];
};

/// The contact being built from consecutive rows.
struct TPendingContact
{
    QString BoldSyncId;
    QStringList Categories;
    TAddressBookContact Contact;
};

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

void SaveContactWithGroups(IAddressBook& ABook, const TPendingContact& APending, QHash<QString, QString>& AGroupMap)
{
    const QString id = ABook.SaveContact(APending.Contact);
    AddContactToGroup(id, QLatin1String(cAddressBookAllContactsGroup), ABook, AGroupMap);
    for (const QString& entry : APending.Categories) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? QString() : entry.mid(eq + 1);
        AddContactToGroup(id, QLatin1String(cAddressBookGroupPrefix) + name, ABook, AGroupMap);
    }
}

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

void CheckContactTypes(const TMemTable& ATable, int ATypColumn)
{
    for (int row = 0; row < ATable.RecordCount(); ++row) {
        const QString typ = ATable.AsString(row, ATypColumn);
        if (typ != QLatin1String(cPerson) && typ != QLatin1String(cCompany))
            throw Exception(QStringLiteral("ContactType-Wert unbekannt: ") + typ);
    }
}

/// Saves one contact per run of rows with the same BoldSync_ID; returns their number.
int SaveContacts(IAddressBook& ABook, const TMemTable& ATable, const TSyncColumns& AColumns,
                 QHash<QString, QString>& AGroupMap)
{
    int count = 0;
    bool started = false;
    TPendingContact pending;
    for (int row = 0; row < ATable.RecordCount(); ++row) {
        const bool company = ATable.AsString(row, AColumns.Typ) == QLatin1String(cCompany);
        const QString boldSyncId = ATable.AsString(row, AColumns.BoldSyncId);
        if (!started || boldSyncId != pending.BoldSyncId) {
            if (started) {
                SaveContactWithGroups(ABook, pending, AGroupMap);
                ++count;
            }
            started = true;
            pending = TPendingContact();
            pending.BoldSyncId = boldSyncId;
            SplitDelimitedText(ATable.AsString(row, AColumns.Category), pending.Categories, QLatin1Char(';'), true,
                               QLatin1Char('"'));
            TAddressBookContact& contact = pending.Contact;
            contact.FirstName = ATable.AsString(row, AColumns.FirstName);
            contact.LastName = ATable.AsString(row, AColumns.LastName);
            contact.Company = company;
            if (company) {
                contact.JobTitle = ATable.AsString(row, AColumns.APFunction);
                contact.Organisation =
                    ATable.AsString(row, AColumns.OKName1) + QLatin1Char(' ') + ATable.AsString(row, AColumns.OKName2);
            }
        }
        AddRowEntries(ATable, row, AColumns, company, pending.Contact);
    }
    if (started) {
        SaveContactWithGroups(ABook, pending, AGroupMap);
        ++count;
    }
    return count;
}

/// Restores the table's sort order and lets its views follow it again, however the sync ends.
class TSortForSync
{
public:
    explicit TSortForSync(TMemTable& ATable)
        : FTable(ATable)
        , FBlocker(&ATable)
        , FIndex(ATable.IndexFieldNames())
    {
        // Whatever order the user chose, the rows of one contact must follow each other.
        FTable.SetIndexFieldNames(QStringLiteral("BoldSync_ID"));
    }
    ~TSortForSync() { FTable.SetIndexFieldNames(FIndex); }
    TSortForSync(const TSortForSync&) = delete;
    TSortForSync& operator=(const TSortForSync&) = delete;

private:
    TMemTable& FTable;
    // The views are not redrawn for the order of the run, which is gone again when they would be.
    const QSignalBlocker FBlocker;
    const QString FIndex;
};
} // namespace

bool IsAddressBookSupported()
{
    return true;
}

int ClearSyncedContacts(IAddressBook& ABook, const QString& APrefix)
{
    if (APrefix.isEmpty())
        throw Exception(QStringLiteral("Keine Gruppenprefix angegeben"));
    QStringList groups;
    for (const TAddressBookGroup& group : ABook.Groups()) {
        if (group.Name.startsWith(APrefix, Qt::CaseSensitive))
            groups.append(group.Id);
    }
    if (groups.isEmpty())
        return 0;
    const QStringList contacts = ABook.ContactsOfGroups(groups);
    for (const QString& contact : contacts)
        ABook.RemoveContact(contact);
    for (const QString& group : groups)
        ABook.RemoveGroup(group);
    return static_cast<int>(contacts.size());
}

int SyncContactsToAddressBook(IAddressBook& ABook, const TMemTable& ATable)
{
    const int rows = ATable.RecordCount();
    // An empty answer may come without any columns.
    if (rows == 0)
        return 0;
    const TSyncColumns columns(ATable);
    // Checked first: a bad row halfway must not leave the book half rebuilt.
    CheckContactTypes(ATable, columns.Typ);

    QHash<QString, QString> groupMap;
    for (const TAddressBookGroup& group : ABook.Groups())
        groupMap.insert(group.Name, group.Id);

    int count = 0;
    try {
        count = SaveContacts(ABook, ATable, columns, groupMap);
    } catch (...) {
        // The contacts saved so far keep their groups, so that the next clear finds them.
        try {
            ABook.Flush();
        } catch (const std::exception&) {
        }
        throw;
    }
    ABook.Flush();
    return count;
}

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
    if (!AText.isEmpty())
        add(entry);
    return static_cast<int>(AList.size());
}

int SyncAddressBookFromList(IAddressBook& ABook, TMemTable& ATable)
{
    ABook.Reload();
    if (ATable.RecordCount() > 0)
        CheckContactTypes(ATable, ATable.ColumnIndex(QStringLiteral("Typ")));
    ClearSyncedContacts(ABook, QLatin1String(cAddressBookGroupPrefix));
    const TSortForSync sort(ATable);
    return SyncContactsToAddressBook(ABook, ATable);
}

int ClearAddressBook(IAddressBook& ABook)
{
    ABook.Reload();
    return ClearSyncedContacts(ABook, QLatin1String(cAddressBookGroupPrefix));
}
