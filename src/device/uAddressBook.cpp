#include "uAddressBook.h"

#include "core/uSupport.h"
#include "device/uVCard.h"
#include "device/uVCardError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Marks the cards this program writes; only those are ever changed or removed.
constexpr auto cProdId = "-//Quenor//Adressbuch//DE";
constexpr auto cUrnPrefix = "urn:uuid:";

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
    return (AContact.FirstName + QLatin1Char(' ') + AContact.LastName).trimmed();
}

QString FormattedName(const TAddressBookContact& AContact)
{
    const QString person = PersonName(AContact);
    const QString organisation = AContact.Organisation.trimmed();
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

QString NewId()
{
    return QLatin1String(cUrnPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TVCard Header(const QString& AId, const QString& AKind)
{
    TVCard card;
    card.Properties = {Property(QStringLiteral("VERSION"), QStringLiteral("4.0")),
                       Property(QStringLiteral("PRODID"), QLatin1String(cProdId)), Property(QStringLiteral("UID"), AId),
                       Property(QStringLiteral("KIND"), AKind),
                       Property(QStringLiteral("REV"),
                                QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")))};
    return card;
}

TVCard ContactCard(const QString& AId, const TAddressBookContact& AContact)
{
    TVCard card = Header(AId, AContact.Company ? QStringLiteral("org") : QStringLiteral("individual"));
    QList<TVCardProperty>& lines = card.Properties;
    lines.append(Property(QStringLiteral("FN"), VCardEscape(FormattedName(AContact))));
    const bool named = !PersonName(AContact).isEmpty();
    if (named)
        lines.append(Property(QStringLiteral("N"), VCardStructured({AContact.LastName, AContact.FirstName, QString(),
                                                                    QString(), QString()})));
    if (AContact.Company)
        lines.append(Property(QStringLiteral("X-ABSHOWAS"), QStringLiteral("COMPANY")));
    if (!AContact.Organisation.trimmed().isEmpty())
        lines.append(Property(QStringLiteral("ORG"), VCardEscape(AContact.Organisation.trimmed())));
    if (named && !AContact.JobTitle.isEmpty())
        lines.append(Property(QStringLiteral("TITLE"), VCardEscape(AContact.JobTitle)));
    for (const TAddressBookAddress& address : AContact.Addresses) {
        if (IsEmptyAddress(address))
            continue;
        lines.append(Property(QStringLiteral("ADR"),
                              VCardStructured({QString(), QString(), address.Street, address.City, address.State,
                                               address.PostalCode, address.Country}),
                              {KindTypes(address.Kind)}));
    }
    QList<TAddressBookEntry> phones = AContact.Phones;
    std::stable_sort(phones.begin(), phones.end(), [](const TAddressBookEntry& ALeft, const TAddressBookEntry& ARight) {
        return PhoneRank(ALeft.Kind) < PhoneRank(ARight.Kind);
    });
    bool first = true;
    for (const TAddressBookEntry& phone : std::as_const(phones)) {
        QStringList params{QStringLiteral("VALUE=text")};
        if (first)
            params.append(QStringLiteral("PREF=1"));
        params.append(KindTypes(phone.Kind));
        lines.append(Property(QStringLiteral("TEL"), VCardEscape(phone.Value), params));
        first = false;
    }
    first = true;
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
} // namespace

TVCardAddressBook::TVCardAddressBook(QString AFolder)
    : FFolder(std::move(AFolder))
{
    Reload();
}

QString TVCardAddressBook::DefaultFolder()
{
    const QString configured = qEnvironmentVariable("QUENOR_ADDRESSBOOK_DIR");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts/Quenor");
}

void TVCardAddressBook::Reload()
{
    FGroups.clear();
    FContacts.clear();
    FGroupOrder.clear();
    FUnsavedGroups.clear();
    const QDir dir(FFolder);
    if (!dir.exists())
        return;
    const QStringList files = dir.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EVCardError(
                QStringLiteral("Die Adressbuch-Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
        QList<TVCard> cards;
        try {
            cards = ReadVCards(file.readAll());
        } catch (const EVCardError&) {
            // A card another program wrote badly is not ours to judge; it stays as it is.
            continue;
        }
        if (cards.size() != 1 || cards.first().Text(QStringLiteral("PRODID")) != QLatin1String(cProdId))
            continue;
        const TVCard& card = cards.first();
        const QString id = card.Text(QStringLiteral("UID"));
        if (id.isEmpty())
            continue;
        if (card.Text(QStringLiteral("KIND")).compare(QLatin1String("group"), Qt::CaseInsensitive) == 0) {
            TGroupCard group{card.Text(QStringLiteral("FN")), path, {}};
            for (const TVCardProperty* member : card.All(QStringLiteral("MEMBER")))
                group.Members.append(VCardUnescape(member->Value));
            FGroups.insert(id, group);
            FGroupOrder.append(id);
        } else {
            FContacts.insert(id, path);
        }
    }
}

QList<TAddressBookGroup> TVCardAddressBook::Groups() const
{
    QList<TAddressBookGroup> groups;
    for (const QString& id : FGroupOrder)
        groups.append({id, FGroups.value(id).Name});
    return groups;
}

QString TVCardAddressBook::CreateGroup(const QString& AName)
{
    const QString id = NewId();
    const TGroupCard group{AName, NewFileFor(id), {}};
    WriteGroup(id, group);
    FGroups.insert(id, group);
    FGroupOrder.append(id);
    return id;
}

void TVCardAddressBook::AddContactToGroup(const QString& AGroupId, const QString& AContactId)
{
    auto it = FGroups.find(AGroupId);
    if (it == FGroups.end())
        throw EVCardError(QStringLiteral("Adressbuch-Gruppe nicht gefunden: %1").arg(AGroupId));
    if (it->Members.contains(AContactId))
        return;
    it->Members.append(AContactId);
    FUnsavedGroups.insert(AGroupId);
}

void TVCardAddressBook::Flush()
{
    // In the order the groups were made, so that a failure leaves the same groups unsaved every time.
    for (const QString& id : std::as_const(FGroupOrder)) {
        if (!FUnsavedGroups.contains(id))
            continue;
        WriteGroup(id, FGroups.value(id));
        FUnsavedGroups.remove(id);
    }
}

QStringList TVCardAddressBook::ContactsOfGroups(const QStringList& AGroupIds) const
{
    QStringList contacts;
    for (const QString& groupId : AGroupIds) {
        for (const QString& member : FGroups.value(groupId).Members) {
            if (FContacts.contains(member) && !contacts.contains(member))
                contacts.append(member);
        }
    }
    return contacts;
}

void TVCardAddressBook::RemoveContact(const QString& AContactId)
{
    const auto it = FContacts.find(AContactId);
    if (it == FContacts.end())
        return;
    RemoveFile(*it);
    FContacts.erase(it);
}

void TVCardAddressBook::RemoveGroup(const QString& AGroupId)
{
    const auto it = FGroups.find(AGroupId);
    if (it == FGroups.end())
        return;
    RemoveFile(it->File);
    FGroups.erase(it);
    FGroupOrder.removeAll(AGroupId);
    FUnsavedGroups.remove(AGroupId);
}

QString TVCardAddressBook::SaveContact(const TAddressBookContact& AContact)
{
    const QString id = NewId();
    const QString file = NewFileFor(id);
    WriteFile(file, WriteVCard(ContactCard(id, AContact)));
    FContacts.insert(id, file);
    return id;
}

void TVCardAddressBook::WriteGroup(const QString& AId, const TGroupCard& AGroup)
{
    TVCard card = Header(AId, QStringLiteral("group"));
    card.Properties.append(Property(QStringLiteral("FN"), VCardEscape(AGroup.Name)));
    for (const QString& member : AGroup.Members)
        card.Properties.append(Property(QStringLiteral("MEMBER"), VCardEscape(member)));
    WriteFile(AGroup.File, WriteVCard(card));
}

void TVCardAddressBook::WriteFile(const QString& AFile, const QByteArray& AData)
{
    // A folder the user chose keeps its permissions; one made here is owner-only.
    if (!EnsurePrivateFolder(FFolder, TExistingFolder::efKeep))
        throw EVCardError(QStringLiteral("Der Adressbuch-Ordner %1 kann nicht angelegt werden.").arg(FFolder));
    // Written beside the target and renamed over it, so a reader never sees half a card. Not synced to the
    // disk one by one: a sync writes hundreds of cards, and a sync cut short is done again by the next one.
    QTemporaryFile file(AFile + QStringLiteral(".XXXXXX"));
    const auto fail = [&](const QString& AReason) {
        return EVCardError(
            QStringLiteral("Die Adressbuch-Datei %1 kann nicht geschrieben werden: %2").arg(AFile, AReason));
    };
    if (!file.open() || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(AData) != AData.size() || !file.flush())
        throw fail(file.errorString());
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(AFile).constData()) != 0)
        throw fail(QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
}

void TVCardAddressBook::RemoveFile(const QString& AFile)
{
    QFile file(AFile);
    if (file.exists() && !file.remove())
        throw EVCardError(
            QStringLiteral("Die Adressbuch-Datei %1 kann nicht entfernt werden: %2").arg(AFile, file.errorString()));
}

QString TVCardAddressBook::NewFileFor(const QString& AId) const
{
    return QDir(FFolder).filePath(AId.mid(static_cast<int>(qstrlen(cUrnPrefix))) + QStringLiteral(".vcf"));
}
