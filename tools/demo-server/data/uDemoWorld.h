#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The demo server's sample world: contacts with categories and addresses, workflows, follow-ups, the filing
// plan with documents and briefcases, and the contacts linked to documents. German texts throughout. The
// types live in their own namespace, apart from the client's object classes of similar names.
namespace Demo {
struct TCategory
{
    int Id;
    int Parent;
    QString Name;
};

struct TCompany
{
    int Id;
    QString Name;
    QString Name1;
    QString Name2;
    QList<int> Categories;
};

struct TPerson
{
    int Id;
    QString Surname;
    QString Forename;
    QString Salutation;
    QString Title;
    QString Function;
    QDate Birth;
    int Company;
    QList<int> Categories;
};

struct TAddress
{
    int Id;
    int Owner;
    QString Name, Street, Zip, City, District, Country;
    QString Phone1, Phone2, Fax1, Fax2, Mobile1, Mobile2, Email1, Email2;
    bool IsPostAddress;
};

struct TWorkflow
{
    int Id;
    int List; // 6 inbox, 7 in progress, 8 started by the user
    QString Name, Sender, Receiver, Subject, Type;
    QDateTime Received, Due;
    QString Description, Comments;
};

struct TFollowUpObject
{
    int Id;
    QString Name;
    int Typ;
};

struct TFollowUp
{
    int Id;
    QString Name;
    QDateTime Due;
    QString Description;
    bool Closed;
    QList<TFollowUpObject> Objects;
};

struct TFolder
{
    int Id;
    int Parent;
    QString Name, Reference, Description;
};

enum class TFileKind
{
    Pdf,
    PdfNoPrint,
    Text,
    Image,
};

struct TDocument
{
    int Id;
    int Folder;
    bool Briefcase;
    QString Name, UniqueID, Description, Editor;
    QDateTime Created;
    QString CreatedBy;
    QDateTime Changed;
    QString ChangedBy;
    QDateTime DataChanged;
    QString DataChangedBy;
    QString Extension;
    TFileKind Kind;
    QStringList Pages; // the file's pages (PDF) or lines (text)
};

struct TTab
{
    int Id;
    int Briefcase;
    QString Name;
    QList<int> Documents;
};

struct TLocalContact
{
    int Id;
    QString Name1, Name2, Name3;
    int GenuineKind; // 1 person ("IK"), 2 organisation ("OK"), 3 contact person ("AP")
    QString Salutation, Title, Street, Zip, City, Email1, Email2, SaveAs, Phone1, Phone2, Mobile1, Mobile2;
    QList<int> Documents;
};

struct TWorld
{
    QList<TCategory> Categories;
    QList<TCompany> Companies;
    QList<TPerson> Persons;
    QList<int> FavouriteContacts;
    QList<int> RecentContacts;
    QList<TAddress> Addresses;
    QList<TWorkflow> Workflows;
    QList<TFollowUp> FollowUps;
    QList<TFolder> Folders;
    QList<TDocument> Documents;
    QList<int> FavouriteFolderObjects;
    QList<int> RecentFolderObjects;
    QList<TTab> Tabs;
    QList<TLocalContact> LocalContacts;
};

/// The one immutable instance, built on first use (thread-safe).
[[nodiscard]] const TWorld& DemoWorld();
} // namespace Demo
