/*
 * Keeps an address book as a folder of vCard 4.0 files, one card per file. Reload reads each *.vcf
 * whose single card carries this program's PRODID, and fills FStored (path plus the card
 * serialised without REV), FContacts, FGroups and FGroupOrder. SaveContact, CreateGroup,
 * AddContactToGroup, RemoveContact and RemoveGroup change only these maps. Flush serialises every
 * card, compares it with FStored, writes the changed ones beside their targets, renames them over
 * the targets, deletes the files of cards that are gone and only then replaces FStored. UIDs are
 * name-based version-5 UUIDs, so the same sync id or group name always gives the same UID.
 */
#include "uAddressBook.h"

#include "core/uSupport.h"
#include "uVCardError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Marks the cards this program writes; only those are ever changed or removed.
constexpr auto cProdId = "-//Quenor//Adressbuch//DE";
// FileFor strips this prefix from a UID to name the card's file.
constexpr auto cUrnPrefix = "urn:uuid:";
// Fixed for good: the UIDs of every card written so far follow from it.
const QUuid cUidNamespace(QStringLiteral("febc4dbd-fc2d-4a53-ab34-1df810498311"));
// REV follows the header lines VERSION, PRODID, UID and KIND.
constexpr int cRevisionLine = 4;

// An enum value outside the switch gives an empty text.
QString KindTypes(TAddressBookKind AKind)
{
    switch (AKind) {
    case TAddressBookKind::Home:
        return QStringLiteral("TYPE=home");
    case TAddressBookKind::Work:
        return QStringLiteral("TYPE=work");
    case TAddressBookKind::Mobile:
        return QStringLiteral("TYPE=cell");
    case TAddressBookKind::FaxHome:
        return QStringLiteral("TYPE=home,fax");
    case TAddressBookKind::FaxWork:
        return QStringLiteral("TYPE=work,fax");
    }
    return QString();
}

/// Voice numbers before mobile ones before faxes: address book programs show the first (or the preferred)
/// number as the one to call.
int PhoneRank(TAddressBookKind AKind)
{
    switch (AKind) {
    case TAddressBookKind::Mobile:
        return 1;
    case TAddressBookKind::FaxHome:
    case TAddressBookKind::FaxWork:
        return 2;
    default:
        return 0;
    }
}

QString PersonName(const TAddressBookContact& AContact)
{
    // Trimmed so that a missing first or last name leaves no blank; both missing gives an empty
    // text.
    return (AContact.FirstName + QLatin1Char(' ') + AContact.LastName).trimmed();
}

QString FormattedName(const TAddressBookContact& AContact)
{
    const QString person = PersonName(AContact);
    const QString organisation = AContact.Organisation.trimmed();
    // A company shows its organisation and falls back to the person; an individual shows the
    // person and falls back to the organisation. Example: company, organisation "  ", names "Anna"
    // and "Berg" gives "Anna Berg". With all of them empty the name is "Kontakt".
    const QString name = AContact.Company ? (organisation.isEmpty() ? person : organisation)
                                          : (person.isEmpty() ? organisation : person);
    return name.isEmpty() ? QStringLiteral("Kontakt") : name;
}

bool IsEmptyAddress(const TAddressBookAddress& AAddress)
{
    return AAddress.Street.isEmpty() && AAddress.City.isEmpty() && AAddress.State.isEmpty() &&
           AAddress.PostalCode.isEmpty() && AAddress.Country.isEmpty();
}

TVCardProperty Property(const QString& AName, const QString& AValue, const QStringList& AParams = {})
{
    return TVCardProperty{AName, AParams, AValue};
}

QString IdOf(const QString& AWhat, const QString& AName)
{
    // The name is "what:name", so a contact and a group of the same name get different UUIDs.
    // Saving the same SyncId again gives the same UID and replaces the card instead of adding one.
    return QLatin1String(cUrnPrefix) +
           QUuid::createUuidV5(cUidNamespace, AWhat + QLatin1Char(':') + AName).toString(QUuid::WithoutBraces);
}

TVCard Header(const QString& AId, const QString& AKind)
{
    TVCard card;
    card.Properties = {Property(QStringLiteral("VERSION"), QStringLiteral("4.0")),
                       Property(QStringLiteral("PRODID"), QLatin1String(cProdId)), Property(QStringLiteral("UID"), AId),
                       Property(QStringLiteral("KIND"), AKind)};
    return card;
}

