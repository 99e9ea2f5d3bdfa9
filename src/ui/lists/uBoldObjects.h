#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>

class TMemTable;

/// A date-time as days since 1899-12-30 with the time of day as the fraction, as the server counts.
using TDateTime = double;
[[nodiscard]] TDateTime QDateTimeToTDateTime(const QDateTime& AValue);
[[nodiscard]] QDateTime TDateTimeToQDateTime(TDateTime AValue);

/// A server object known by its Bold_ID. Subclasses add the published properties that are filled from the
/// equally named columns of a table row (AssignCurrentRow); the property names are the server's column names.
class TBoldObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Bold_ID READ Bold_ID WRITE SetBold_ID)

public:
    explicit TBoldObject(QObject* AParent = nullptr);

    [[nodiscard]] int32_t Bold_ID() const { return FBold_ID; }
    void SetBold_ID(int32_t AValue) { FBold_ID = AValue; }

private:
    int32_t FBold_ID = -1;
};

/// A file reference ("Aktenzeichen"), a node of the filing plan.
class TFolder : public TBoldObject
{
    Q_OBJECT
    Q_PROPERTY(QString Reference MEMBER FReference)
    Q_PROPERTY(QString Name MEMBER FName)
    Q_PROPERTY(QString Description MEMBER FDescription)

public:
    using TBoldObject::TBoldObject;

    [[nodiscard]] const QString& Reference() const { return FReference; }
    void SetReference(const QString& AValue) { FReference = AValue; }
    [[nodiscard]] const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    [[nodiscard]] const QString& Description() const { return FDescription; }
    void SetDescription(const QString& AValue) { FDescription = AValue; }

private:
    QString FReference;
    QString FName;
    QString FDescription;
};

/// A contact category.
class TCategory : public TBoldObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER FName)

public:
    using TBoldObject::TBoldObject;

    [[nodiscard]] const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }

private:
    QString FName;
};

/// A contact of the contact lists; Typ 0 is a person ("IK"), 1 a company ("OK").
class TContact : public TBoldObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name1 MEMBER FName1)
    Q_PROPERTY(QString Name2 MEMBER FName2)
    Q_PROPERTY(QString Name3 MEMBER FName3)
    Q_PROPERTY(int Typ MEMBER FTyp)

public:
    using TBoldObject::TBoldObject;

    [[nodiscard]] const QString& Name1() const { return FName1; }
    void SetName1(const QString& AValue) { FName1 = AValue; }
    [[nodiscard]] const QString& Name2() const { return FName2; }
    void SetName2(const QString& AValue) { FName2 = AValue; }
    [[nodiscard]] const QString& Name3() const { return FName3; }
    void SetName3(const QString& AValue) { FName3 = AValue; }
    [[nodiscard]] int32_t Typ() const { return FTyp; }
    void SetTyp(int32_t AValue) { FTyp = AValue; }

private:
    QString FName1;
    QString FName2;
    QString FName3;
    int32_t FTyp = 0;
};

/// An object attached to a follow-up. Typ: 0 workflow, 1 not openable, 2 document, 3 not openable,
/// 4 briefcase, 5 person, 6 company.
class TFollowUpObject : public TBoldObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER FName)
    Q_PROPERTY(int Typ MEMBER FTyp)

public:
    using TBoldObject::TBoldObject;

    [[nodiscard]] const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    [[nodiscard]] int32_t Typ() const { return FTyp; }
    void SetTyp(int32_t AValue) { FTyp = AValue; }

private:
    QString FName;
    int32_t FTyp = 0;
};

/// An object filed under a folder; Typ 0 is a document, 1 a briefcase.
class TFolderObject : public TBoldObject
{
    Q_OBJECT
    Q_PROPERTY(int Typ MEMBER FTyp)
    Q_PROPERTY(QString Name MEMBER FName)
    Q_PROPERTY(int FolderReferenceID MEMBER FFolderReferenceID)
    Q_PROPERTY(QString FolderReference MEMBER FFolderReference)
    Q_PROPERTY(QString FolderReferenceName MEMBER FFolderReferenceName)
    Q_PROPERTY(QString Editor MEMBER FEditor)
    Q_PROPERTY(double CreationDate MEMBER FCreationDate)
    Q_PROPERTY(QString LastChangeUser MEMBER FLastChangeUser)
    Q_PROPERTY(double LastChangeDate MEMBER FLastChangeDate)

public:
    using TBoldObject::TBoldObject;

