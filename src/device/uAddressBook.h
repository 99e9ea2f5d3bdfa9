#pragma once

#include <QHash>
#include <QList>
#include <QSet>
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
/// has made itself: cards the user or other programs wrote are neither listed nor changed.
class IAddressBook
{
public:
    virtual ~IAddressBook() = default;

    /// Reads the book again, dropping changes not yet flushed; nothing is cached across a reload.
    virtual void Reload() = 0;
    [[nodiscard]] virtual QList<TAddressBookGroup> Groups() const = 0;
    /// Creates and saves a group; returns its id.
    virtual QString CreateGroup(const QString& AName) = 0;
    /// The membership may be kept back until Flush.
    virtual void AddContactToGroup(const QString& AGroupId, const QString& AContactId) = 0;
    /// Saves the memberships kept back.
    virtual void Flush() = 0;
    /// The contacts that are members of at least one of the groups, each once.
    [[nodiscard]] virtual QStringList ContactsOfGroups(const QStringList& AGroupIds) const = 0;
    virtual void RemoveContact(const QString& AContactId) = 0;
    virtual void RemoveGroup(const QString& AGroupId) = 0;
    /// Saves a new contact; returns its id.
    virtual QString SaveContact(const TAddressBookContact& AContact) = 0;
};

/// A vCard 4.0 address book in the vdir layout: one .vcf file per contact and per group (a KIND:group card
/// whose MEMBER lines name its contacts) in one folder, as khard and vdirsyncer read it. Files are written
/// atomically and owner-only; cards of other makers in the folder are left alone. A group file is written
/// when the group is made and on Flush, not for every member added (a sync of n contacts would otherwise
/// write the group of all of them n times).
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
        QString File;
        QStringList Members;
    };

    void WriteGroup(const QString& AId, const TGroupCard& AGroup);
    void WriteFile(const QString& AFile, const QByteArray& AData);
    void RemoveFile(const QString& AFile);
    [[nodiscard]] QString NewFileFor(const QString& AId) const;

    QString FFolder;
    QHash<QString, TGroupCard> FGroups; // by id; only groups this book made
    QHash<QString, QString> FContacts;  // id -> file; only contacts this book made
    QStringList FGroupOrder;
    /// Groups whose members changed since they were written.
    QSet<QString> FUnsavedGroups;
};