TVCard ContactCard(const QString& AId, const TAddressBookContact& AContact)
{
    TVCard card = Header(AId, AContact.Company ? QStringLiteral("org") : QStringLiteral("individual"));
    QList<TVCardProperty>& lines = card.Properties;
    lines.append(Property(QStringLiteral("FN"), VCardEscape(FormattedName(AContact))));
    const bool named = !PersonName(AContact).isEmpty();
    // N is written only with a person name. Its order is last, first, then three empty components.
    if (named)
        lines.append(Property(QStringLiteral("N"), VCardStructured({AContact.LastName, AContact.FirstName, QString(),
                                                                    QString(), QString()})));
    // Programs that read vCard 3 ways (Apple's, many CardDAV clients) know a company by this, not by KIND.
    if (AContact.Company)
        lines.append(Property(QStringLiteral("X-ABSHOWAS"), QStringLiteral("COMPANY")));
    if (!AContact.Organisation.trimmed().isEmpty())
        lines.append(Property(QStringLiteral("ORG"), VCardEscape(AContact.Organisation.trimmed())));
    // A title is written only for a named person.
    if (named && !AContact.JobTitle.isEmpty())
        lines.append(Property(QStringLiteral("TITLE"), VCardEscape(AContact.JobTitle)));
    for (const TAddressBookAddress& address : AContact.Addresses) {
        if (IsEmptyAddress(address))
            continue;
        // The seven ADR components start with two empty ones, so street, city, state, postal code
        // and country fill their standard places.
        lines.append(Property(QStringLiteral("ADR"),
                              VCardStructured({QString(), QString(), address.Street, address.City, address.State,
                                               address.PostalCode, address.Country}),
                              {KindTypes(address.Kind)}));
    }
    QList<TAddressBookEntry> phones = AContact.Phones;
    // stable_sort keeps the given order within a rank. Example: FaxWork, Home, Mobile, Work
    // becomes Home, Work, Mobile, FaxWork.
    std::stable_sort(phones.begin(), phones.end(), [](const TAddressBookEntry& ALeft, const TAddressBookEntry& ARight) {
        return PhoneRank(ALeft.Kind) < PhoneRank(ARight.Kind);
    });
    bool first = true;
    for (const TAddressBookEntry& phone : std::as_const(phones)) {
        // The number is written as text, not as a tel URI. Only the first number after sorting
        // gets PREF=1.
        QStringList params{QStringLiteral("VALUE=text")};
        if (first)
            params.append(QStringLiteral("PREF=1"));
        params.append(KindTypes(phone.Kind));
        lines.append(Property(QStringLiteral("TEL"), VCardEscape(phone.Value), params));
        first = false;
    }
    first = true;
    // E-mails keep the given order; the first one is preferred.
    for (const TAddressBookEntry& email : AContact.Emails) {
        QStringList params;
        if (first)
            params.append(QStringLiteral("PREF=1"));
        params.append(KindTypes(email.Kind));
        lines.append(Property(QStringLiteral("EMAIL"), VCardEscape(email.Value), params));
        first = false;
    }
    return card;
}

/// The group's card; its members sorted, so that the same members always give the same file.
TVCard GroupCard(const QString& AId, const QString& AName, QStringList AMembers)
{
    TVCard card = Header(AId, QStringLiteral("group"));
    card.Properties.append(Property(QStringLiteral("FN"), VCardEscape(AName)));
    // With sorted members, adding them in another order does not change the group's file.
    AMembers.sort();
    for (const QString& member : std::as_const(AMembers))
        card.Properties.append(Property(QStringLiteral("MEMBER"), VCardEscape(member)));
    return card;
}

QByteArray WithRevision(TVCard ACard)
{
    // REV is added only to the bytes written, not to the form Flush compares, so a new timestamp
    // alone never counts as a change.
    ACard.Properties.insert(std::min<qsizetype>(cRevisionLine, ACard.Properties.size()),
                            Property(QStringLiteral("REV"),
                                     QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))));
    return WriteVCard(ACard);
}

EVCardError WriteError(const QString& AFile, const QString& AReason)
{
    return EVCardError(QStringLiteral("Die Adressbuch-Datei %1 kann nicht geschrieben werden: %2").arg(AFile, AReason));
}

/// The card in a new owner-only file beside its target, closed; the file goes again with the object.
std::unique_ptr<QTemporaryFile> WriteBeside(const QString& AFile, const QByteArray& AData)
{
    // The ".XXXXXX" name lies in the target's folder, so the later rename stays on one file
    // system.
    auto file = std::make_unique<QTemporaryFile>(AFile + QStringLiteral(".XXXXXX"));
    // Not synced to the disk one by one: a sync writes hundreds of cards, and a sync cut short is done again
    // by the next one.
    if (!file->open() || !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file->write(AData) != AData.size() || !file->flush())
        throw WriteError(AFile, file->errorString());
    file->close();
    return file;
}

