#include "uDemoData.h"

#include "uDatasetWriter.h"
#include "uDemoFiles.h"
#include "uDemoWorld.h"

#include "core/uExceptions.h"

#include <QDateTime>

#include <functional>

namespace {
using namespace Demo;

QDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0)
{
    return QDateTime(QDate(AYear, AMonth, ADay), QTime(AHour, AMinute));
}

// --- stream building --------------------------------------------------------------------------------

TWriterColumn Int(const char* AName)
{
    return {QLatin1String(AName), TWriterType::Int32, 0};
}
TWriterColumn Str(const char* AName, int ASize)
{
    return {QLatin1String(AName), TWriterType::WideString, ASize};
}
// 8-bit texts for short codes, as the server keeps some columns in single-byte character sets.
TWriterColumn Ansi(const char* AName, int ASize)
{
    return {QLatin1String(AName), TWriterType::AnsiString, ASize};
}
TWriterColumn Memo(const char* AName, int ASize)
{
    return {QLatin1String(AName), TWriterType::WideMemo, ASize};
}
TWriterColumn Dt(const char* AName)
{
    return {QLatin1String(AName), TWriterType::DateTime, 0};
}

QVariant Nullable(const QDateTime& AValue)
{
    return AValue.isValid() ? QVariant(AValue) : QVariant();
}

QByteArray Stream(const char* ATable, const QList<TWriterColumn>& AColumns, const QList<QList<QVariant>>& ARows)
{
    return WriteDatasetStream({MakeWriterTable(QLatin1String(ATable), AColumns, ARows)});
}

int ParseBoldId(const QString& AExpr)
{
    bool ok = false;
    const int id = AExpr.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("Ungültige Objekt-ID: \"%1\"").arg(AExpr));
    return id;
}

QString PersonName(const TPerson& APerson)
{
    return APerson.Surname + QStringLiteral(", ") + APerson.Forename;
}

const TPerson* FindPerson(int AId)
{
    for (const TPerson& person : DemoWorld().Persons)
        if (person.Id == AId)
            return &person;
    return nullptr;
}

const TCompany* FindCompany(int AId)
{
    for (const TCompany& company : DemoWorld().Companies)
        if (company.Id == AId)
            return &company;
    return nullptr;
}

const TFolder* FindFolder(int AId)
{
    for (const TFolder& folder : DemoWorld().Folders)
        if (folder.Id == AId)
            return &folder;
    return nullptr;
}

const TDocument* FindDocument(int AId)
{
    for (const TDocument& document : DemoWorld().Documents)
        if (document.Id == AId)
            return &document;
    return nullptr;
}

// Table A: contacts.
QByteArray Contacts(const std::function<bool(int AId, const QString& AName, const QList<int>& ACategories)>& AWhere,
                    const QList<int>& AOrder = {})
{
    QList<QList<QVariant>> rows;
    auto add = [&](int AId, int ATyp, const QString& AName, const QList<int>& ACategories) {
        if (AWhere(AId, AName, ACategories))
            rows.append({AId, ATyp, AName});
    };
    if (!AOrder.isEmpty()) {
        for (const int id : AOrder) {
            if (const TPerson* person = FindPerson(id))
                add(id, 0, PersonName(*person), person->Categories);
            else if (const TCompany* company = FindCompany(id))
                add(id, 1, company->Name, company->Categories);
        }
    } else {
        for (const TPerson& person : DemoWorld().Persons)
            add(person.Id, 0, PersonName(person), person.Categories);
        for (const TCompany& company : DemoWorld().Companies)
            add(company.Id, 1, company.Name, company.Categories);
    }
    return Stream("Kontakte", {Int("Bold_ID"), Int("Typ"), Str("DisplayName", 255)}, rows);
}

QByteArray Categories(int AParent)
{
    QList<QList<QVariant>> rows;
    for (const TCategory& category : DemoWorld().Categories)
        if (category.Parent == AParent)
            rows.append({category.Id, category.Name});
    return Stream("Kategorien", {Int("Bold_ID"), Str("Name", 255)}, rows);
}