    [[nodiscard]] int32_t Typ() const { return FTyp; }
    void SetTyp(int32_t AValue) { FTyp = AValue; }
    [[nodiscard]] const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    [[nodiscard]] int32_t FolderReferenceID() const { return FFolderReferenceID; }
    void SetFolderReferenceID(int32_t AValue) { FFolderReferenceID = AValue; }
    [[nodiscard]] const QString& FolderReference() const { return FFolderReference; }
    void SetFolderReference(const QString& AValue) { FFolderReference = AValue; }
    [[nodiscard]] const QString& FolderReferenceName() const { return FFolderReferenceName; }
    void SetFolderReferenceName(const QString& AValue) { FFolderReferenceName = AValue; }
    [[nodiscard]] const QString& Editor() const { return FEditor; }
    void SetEditor(const QString& AValue) { FEditor = AValue; }
    [[nodiscard]] TDateTime CreationDate() const { return FCreationDate; }
    void SetCreationDate(TDateTime AValue) { FCreationDate = AValue; }
    [[nodiscard]] const QString& LastChangeUser() const { return FLastChangeUser; }
    void SetLastChangeUser(const QString& AValue) { FLastChangeUser = AValue; }
    [[nodiscard]] TDateTime LastChangeDate() const { return FLastChangeDate; }
    void SetLastChangeDate(TDateTime AValue) { FLastChangeDate = AValue; }

private:
    int32_t FTyp = 0;
    QString FName;
    int32_t FFolderReferenceID = 0;
    QString FFolderReference;
    QString FFolderReferenceName;
    QString FEditor;
    TDateTime FCreationDate = 0;
    QString FLastChangeUser;
    TDateTime FLastChangeDate = 0;
};

/// A register tab inside a briefcase.
class TBriefcaseTab : public TBoldObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER FName)

public:
    using TBoldObject::TBoldObject;

    [[nodiscard]] const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }

private:
    QString FName;
};

/// A register tab of some briefcase that a document is filed in. Its own Name takes the place of the
/// inherited one.
class TBriefcaseTabLinked : public TBriefcaseTab
{
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER FName)
    Q_PROPERTY(QString BriefcaseName MEMBER FBriefcaseName)
    Q_PROPERTY(int Briefcase_Bold_ID MEMBER FBriefcase_Bold_ID)

public:
    using TBriefcaseTab::TBriefcaseTab;

    [[nodiscard]] const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    [[nodiscard]] const QString& BriefcaseName() const { return FBriefcaseName; }
    void SetBriefcaseName(const QString& AValue) { FBriefcaseName = AValue; }
    [[nodiscard]] int32_t Briefcase_Bold_ID() const { return FBriefcase_Bold_ID; }
    void SetBriefcase_Bold_ID(int32_t AValue) { FBriefcase_Bold_ID = AValue; }

private:
    QString FName;
    QString FBriefcaseName;
    int32_t FBriefcase_Bold_ID = 0;
};

/// One e-mail address or telephone number offered for selection.
class TEmailTelephone : public TBoldObject
{
    Q_OBJECT
    Q_PROPERTY(QString AdresseBezeichnung MEMBER FAdresseBezeichnung)
    Q_PROPERTY(QString AdresseOrt MEMBER FAdresseOrt)
    Q_PROPERTY(QString AdressePlz MEMBER FAdressePlz)
    Q_PROPERTY(QString AdresseStrasse MEMBER FAdresseStrasse)
    Q_PROPERTY(QString Organisation MEMBER FOrganisation)
    Q_PROPERTY(QString Person MEMBER FPerson)
    Q_PROPERTY(QString EmailTelefon MEMBER FEmailTelefon)
    Q_PROPERTY(QString Typ MEMBER FTyp)

public:
    using TBoldObject::TBoldObject;

    [[nodiscard]] const QString& AdresseBezeichnung() const { return FAdresseBezeichnung; }
    void SetAdresseBezeichnung(const QString& AValue) { FAdresseBezeichnung = AValue; }
    [[nodiscard]] const QString& AdresseOrt() const { return FAdresseOrt; }
    void SetAdresseOrt(const QString& AValue) { FAdresseOrt = AValue; }
    [[nodiscard]] const QString& AdressePlz() const { return FAdressePlz; }
    void SetAdressePlz(const QString& AValue) { FAdressePlz = AValue; }
    [[nodiscard]] const QString& AdresseStrasse() const { return FAdresseStrasse; }
    void SetAdresseStrasse(const QString& AValue) { FAdresseStrasse = AValue; }
    [[nodiscard]] const QString& Organisation() const { return FOrganisation; }
    void SetOrganisation(const QString& AValue) { FOrganisation = AValue; }
    [[nodiscard]] const QString& Person() const { return FPerson; }
    void SetPerson(const QString& AValue) { FPerson = AValue; }
    [[nodiscard]] const QString& EmailTelefon() const { return FEmailTelefon; }
    void SetEmailTelefon(const QString& AValue) { FEmailTelefon = AValue; }
    [[nodiscard]] const QString& Typ() const { return FTyp; }
    void SetTyp(const QString& AValue) { FTyp = AValue; }

private:
    QString FAdresseBezeichnung;
    QString FAdresseOrt;
    QString FAdressePlz;
    QString FAdresseStrasse;
    QString FOrganisation;
    QString FPerson;
    QString FEmailTelefon;
    QString FTyp;
};

/// Which entries a selection of e-mail addresses or telephone numbers offers; odd values are telephones.
enum class TEmailTelephoneType : int
{
    PersonEMail,
    PersonTelephone,
    CompanyEMail,
    CompanyTelephone,
    LocalContactEMail,
    LocalContactTelephone,
};

/// Copies the table's current row into the object: each column fills the published property of the same
/// name, ignoring case. A null value gives 0 for numbers and dates and an empty text for strings; a table
/// without a current row reads as all null. Properties without a column keep their values. A missing
/// object is a programming error (EAssertionFailed). A text that does not convert to an integer property
/// raises EConvertError.
void AssignCurrentRow(const TMemTable& ATable, TBoldObject* AObject);