/// Renamed over the target, so that a reader never sees half a card.
void PutInPlace(QTemporaryFile& AWritten, const QString& AFile)
{
    // ::rename replaces an existing target in one step; a failure is reported with the system's
    // error text.
    if (::rename(QFile::encodeName(AWritten.fileName()).constData(), QFile::encodeName(AFile).constData()) != 0)
        throw WriteError(AFile, QString::fromLocal8Bit(std::strerror(errno)));
    // The file now sits at the target's path, so the object's destruction must not try to delete
    // it.
    AWritten.setAutoRemove(false);
}

void RemoveFile(const QString& AFile)
{
    QFile file(AFile);
    // A file that is already gone counts as removed.
    if (file.exists() && !file.remove())
        throw EVCardError(
            QStringLiteral("Die Adressbuch-Datei %1 kann nicht entfernt werden: %2").arg(AFile, file.errorString()));
}
} // namespace

TVCardAddressBook::TVCardAddressBook(QString AFolder)
    : FFolder(std::move(AFolder))
{
    // The folder is read at once, so the constructor raises EVCardError when a listed file cannot
    // be read.
    Reload();
}

QString TVCardAddressBook::DefaultFolder()
{
    // A non-empty QUENOR_ADDRESSBOOK_DIR overrides the per-user data folder.
    const QString configured = qEnvironmentVariable("QUENOR_ADDRESSBOOK_DIR");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts/Quenor");
}

void TVCardAddressBook::Reload()
{
    // All four maps are emptied first, so changes not yet flushed are dropped.
    FStored.clear();
    FContacts.clear();
    FGroups.clear();
    FGroupOrder.clear();
    const QDir dir(FFolder);
    if (!dir.exists())
        return;
    // Sorted by name, so when two files carry the same UID, the one first by name is used.
    const QStringList files = dir.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Removed since the folder was listed (a sync tool at work): there is nothing to read.
            if (!file.exists())
                continue;
            throw EVCardError(
                QStringLiteral("Die Adressbuch-Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
        }
        QList<TVCard> cards;
        try {
            // A file that does not parse is skipped and never changed or removed, since it never
            // enters FStored.
            cards = ReadVCards(file.readAll());
        } catch (const EVCardError&) {
            // A card another program wrote badly is not ours to judge; it stays as it is.
            continue;
        }
        // Only files holding exactly one card with this program's PRODID are loaded.
        if (cards.size() != 1 || cards.first().Text(QStringLiteral("PRODID")) != QLatin1String(cProdId))
            continue;
        TVCard& card = cards.first();
        const QString id = card.Text(QStringLiteral("UID"));
        // A second file of the same card (a copy a sync tool made) is left as it is.
        if (id.isEmpty() || FStored.contains(id))
            continue;
        // REV is dropped before serialising, so the stored content equals what Flush computes from
        // the unchanged card.
        card.Properties.removeIf(
            [](const TVCardProperty& AProperty) { return AProperty.Name == QLatin1String("REV"); });
        FStored.insert(id, {path, WriteVCard(card)});
        // KIND is compared case-insensitively. Any other kind, or none, is kept as a contact with
        // its card exactly as read.
        if (card.Text(QStringLiteral("KIND")).compare(QLatin1String("group"), Qt::CaseInsensitive) == 0) {
            TGroupCard group{card.Text(QStringLiteral("FN")), {}};
            for (const TVCardProperty* member : card.All(QStringLiteral("MEMBER")))
                group.Members.append(VCardUnescape(member->Value));
            FGroups.insert(id, group);
            FGroupOrder.append(id);
        } else {
            FContacts.insert(id, card);
        }
    }
}

QList<TAddressBookGroup> TVCardAddressBook::Groups() const
{
    QList<TAddressBookGroup> groups;
    // Groups come in the order they were read or created.
    for (const QString& id : FGroupOrder)
        groups.append({id, FGroups.value(id).Name});
    return groups;
}

QString TVCardAddressBook::CreateGroup(const QString& AName)
{
    const QString id = IdOf(QStringLiteral("group"), AName);
    // A group name already known keeps its id and its members.
    if (!FGroups.contains(id)) {
        FGroups.insert(id, {AName, {}});
        FGroupOrder.append(id);
    }
    return id;
}

void TVCardAddressBook::AddContactToGroup(const QString& AGroupId, const QString& AContactId)
{
    auto it = FGroups.find(AGroupId);
    if (it == FGroups.end())
        throw EVCardError(QStringLiteral("Adressbuch-Gruppe nicht gefunden: %1").arg(AGroupId));
    // A contact already in the group is not added twice. The contact id is not checked against the
    // contacts.
    if (!it->Members.contains(AContactId))
        it->Members.append(AContactId);
}