QByteArray Workflows(int AList)
{
    QList<QList<QVariant>> rows;
    for (const TWorkflow& flow : DemoWorld().Workflows)
        if (flow.List == AList)
            rows.append({flow.Id, flow.Name, flow.Sender, flow.Receiver, flow.Subject, flow.Type, flow.Received,
                         Nullable(flow.Due)});
    return Stream("Workflows",
                  {Int("Bold_ID"), Str("Workflowname", 255), Str("Absender", 255), Memo("Empfaenger", 4000),
                   Str("Betreff", 255), Str("WorkflowTyp", 255), Dt("Empfangen"), Dt("Faelligkeit")},
                  rows);
}

QByteArray FollowUps()
{
    QList<QList<QVariant>> rows;
    for (const TFollowUp& item : DemoWorld().FollowUps)
        if (!item.Closed)
            rows.append({item.Id, item.Name, item.Due});
    return Stream("Wiedervorlagen", {Int("Bold_ID"), Str("Name", 255), Dt("DueDate")}, rows);
}

QList<QVariant> FolderObjectRow(const TDocument& ADocument)
{
    const TFolder* folder = FindFolder(ADocument.Folder);
    return {ADocument.Id,
            ADocument.Briefcase ? 1 : 0,
            ADocument.Name,
            folder ? folder->Reference : QString(),
            folder ? folder->Name : QString(),
            ADocument.Editor,
            ADocument.Created,
            ADocument.Changed,
            ADocument.ChangedBy,
            ADocument.Folder};
}

const QList<TWriterColumn>& FolderObjectColumns()
{
    static const QList<TWriterColumn> columns = {Int("Bold_ID"),
                                                 Int("Typ"),
                                                 Str("Name", 255),
                                                 Ansi("FolderReference", 40),
                                                 Str("FolderReferenceName", 255),
                                                 Str("Editor", 255),
                                                 Dt("CreationDate"),
                                                 Dt("LastChangeDate"),
                                                 Str("LastChangeUser", 70),
                                                 Int("FolderReferenceID")};
    return columns;
}

QByteArray FolderObjects(const std::function<bool(const TDocument&)>& AWhere, const QList<int>& AOrder = {})
{
    QList<QList<QVariant>> rows;
    if (!AOrder.isEmpty()) {
        for (const int id : AOrder)
            if (const TDocument* document = FindDocument(id); document && AWhere(*document))
                rows.append(FolderObjectRow(*document));
    } else {
        for (const TDocument& document : DemoWorld().Documents)
            if (AWhere(document))
                rows.append(FolderObjectRow(document));
    }
    return Stream("Ablageobjekte", FolderObjectColumns(), rows);
}

QByteArray Folders(int AParent)
{
    QList<QList<QVariant>> rows;
    for (const TFolder& folder : DemoWorld().Folders)
        if (folder.Parent == AParent)
            rows.append({folder.Id, folder.Name, folder.Reference, folder.Description});
    return Stream("Aktenzeichen", {Int("Bold_ID"), Str("Name", 255), Ansi("Reference", 40), Memo("Description", 2000)},
                  rows);
}

