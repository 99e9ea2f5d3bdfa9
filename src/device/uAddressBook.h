#pragma once

#include "uVCard.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

/// Label kinds of addresses, phones and e-mail addresses.
enum class TAddressBookKind
{
    Home,
    Work,
    Mobile,
    FaxHome,
    FaxWork,
};

struct TAddressBookAddress
{
    TAddressBookKind Kind = TAddressBookKind::Home;
    QString Country;
    QString State;
    QString City;
    QString PostalCode;
    QString Street;
};

/// A phone number or an e-mail address with its kind.
struct TAddressBookEntry
{
    TAddressBookKind Kind = TAddressBookKind::Home;
    QString Value;
};

struct TAddressBookContact
{
    /// The server's key of the contact: its card keeps one UID and one file name from sync to sync.
    QString SyncId;
    /// A company is written as an organisation (KIND:org), a person as an individual.
    bool Company = false;
    QString FirstName;
    QString LastName;
    QString Organisation;
    /// Written with a name only: on a company's card without one it would make the company a person.
    QString JobTitle;
    QList<TAddressBookAddress> Addresses;
    QList<TAddressBookEntry> Phones;
    QList<TAddressBookEntry> Emails;
};

struct TAddressBookGroup
{
    QString Id;
    QString Name;
};

/// The address book the contacts are copied into. Ids are opaque texts. An implementation shows only what it
/// has made itself: cards the user or other programs wrote are neither listed nor changed. Every change is
/// kept in memory until Flush, so that work that fails halfway leaves the book as it was.
class IAddressBook
{
public:
    virtual ~IAddressBook() = default;

    /// Reads the book again, dropping changes not yet flushed; nothing is cached across a reload.
    virtual void Reload() = 0;
    [[nodiscard]] virtual QList<TAddressBookGroup> Groups() const = 0;
    /// Creates a group, or returns the one of that name this book already has; returns its id.
    virtual QString CreateGroup(const QString& AName) = 0;
    virtual void AddContactToGroup(const QString& AGroupId, const QString& AContactId) = 0;
    /// Saves every change since the last Reload or Flush.
    virtual void Flush() = 0;
    /// The contacts that are members of at least one of the groups, each once.
    [[nodiscard]] virtual QStringList ContactsOfGroups(const QStringList& AGroupIds) const = 0;
    virtual void RemoveContact(const QString& AContactId) = 0;
    virtual void RemoveGroup(const QString& AGroupId) = 0;
    /// Adds the contact, replacing one of the same SyncId; returns its id, the same for the same SyncId.
    virtual QString SaveContact(const TAddressBookContact& AContact) = 0;
};

/// A vCard 4.0 address book in the vdir layout: one .vcf file per contact and per group (a KIND:group card
/// whose MEMBER lines name its contacts) in one folder, as khard and vdirsyncer read it. Files are written
/// owner-only; cards of other makers in the folder are left alone.
///
/// Sync tools (vdirsyncer, a CardDAV client) take every changed file for a changed contact. So a contact's
/// UID and file name follow from its SyncId and a group's from its name, and Flush writes only the cards
/// whose content differs from the folder's (REV aside): a sync of unchanged contacts touches no file. Flush
/// first writes every changed card beside its target; only when all of them are written does it put them in
/// place and remove the cards that went, so a failure while writing leaves the folder as it was.
class TVCardAddressBook final : public IAddressBook
{
public:
    /// The folder is created owner-only on the first write when it is missing.
    explicit TVCardAddressBook(QString AFolder);

    /// The default folder: QUENOR_ADDRESSBOOK_DIR when set, else the XDG data folder + "contacts/Quenor".
    [[nodiscard]] static QString DefaultFolder();
    [[nodiscard]] const QString& Folder() const { return FFolder; }

    void Reload() override;
    [[nodiscard]] QList<TAddressBookGroup> Groups() const override;
    QString CreateGroup(const QString& AName) override;
    void AddContactToGroup(const QString& AGroupId, const QString& AContactId) override;
    void Flush() override;
    [[nodiscard]] QStringList ContactsOfGroups(const QStringList& AGroupIds) const override;
    void RemoveContact(const QString& AContactId) override;
    void RemoveGroup(const QString& AGroupId) override;
    QString SaveContact(const TAddressBookContact& AContact) override;

private:
    struct TGroupCard
    {
        QString Name;
        QStringList Members;
    };
    /// One of our cards as the folder holds it.
    struct TStoredCard
    {
        QString File;
        /// The card as WriteVCard gives it without REV, to tell whether a new one differs.
        QByteArray Content;
    };

    [[nodiscard]] QString FileFor(const QString& AId) const;

    QString FFolder;
    /// Our cards in the folder by id, as read by Reload or written by Flush.
    QHash<QString, TStoredCard> FStored;
    /// The book as it is to be: contacts by id as cards without REV, groups by id.
    QHash<QString, TVCard> FContacts;
    QHash<QString, TGroupCard> FGroups;
    QStringList FGroupOrder;
};