void TVCardAddressBook::Flush()
{
    struct TChange
    {
        QString File;
        QByteArray Data;
    };
    QHash<QString, TStoredCard> stored;
    QList<TChange> changes;
    // A card counts as changed when it has no stored form or its serialised form differs. Every
    // current card enters the new map, changed or not.
    const auto keep = [&](const QString& AId, const TVCard& ACard) {
        TStoredCard card{FileFor(AId), WriteVCard(ACard)};
        const auto before = FStored.constFind(AId);
        if (before == FStored.cend() || before->Content != card.Content)
            changes.append({card.File, WithRevision(ACard)});
        stored.insert(AId, card);
    };
    for (auto it = FContacts.cbegin(); it != FContacts.cend(); ++it)
        keep(it.key(), it.value());
    // Group cards are rebuilt from name and members on each flush.
    for (const QString& id : std::as_const(FGroupOrder))
        keep(id, GroupCard(id, FGroups.value(id).Name, FGroups.value(id).Members));
    QStringList removals;
    // Cards stored before but no longer present have their files removed.
    for (auto it = FStored.cbegin(); it != FStored.cend(); ++it) {
        if (!stored.contains(it.key()))
            removals.append(it->File);
    }
    // Without changes no folder is created and no file is touched.
    if (changes.isEmpty() && removals.isEmpty())
        return;

    // A folder the user chose keeps its permissions; one made here is owner-only.
    if (!changes.isEmpty() && !EnsurePrivateFolder(FFolder, TExistingFolder::efKeep))
        throw EVCardError(QStringLiteral("Der Adressbuch-Ordner %1 kann nicht angelegt werden.").arg(FFolder));
    std::vector<std::unique_ptr<QTemporaryFile>> written;
    written.reserve(static_cast<size_t>(changes.size()));
    // Every card is written before any rename, so a failed write leaves all targets as they were.
    // The temporary files already written go with their objects.
    for (const TChange& change : std::as_const(changes))
        written.push_back(WriteBeside(change.File, change.Data));
    // FStored is replaced only at the end. After a failed rename the next Flush compares against
    // the old state and writes those cards again.
    for (qsizetype i = 0; i < changes.size(); ++i)
        PutInPlace(*written[static_cast<size_t>(i)], changes.at(i).File);
    // Files are removed only after every changed card is in place.
    for (const QString& file : std::as_const(removals))
        RemoveFile(file);
    FStored = stored;
}

QStringList TVCardAddressBook::ContactsOfGroups(const QStringList& AGroupIds) const
{
    QStringList contacts;
    for (const QString& groupId : AGroupIds) {
        // Only members that are current contacts are returned, each once, in group order, then
        // member order. An unknown group id adds nothing.
        for (const QString& member : FGroups.value(groupId).Members) {
            if (FContacts.contains(member) && !contacts.contains(member))
                contacts.append(member);
        }
    }
    return contacts;
}

void TVCardAddressBook::RemoveContact(const QString& AContactId)
{
    // The file goes with the next Flush. Group memberships still name the id, but ContactsOfGroups
    // leaves it out.
    FContacts.remove(AContactId);
}

void TVCardAddressBook::RemoveGroup(const QString& AGroupId)
{
    FGroups.remove(AGroupId);
    // Removes the id from the map and the order, so Flush deletes the group's file.
    FGroupOrder.removeAll(AGroupId);
}

QString TVCardAddressBook::SaveContact(const TAddressBookContact& AContact)
{
    const QString id = IdOf(QStringLiteral("contact"), AContact.SyncId);
    // The card is built afresh from AContact and replaces the whole earlier card of that id.
    FContacts.insert(id, ContactCard(id, AContact));
    return id;
}

QString TVCardAddressBook::FileFor(const QString& AId) const
{
    const auto stored = FStored.constFind(AId);
    // A card already stored keeps its file, even when that file's name differs from its UID.
    if (stored != FStored.cend())
        return stored->File;
    const QDir dir(FFolder);
    // qstrlen gives 9 for "urn:uuid:", so the file is named after the bare UUID.
    const QString base = AId.mid(static_cast<int>(qstrlen(cUrnPrefix)));
    QString file = dir.filePath(base + QStringLiteral(".vcf"));
    // A file of that name that is not one of our cards belongs to someone else.
    for (int i = 2; QFileInfo::exists(file); ++i)
        file = dir.filePath(QStringLiteral("%1-%2.vcf").arg(base).arg(i));
    return file;
}