QByteArray Preview(int AId)
{
    const TDocument* document = FindDocument(AId);
    if (!document || document->Briefcase)
        return QStringLiteral("<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Vorschau</title>"
                              "</head><body><p>Keine Vorschau verfügbar.</p></body></html>")
            .toUtf8();
    QString body;
    for (const QString& page : document->Pages)
        body += QStringLiteral("<div class=\"page\"><p>%1</p></div>\n")
                    .arg(page.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
    if (document->Kind == TFileKind::Image)
        body = QStringLiteral("<p>Bilddatei (PNG), 240 × 160 Bildpunkte.</p>");
    const TFolder* folder = FindFolder(document->Folder);
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>body{font-family:sans-serif}.page{border:1px solid #ccc;margin:8px;padding:8px}"
                          "</style></head>\n<body><h1>%1</h1><p>Aktenzeichen %2 – %3, zuletzt geändert am %4 von %5"
                          "</p>\n%6</body></html>\n")
        .arg(document->Name.toHtmlEscaped(), folder ? folder->Reference.toHtmlEscaped() : QString(),
             folder ? folder->Name.toHtmlEscaped() : QString(),
             document->Changed.toString(QStringLiteral("dd.MM.yyyy hh:mm")), document->ChangedBy.toHtmlEscaped(), body)
        .toUtf8();
}

QByteArray BriefcaseTabs(int ABriefcase)
{
    QList<QList<QVariant>> rows;
    for (const TTab& tab : DemoWorld().Tabs)
        if (tab.Briefcase == ABriefcase)
            rows.append({tab.Id, tab.Name});
    return Stream("Register", {Int("Bold_ID"), Str("Name", 255)}, rows);
}

QByteArray TabDocuments(int ATab)
{
    QList<QList<QVariant>> rows;
    for (const TTab& tab : DemoWorld().Tabs) {
        if (tab.Id != ATab)
            continue;
        for (const int id : tab.Documents) {
            const TDocument* document = FindDocument(id);
            const TFolder* folder = document ? FindFolder(document->Folder) : nullptr;
            if (!document)
                continue;
            rows.append({document->Id, document->Name, folder ? folder->Reference : QString(),
                         folder ? folder->Name : QString(), document->Editor, document->Created, document->Changed,
                         document->ChangedBy, document->Folder, document->Extension});
        }
    }
    return Stream("Dokumente",
                  {Int("Bold_ID"), Str("Name", 255), Ansi("FolderReference", 40), Str("FolderReferenceName", 255),
                   Str("Editor", 255), Dt("CreationDate"), Dt("LastChangeDate"), Str("LastChangeUser", 70),
                   Int("FolderReferenceID"), Ansi("FileExtension", 10)},
                  rows);
}

// Records R19 and R22: the briefcase record stops at "CreationUser".
QByteArray DocumentRecord(int AId, bool ABriefcase)
{
    QList<TWriterColumn> columns = {Int("Bold_ID"),
                                    Str("Name", 255),
                                    Ansi("FolderReference", 40),
                                    Ansi("UniqueID", 30),
                                    Memo("Description", 2000),
                                    Dt("LastChangeDate"),
                                    Str("LastChangeUser", 70),
                                    Dt("CreationDate"),
                                    Str("CreationUser", 70)};
    if (!ABriefcase)
        columns += {Dt("DataLastChangeDate"), Str("DataLastChangeUser", 70), Ansi("FileExtension", 10)};
    QList<QList<QVariant>> rows;
    const TDocument* document = FindDocument(AId);
    if (document && document->Briefcase == ABriefcase) {
        const TFolder* folder = FindFolder(document->Folder);
        QList<QVariant> row = {document->Id,        document->Name,        folder ? folder->Reference : QString(),
                               document->UniqueID,  document->Description, document->Changed,
                               document->ChangedBy, document->Created,     document->CreatedBy};
        if (!ABriefcase)
            row += {document->DataChanged, document->DataChangedBy, document->Extension};
        rows.append(row);
    }
    return Stream(ABriefcase ? "Vorgangsmappe" : "Dokument", columns, rows);
}

QByteArray LinkedContacts(int ADocument)
{
    QList<QList<QVariant>> rows;
    for (const TLocalContact& c : DemoWorld().LocalContacts)
        if (c.Documents.contains(ADocument))
            rows.append({c.Id, c.Name1, c.Name2, c.Name3, c.GenuineKind, c.Salutation, c.Title, c.Street, c.Zip, c.City,
                         c.Email1, c.Email2, c.SaveAs, c.Phone1, c.Phone2, c.Mobile1, c.Mobile2});
    return Stream("LokaleKontakte",
                  {Int("Bold_ID"), Str("Name1", 30), Str("Name2", 80), Str("Name3", 80), Int("GenuineKind"),
                   Str("Salutation", 80), Str("Title", 80), Str("Street", 50), Ansi("Zip", 7), Str("City", 50),
                   Str("Email1", 255), Str("Email2", 255), Str("SaveAs", 255), Str("Phone1", 80), Str("Phone2", 80),
                   Str("Mobile1", 80), Str("Mobile2", 80)},
                  rows);
}

QByteArray LinkedTabs(int ADocument)
{
    QList<QList<QVariant>> rows;
    for (const TTab& tab : DemoWorld().Tabs) {
        if (!tab.Documents.contains(ADocument))
            continue;
        const TDocument* briefcase = FindDocument(tab.Briefcase);
        rows.append({tab.Id, tab.Name, tab.Briefcase, briefcase ? briefcase->Name : QString()});
    }
    return Stream("VorgangsRegister",
                  {Int("Bold_ID"), Str("Name", 255), Int("Briefcase_Bold_ID"), Str("BriefcaseName", 255)}, rows);
}

QByteArray WorkflowRecord(int AId)
{
    QList<QList<QVariant>> rows;
    for (const TWorkflow& flow : DemoWorld().Workflows)
        if (flow.Id == AId)
            rows.append({flow.Id, flow.Name, flow.Description, Nullable(flow.Due), flow.Comments, flow.Sender,
                         flow.Type, flow.Receiver, flow.Received, flow.Name});
    return Stream("Workflow",
                  {Int("Bold_ID"), Str("Name", 255), Memo("Description", 2000), Dt("DueDate"), Memo("Comments", 2000),
                   Str("Sender", 255), Str("Workflowtype", 255), Memo("Receiver", 4000), Dt("ReceivedDate"),
                   Str("WorkflowName", 255)},
                  rows);
}

QByteArray FollowUpRecord(int AId)
{
    QList<QList<QVariant>> rows;
    for (const TFollowUp& item : DemoWorld().FollowUps)
        if (item.Id == AId)
            rows.append({item.Id, item.Name, item.Due, item.Description, item.Closed});
    return Stream("Wiedervorlage",
                  {Int("Bold_ID"),
                   Str("Name", 255),
                   Dt("DueDate"),
                   Memo("Description", 2000),
                   {QStringLiteral("Closed"), TWriterType::Boolean, 0}},
                  rows);
}

QList<TWriterColumn> AddressColumns()
{
    return {Int("Bold_ID"),     Str("Name", 255),
            Str("Street", 50),  Ansi("Zip", 7),
            Str("City", 50),    Str("District", 50),
            Str("Country", 50), Str("Phone1", 30),
            Str("Phone2", 30),  Str("Fax1", 30),
            Str("Fax2", 30),    Str("Mobile1", 30),
            Str("Mobile2", 30), Str("Email1", 255),
            Str("Email2", 255), {QStringLiteral("IsPostAddress"), TWriterType::Boolean, 0}};
}

QList<QVariant> AddressRow(const TAddress& A)
{
    return {A.Id,     A.Name, A.Street, A.Zip,     A.City,    A.District, A.Country, A.Phone1,
            A.Phone2, A.Fax1, A.Fax2,   A.Mobile1, A.Mobile2, A.Email1,   A.Email2,  A.IsPostAddress};
}

QByteArray Addresses(const std::function<bool(const TAddress&)>& AWhere, const char* ATable)
{
    QList<QList<QVariant>> rows;
    for (const TAddress& address : DemoWorld().Addresses)
        if (AWhere(address))
            rows.append(AddressRow(address));
    return Stream(ATable, AddressColumns(), rows);
}

QByteArray FollowUpObjects(int AId)
{
    QList<QList<QVariant>> rows;
    for (const TFollowUp& item : DemoWorld().FollowUps)
        if (item.Id == AId)
            for (const TFollowUpObject& object : item.Objects)
                rows.append({object.Id, object.Name, object.Typ});
    return Stream("WiedervorlageObjekte", {Int("Bold_ID"), Str("Name", 255), Int("Typ")}, rows);
}

QByteArray PersonRecord(int AId)
{
    QList<QList<QVariant>> rows;
    if (const TPerson* p = FindPerson(AId))
        rows.append({p->Id, p->Surname, p->Forename, p->Salutation, p->Title, p->Function,
                     p->Birth.isValid() ? QVariant(p->Birth) : QVariant()});
    return Stream("Person",
                  {Int("Bold_ID"),
                   Str("Surname", 255),
                   Str("Forename", 255),
                   Str("SalutationType", 80),
                   Str("Title", 80),
                   Str("FunctionName", 80),
                   {QStringLiteral("DateOfBirth"), TWriterType::Date, 0}},
                  rows);
}

QByteArray CompanyRecord(int AId)
{
    QList<QList<QVariant>> rows;
    if (const TCompany* c = FindCompany(AId))
        rows.append({c->Id, c->Name, c->Name1, c->Name2});
    return Stream("Firma", {Int("Bold_ID"), Str("Name", 255), Str("Name1", 255), Str("Name2", 255)}, rows);
}

// Table M. Addresses of a person also list those of the person's company, with the person named.
QByteArray EmailTelephone(int AOwner, bool AEmail, bool ALocal)
{
    QList<QList<QVariant>> rows;
    auto add = [&](int AId, const QString& AOrganisation, const QString& APerson, const QString& ALabel,
                   const QString& AStreet, const QString& AZip, const QString& ACity, const QString& AValue,
                   const QString& AKind) {
        if (!AValue.isEmpty())
            rows.append({AId, AOrganisation, APerson, ALabel, AStreet, AZip, ACity, AValue, AKind});
    };
    auto addAddress = [&](const TAddress& A, const QString& AOrganisation, const QString& APerson) {
        if (AEmail) {
            add(A.Id, AOrganisation, APerson, A.Name, A.Street, A.Zip, A.City, A.Email1, QStringLiteral("E-Mail"));
            add(A.Id, AOrganisation, APerson, A.Name, A.Street, A.Zip, A.City, A.Email2, QStringLiteral("E-Mail 2"));
            return;
        }
        add(A.Id, AOrganisation, APerson, A.Name, A.Street, A.Zip, A.City, A.Phone1, QStringLiteral("Telefon"));
        add(A.Id, AOrganisation, APerson, A.Name, A.Street, A.Zip, A.City, A.Phone2, QStringLiteral("Telefon 2"));
        add(A.Id, AOrganisation, APerson, A.Name, A.Street, A.Zip, A.City, A.Mobile1, QStringLiteral("Mobil"));
        add(A.Id, AOrganisation, APerson, A.Name, A.Street, A.Zip, A.City, A.Mobile2, QStringLiteral("Mobil 2"));
        add(A.Id, AOrganisation, APerson, A.Name, A.Street, A.Zip, A.City, A.Fax1, QStringLiteral("Fax"));
    };
    if (ALocal) {
        for (const TLocalContact& c : DemoWorld().LocalContacts) {
            if (c.Id != AOwner)
                continue;
            const QString organisation = c.GenuineKind == 2 ? c.Name1 : QString();
            const QString person = c.GenuineKind == 2 ? QString() : c.SaveAs;
            TAddress address{};
            address.Id = c.Id;
            address.Street = c.Street;
            address.Zip = c.Zip;
            address.City = c.City;
            address.Phone1 = c.Phone1;
            address.Phone2 = c.Phone2;
            address.Mobile1 = c.Mobile1;
            address.Mobile2 = c.Mobile2;
            address.Email1 = c.Email1;
            address.Email2 = c.Email2;
            addAddress(address, organisation, person);
        }
    } else if (const TPerson* person = FindPerson(AOwner)) {
        const TCompany* company = FindCompany(person->Company);
        for (const TAddress& address : DemoWorld().Addresses)
            if (address.Owner == person->Id)
                addAddress(address, {}, PersonName(*person));
        for (const TAddress& address : DemoWorld().Addresses)
            if (company && address.Owner == company->Id)
                addAddress(address, company->Name, PersonName(*person));
    } else if (const TCompany* company = FindCompany(AOwner)) {
        for (const TAddress& address : DemoWorld().Addresses)
            if (address.Owner == company->Id)
                addAddress(address, company->Name, {});
    }
    return Stream(AEmail ? "EMail" : "Telefon",
                  {Int("Bold_ID"), Str("Organisation", 255), Str("Person", 510), Str("AdresseBezeichnung", 255),
                   Str("AdresseStrasse", 255), Str("AdressePLZ", 255), Str("AdresseOrt", 255), Str("EMailTelefon", 255),
                   Str("Typ", 255)},
                  rows);
}

QByteArray DocumentFile(int AId)
{
    QList<QList<QVariant>> rows;
    const TDocument* document = FindDocument(AId);
    if (document && !document->Briefcase) {
        QByteArray content;
        switch (document->Kind) {
        case TFileKind::Pdf:
        case TFileKind::PdfNoPrint:
            content = MakeDemoPdf(document->Name, document->Pages, document->Kind == TFileKind::PdfNoPrint);
            break;
        case TFileKind::Text:
            content = document->Pages.join(QLatin1String("\r\n")).toUtf8().prepend("\xEF\xBB\xBF");
            break;
        case TFileKind::Image:
            content = MakeDemoPng(240, 160);
            break;
        }
        rows.append({document->Name, document->Extension, content});
    }
    return Stream("Datei",
                  {Str("Name", 255), Ansi("FileExtension", 10), {QStringLiteral("Data"), TWriterType::Blob, 0}}, rows);
}

QString CategoryList(const QList<int>& ACategories)
{
    QStringList entries;
    for (const int id : ACategories)
        for (const TCategory& category : DemoWorld().Categories)
            if (category.Id == id)
                entries.append(QStringLiteral("\"%1=%2\"").arg(id).arg(category.Name));
    return entries.join(QLatin1Char(';'));
}

// Table N: one row per address of a contact, so a contact with several addresses spans several rows.
QByteArray SyncContacts()
{
    QList<QList<QVariant>> rows;
    auto addRows = [&](int AId, int ATyp, const QString& ADisplay, const QString& ASyncId, const QString& ACategory,
                       const QString& AFirst, const QString& ALast, const QString& AFunction, const QString& AOk1,
                       const QString& AOk2) {
        QList<const TAddress*> addresses;
        for (const TAddress& address : DemoWorld().Addresses)
            if (address.Owner == AId)
                addresses.append(&address);
        const TAddress empty{};
        if (addresses.isEmpty())
            addresses.append(&empty);
        for (const TAddress* a : addresses)
            rows.append({AId,     ATyp,    ADisplay,   ASyncId,    ACategory, AFirst,     ALast,     AFunction,
                         AOk1,    AOk2,    a->Street,  a->Zip,     a->City,   a->Country, a->Phone1, a->Phone2,
                         a->Fax1, a->Fax2, a->Mobile1, a->Mobile2, a->Email1, a->Email2});
    };
    for (const TPerson& p : DemoWorld().Persons)
        addRows(p.Id, 0, PersonName(p), QStringLiteral("P%1").arg(p.Id), CategoryList(p.Categories), p.Forename,
                p.Surname, {}, {}, {});
    for (const TCompany& c : DemoWorld().Companies)
        addRows(c.Id, 1, c.Name, QStringLiteral("F%1").arg(c.Id), CategoryList(c.Categories), {}, {},
                QStringLiteral("Zentrale"), c.Name1, c.Name2);
    QList<TWriterColumn> columns = {Int("Bold_ID"), Int("Typ"), Str("DisplayName", 255), Str("BoldSync_ID", 40)};
    for (const char* name : {"Category", "FirstName", "LastName", "APFunction", "OKName1", "OKName2", "AdrStreet",
                             "AdrZip", "AdrCity", "AdrCountry", "AdrPhone1", "AdrPhone2", "AdrFax1", "AdrFax2",
                             "AdrMobile1", "AdrMobile2", "AdrEMail1", "AdrEMail2"})
        columns.append(Str(name, 255));
    return Stream("Synchronisierung", columns, rows);
}

bool ContainsText(const QString& AHaystack, const QString& ANeedle)
{
    return ANeedle.isEmpty() || AHaystack.contains(ANeedle, Qt::CaseInsensitive);
}
} // namespace

