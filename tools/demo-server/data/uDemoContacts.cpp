/*
 * Builds the demo server's contact answers as dataset streams. Each public function scans the
 * shared sample world from DemoWorld(), builds one QVariant list per matching record in the same
 * order as its column list, and passes the table name, columns and rows to Stream. Persons always
 * get Typ 0 and companies Typ 1, both in the contact list and in the sync table. The
 * anonymous-namespace helpers keep the address columns and address values in step, and turn
 * category IDs into a quoted list. No state is kept between calls, so each result depends only on
 * the arguments and the sample world.
 */
#include "uDemoContacts.h"

#include "uDemoTables.h"

namespace Demo {
namespace {
// Sixteen columns whose positions match the sixteen values of AddressRow; IsPostAddress is built
// as a plain TWriterColumn so it can carry the Boolean type. Reordering one list without the other
// would put values under the wrong column.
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

// Values go in exactly the column order of AddressColumns, from Id through IsPostAddress.
QList<QVariant> AddressRow(const TAddress& A)
{
    return {A.Id,     A.Name, A.Street, A.Zip,     A.City,    A.District, A.Country, A.Phone1,
            A.Phone2, A.Fax1, A.Fax2,   A.Mobile1, A.Mobile2, A.Email1,   A.Email2,  A.IsPostAddress};
}

// For each ID in ACategories, in that order, every category with that ID is searched for; IDs with
// no category are dropped, and an empty list gives an empty string.
QString CategoryList(const QList<int>& ACategories)
{
    QStringList entries;
    for (const int id : ACategories)
        for (const TCategory& category : DemoWorld().Categories)
            if (category.Id == id)
                entries.append(QStringLiteral("\"%1=%2\"").arg(id).arg(category.Name));
    // Entries are joined with semicolons, so IDs {3, 7} with categories named A and B give
    // "3=A";"7=B", each entry in double quotes. If only 3 exists, the result is just "3=A" in
    // quotes.
    return entries.join(QLatin1Char(';'));
}
} // namespace

// AWhere sees every candidate's ID, display name and categories. Only candidates it accepts become
// rows of the three columns Bold_ID, Typ and DisplayName.
QByteArray Contacts(const TContactFilter& AWhere, const QList<int>& AOrder)
{
    QList<QList<QVariant>> rows;
    // Shared by both branches so the filter and the row layout are applied the same way, whatever
    // the source of the IDs.
    auto add = [&](int AId, int ATyp, const QString& AName, const QList<int>& ACategories) {
        if (AWhere(AId, AName, ACategories))
            rows.append({AId, ATyp, AName});
    };
    // With an order list, each ID is tried as a person first, so an ID held by both a person and a
    // company yields the person. IDs that match neither are skipped, and an ID listed twice gives
    // two rows.
    if (!AOrder.isEmpty()) {
        for (const int id : AOrder) {
            if (const TPerson* person = FindPerson(id))
                add(id, 0, PersonName(*person), person->Categories);
            else if (const TCompany* company = FindCompany(id))
                add(id, 1, company->Name, company->Categories);
        }
    } else {
        // Without an order list, all persons come first and then all companies, each in the
        // world's order.
        for (const TPerson& person : DemoWorld().Persons)
            add(person.Id, 0, PersonName(person), person.Categories);
        for (const TCompany& company : DemoWorld().Companies)
            add(company.Id, 1, company.Name, company.Categories);
    }
    return Stream("Kontakte", {Int("Bold_ID"), Int("Typ"), Str("DisplayName", 255)}, rows);
}

// Only the direct children whose Parent equals AParent are listed; deeper levels need another call
// with a child's ID.
QByteArray Categories(int AParent)
{
    QList<QList<QVariant>> rows;
    for (const TCategory& category : DemoWorld().Categories)
        if (category.Parent == AParent)
            rows.append({category.Id, category.Name});
    return Stream("Kategorien", {Int("Bold_ID"), Str("Name", 255)}, rows);
}

// The caller chooses the table name, so one set of columns serves both the address list and the
// single address record.
QByteArray Addresses(const std::function<bool(const TAddress&)>& AWhere, const char* ATable)
{
    QList<QList<QVariant>> rows;
    for (const TAddress& address : DemoWorld().Addresses)
        if (AWhere(address))
            rows.append(AddressRow(address));
    return Stream(ATable, AddressColumns(), rows);
}

// Gives at most one row for each person the lookup returns; an unknown ID still yields the columns
// with no rows.
QByteArray PersonRecord(int AId)
{
    QList<QList<QVariant>> rows;
    // An invalid birth date becomes an invalid QVariant, which the writer treats as null rather
    // than writing a date.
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

// As with PersonRecord, an unknown ID leaves the table with its four columns and no rows.
QByteArray CompanyRecord(int AId)
{
    QList<QList<QVariant>> rows;
    if (const TCompany* c = FindCompany(AId))
        rows.append({c->Id, c->Name, c->Name1, c->Name2});
    return Stream("Firma", {Int("Bold_ID"), Str("Name", 255), Str("Name1", 255), Str("Name2", 255)}, rows);
}

QByteArray EmailTelephone(int AOwner, bool AEmail, bool ALocal)
{
    QList<QList<QVariant>> rows;
    // Turns one address into a row for each non-empty value. An address with none of the wanted
    // values adds nothing.
    auto addAddress = [&](const TAddress& A, const QString& AOrganisation, const QString& APerson) {
        auto add = [&](const QString& AValue, const QString& AKind) {
            if (!AValue.isEmpty())
                rows.append({A.Id, AOrganisation, APerson, A.Name, A.Street, A.Zip, A.City, AValue, AKind});
        };
        // In e-mail mode only the two e-mail fields are used, and the early return keeps telephone
        // numbers out.
        if (AEmail) {
            add(A.Email1, QStringLiteral("E-Mail"));
            add(A.Email2, QStringLiteral("E-Mail 2"));
            return;
        }
        // In telephone mode, rows follow this order: two phones, two mobiles, then Fax1, each with
        // its own Typ label.
        add(A.Phone1, QStringLiteral("Telefon"));
        add(A.Phone2, QStringLiteral("Telefon 2"));
        add(A.Mobile1, QStringLiteral("Mobil"));
        add(A.Mobile2, QStringLiteral("Mobil 2"));
        add(A.Fax1, QStringLiteral("Fax"));
    };
    // Local contacts are matched by their own Id. Kind 2 is listed under its Name1 as the
    // organisation; any other kind is listed under SaveAs as the person.
    if (ALocal) {
        for (const TLocalContact& c : DemoWorld().LocalContacts) {
            if (c.Id != AOwner)
                continue;
            const QString organisation = c.GenuineKind == 2 ? c.Name1 : QString();
            const QString person = c.GenuineKind == 2 ? QString() : c.SaveAs;
            // Value-initialised, so fields not copied here, such as Name and the fax numbers, stay
            // empty; Name fills AdresseBezeichnung, and the empty fax fields are then skipped by
            // add.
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
        // A person's Company may match no company, so the second loop checks company before it is
        // dereferenced.
        const TCompany* company = FindCompany(person->Company);
        // The person's own addresses come first with no organisation; the company's addresses
        // follow, named with both the company and the person.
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
    // The table name depends on the mode. An owner found in none of the three branches gives a
    // table with the nine columns and no rows.
    return Stream(AEmail ? "EMail" : "Telefon",
                  {Int("Bold_ID"), Str("Organisation", 255), Str("Person", 510), Str("AdresseBezeichnung", 255),
                   Str("AdresseStrasse", 255), Str("AdressePLZ", 255), Str("AdresseOrt", 255), Str("EMailTelefon", 255),
                   Str("Typ", 255)},
                  rows);
}

QByteArray LinkedContacts(int ADocument)
{
    QList<QList<QVariant>> rows;
    // Every local contact whose Documents list holds ADocument gives one row of seventeen values
    // in column order.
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

QByteArray SyncContacts()
{
    QList<QList<QVariant>> rows;
    auto addRows = [&](int AId, int ATyp, const QString& ADisplay, const QString& ASyncId, const QString& ACategory,
                       const QString& AFirst, const QString& ALast, const QString& AFunction, const QString& AOk1,
                       const QString& AOk2) {
        // Pointers into the world's address list; they stay valid because that list is not changed
        // during the call.
        QList<const TAddress*> addresses;
        for (const TAddress& address : DemoWorld().Addresses)
            if (address.Owner == AId)
                addresses.append(&address);
        // A contact without addresses still gets one row, with every address column empty. The
        // local empty outlives the loop below that reads it.
        const TAddress empty{};
        if (addresses.isEmpty())
            addresses.append(&empty);
        for (const TAddress* a : addresses)
            rows.append({AId,     ATyp,    ADisplay,   ASyncId,    ACategory, AFirst,     ALast,     AFunction,
                         AOk1,    AOk2,    a->Street,  a->Zip,     a->City,   a->Country, a->Phone1, a->Phone2,
                         a->Fax1, a->Fax2, a->Mobile1, a->Mobile2, a->Email1, a->Email2});
    };
    // Persons get sync ID "P" plus their ID (person 12 gives "P12"), along with first and last
    // names, and no function or organisation names.
    for (const TPerson& p : DemoWorld().Persons)
        addRows(p.Id, 0, PersonName(p), QStringLiteral("P%1").arg(p.Id), CategoryList(p.Categories), p.Forename,
                p.Surname, {}, {}, {});
    // Companies get sync ID "F" plus their ID, the function "Zentrale" and Name1 and Name2 as
    // organisation names, with no first or last name.
    for (const TCompany& c : DemoWorld().Companies)
        addRows(c.Id, 1, c.Name, QStringLiteral("F%1").arg(c.Id), CategoryList(c.Categories), {}, {},
                QStringLiteral("Zentrale"), c.Name1, c.Name2);
    // The first four columns have their own types. The eighteen names that follow are all strings
    // of size 255, listed in the order of the row values above.
    QList<TWriterColumn> columns = {Int("Bold_ID"), Int("Typ"), Str("DisplayName", 255), Str("BoldSync_ID", 40)};
    for (const char* name : {"Category", "FirstName", "LastName", "APFunction", "OKName1", "OKName2", "AdrStreet",
                             "AdrZip", "AdrCity", "AdrCountry", "AdrPhone1", "AdrPhone2", "AdrFax1", "AdrFax2",
                             "AdrMobile1", "AdrMobile2", "AdrEMail1", "AdrEMail2"})
        columns.append(Str(name, 255));
    return Stream("Synchronisierung", columns, rows);
}
} // namespace Demo