QByteArray DemoDataAnswer(int32_t ACmd, const QString& AExpr)
{
    const TWorld& world = DemoWorld();
    switch (ACmd) {
    case 1:
        return Contacts([](int, const QString&, const QList<int>&) { return true; }, world.FavouriteContacts);
    case 2:
        return Contacts([](int, const QString&, const QList<int>&) { return true; }, world.RecentContacts);
    case 3:
        return Contacts([&](int, const QString& AName, const QList<int>&) { return ContainsText(AName, AExpr); });
    case 4: {
        const int category = ParseBoldId(AExpr);
        return Contacts([category](int, const QString&, const QList<int>& ACategories) {
            return category == 0 ? ACategories.isEmpty() : ACategories.contains(category);
        });
    }
    case 5:
        return Categories(ParseBoldId(AExpr));
    case 6:
    case 7:
    case 8:
        return Workflows(ACmd);
    case 9:
        return FollowUps();
    case 10:
        return FolderObjects([](const TDocument&) { return true; }, world.FavouriteFolderObjects);
    case 11:
        return FolderObjects([](const TDocument&) { return true; }, world.RecentFolderObjects);
    case 12:
        return FolderObjects([&](const TDocument& ADocument) {
            return ContainsText(ADocument.Name, AExpr) || ContainsText(ADocument.Description, AExpr);
        });
    case 13: {
        const int folder = ParseBoldId(AExpr);
        return FolderObjects([folder](const TDocument& ADocument) { return ADocument.Folder == folder; });
    }
    case 14:
        return Folders(ParseBoldId(AExpr));
    case 15:
        return Preview(ParseBoldId(AExpr));
    case 17:
        return BriefcaseTabs(ParseBoldId(AExpr));
    case 18:
        return TabDocuments(ParseBoldId(AExpr));
    case 19:
        return DocumentRecord(ParseBoldId(AExpr), false);
    case 20:
        return LinkedContacts(ParseBoldId(AExpr));
    case 21:
        return LinkedTabs(ParseBoldId(AExpr));
    case 22:
        return DocumentRecord(ParseBoldId(AExpr), true);
    case 23:
        return WorkflowRecord(ParseBoldId(AExpr));
    case 24:
        return FollowUpRecord(ParseBoldId(AExpr));
    case 25: {
        const int owner = ParseBoldId(AExpr);
        return Addresses([owner](const TAddress& A) { return A.Owner == owner; }, "Adressen");
    }
    case 26:
        return FollowUpObjects(ParseBoldId(AExpr));
    case 27:
        return PersonRecord(ParseBoldId(AExpr));
    case 28:
        return CompanyRecord(ParseBoldId(AExpr));
    case 29: {
        const int id = ParseBoldId(AExpr);
        return Addresses([id](const TAddress& A) { return A.Id == id; }, "Adresse");
    }
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35: {
        const int owner = ParseBoldId(AExpr);
        const bool email = ACmd % 2 == 0;
        if (ACmd <= 31 && !FindPerson(owner))
            return EmailTelephone(-1, email, false);
        if ((ACmd == 32 || ACmd == 33) && !FindCompany(owner))
            return EmailTelephone(-1, email, false);
        return EmailTelephone(owner, email, ACmd >= 34);
    }
    case 36:
    case 37:
    case 38:
    case 39:
        return DocumentFile(ParseBoldId(AExpr));
    case 40:
        return SyncContacts();
    default:
        throw Exception(QStringLiteral("Unbekanntes Kommando %1").arg(ACmd));
    }
}

QByteArray MakeFolderObjectsStream(int ARowCount, int AVersion)
{
    static const QStringList names = {QStringLiteral("Rechnung"),       QStringLiteral("Angebot"),
                                      QStringLiteral("Lieferschein"),   QStringLiteral("Vertrag"),
                                      QStringLiteral("Gesprächsnotiz"), QStringLiteral("Übergabeprotokoll")};
    static const QStringList editors = {QStringLiteral("Anna Schäfer"), QStringLiteral("Max Müller"),
                                        QStringLiteral("Jürgen Weiß"), QStringLiteral("Sophie Köhler")};
    TWriterTable table;
    table.Name = QStringLiteral("Ablageobjekte");
    table.Columns = FolderObjectColumns();
    table.Rows.reserve(ARowCount);
    const QDateTime base = At(2020, 1, 1, 8, 0);
    // A fixed multiplicative sequence scatters the names, so sorting has real work to do.
    uint32_t seed = 12345;
    for (int i = 0; i < ARowCount; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int folder = 8000 + static_cast<int>(seed % 500);
        TWriterRow row;
        row.Original = QList<QVariant>{100000 + i,
                                       static_cast<int>((seed >> 8) % 5 == 0),
                                       QStringLiteral("%1 %2-%3")
                                           .arg(names[(seed >> 4) % names.size()])
                                           .arg(2020 + (seed >> 12) % 5)
                                           .arg((seed >> 16) % 100000, 5, 10, QLatin1Char('0')),
                                       QStringLiteral("%1.%2")
                                           .arg(folder / 100, 2, 10, QLatin1Char('0'))
                                           .arg(folder % 100, 3, 10, QLatin1Char('0')),
                                       QStringLiteral("Akte %1").arg(folder),
                                       editors[(seed >> 20) % editors.size()],
                                       base.addSecs(static_cast<qint64>(i) * 600),
                                       base.addSecs(static_cast<qint64>(i) * 600 + 86400),
                                       QStringLiteral("benutzer%1").arg((seed >> 24) % 40),
                                       folder};
        table.Rows.append(std::move(row));
    }
    TWriterOptions options;
    options.Version = AVersion;
    return WriteDatasetStream({table}, {}, options);
}
