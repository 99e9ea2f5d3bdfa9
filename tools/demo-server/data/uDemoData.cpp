/*
 * Maps the demo server's numbered commands onto the sample data. DemoDataAnswer parses the
 * expression where a command needs an ID and sends the call to a table builder in this file or in
 * the contacts and documents files. Each builder returns one dataset stream, except the preview,
 * which returns HTML. The workflow builders here also take a list of workflows that arrived at run
 * time, searched after the world's own; DemoInboxAnswer and DemoWorkflowRecord pass that list in.
 * MakeFolderObjectsStream works apart from the commands: it generates a large folder-objects table
 * from a fixed sequence and writes it at a chosen format version through WriteDatasetStream.
 */
#include "uDemoData.h"

#include "uDatasetWriter.h"
#include "uDemoContacts.h"
#include "uDemoDocuments.h"
#include "uDemoTables.h"

#include "core/uExceptions.h"

#include <QDateTime>

namespace {
using namespace Demo;

// Builds a date and time of day, in local time by QDateTime's default. An impossible date gives an
// invalid QDateTime.
QDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0)
{
    return QDateTime(QDate(AYear, AMonth, ADay), QTime(AHour, AMinute));
}

// AList is compared with each workflow's List. DemoDataAnswer passes the command number 6, 7 or 8
// itself, so list values must use those numbers.
QByteArray Workflows(int AList, const QList<TWorkflow>& AArrived = {})
{
    QList<QList<QVariant>> rows;
    // The world's workflows come first and the arrived ones follow, so new arrivals appear at the
    // end of the table.
    for (const TWorkflow& flow : DemoWorld().Workflows + AArrived)
        if (flow.List == AList)
            rows.append({flow.Id, flow.Name, flow.Sender, flow.Receiver, flow.Subject, flow.Type, flow.Received,
                         Nullable(flow.Due)});
    return Stream("Workflows",
                  {Int("Bold_ID"), Str("Workflowname", 255), Str("Absender", 255), Memo("Empfaenger", 4000),
                   Str("Betreff", 255), Str("WorkflowTyp", 255), Dt("Empfangen"), Dt("Faelligkeit")},
                  rows);
}

// Only follow-ups not yet closed are listed; FollowUpRecord below also finds closed ones.
QByteArray FollowUps()
{
    QList<QList<QVariant>> rows;
    for (const TFollowUp& item : DemoWorld().FollowUps)
        if (!item.Closed)
            rows.append({item.Id, item.Name, item.Due});
    return Stream("Wiedervorlagen", {Int("Bold_ID"), Str("Name", 255), Dt("DueDate")}, rows);
}

// Arrived workflows are searched after the world's, so an ID found in both gives two rows.
QByteArray WorkflowRecord(int AId, const QList<TWorkflow>& AArrived = {})
{
    QList<QList<QVariant>> rows;
    // Ten values for ten columns; Name is written twice, once under Name and once under
    // WorkflowName.
    for (const TWorkflow& flow : DemoWorld().Workflows + AArrived)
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

// Lists the objects of every follow-up with the ID; an unknown ID gives no rows.
QByteArray FollowUpObjects(int AId)
{
    QList<QList<QVariant>> rows;
    for (const TFollowUp& item : DemoWorld().FollowUps)
        if (item.Id == AId)
            for (const TFollowUpObject& object : item.Objects)
                rows.append({object.Id, object.Name, object.Typ});
    return Stream("WiedervorlageObjekte", {Int("Bold_ID"), Str("Name", 255), Int("Typ")}, rows);
}

// An empty needle matches everything, so an empty search expression lists all contacts or
// documents.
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
        // Favourites and recent contacts use a filter that accepts everyone, so the world's ID
        // list alone decides the rows and their order.
        return Contacts([](int, const QString&, const QList<int>&) { return true; }, world.FavouriteContacts);
    case 2:
        return Contacts([](int, const QString&, const QList<int>&) { return true; }, world.RecentContacts);
    case 3:
        return Contacts([&](int, const QString& AName, const QList<int>&) { return ContainsText(AName, AExpr); });
    // Category 0 selects contacts with no category at all instead of contacts tagged with 0.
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
        // A document matches when its name or its description contains the expression, ignoring
        // case.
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
    // Even commands answer e-mail and odd ones telephone: 30/31 for persons, 32/33 for companies,
    // 34/35 for local contacts. For example, 33 gives telephone numbers of a company.
    case 35: {
        const int owner = ParseBoldId(AExpr);
        const bool email = ACmd % 2 == 0;
        // EmailTelephone tries a person before a company, so these checks stop an ID of the wrong
        // kind from being answered with the other kind's data; they pass -1 as the owner in its
        // place.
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
        // All four file commands give the same file stream for the ID.
        return DocumentFile(ParseBoldId(AExpr));
    case 40:
        return SyncContacts();
    default:
        // The message includes the command number, for example "Unbekanntes Kommando 16".
        throw Exception(QStringLiteral("Unbekanntes Kommando %1").arg(ACmd));
    }
}

// The seed is fixed, so the same ARowCount always produces the same rows. Rows go into the
// Original block directly, so no filter or lookup is needed.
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
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined for any row
        // count. Different bit ranges of the seed below pick the name, year, number, editor and
        // user.
        seed = seed * 1103515245u + 12345u;
        // Folder IDs fall in 8000 to 8499.
        const int folder = 8000 + static_cast<int>(seed % 500);
        TWriterRow row;
        // Values follow FolderObjectColumns. Typ is 1 when (seed >> 8) % 5 is 0, otherwise 0.
        // Folder 8123 gives reference "81.023" (81 padded to two digits, 23 to three) and name
        // "Akte 8123". Row i is created i × 600 s after the base time, so row 3 falls at 08:30,
        // and is changed exactly one day later.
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
    // Only the version is set; the other options keep their defaults.
    TWriterOptions options;
    options.Version = AVersion;
    return WriteDatasetStream({table}, {}, options);
}

QByteArray DemoInboxAnswer(const QList<TWorkflow>& AArrived)
{
    // Command 6's list, extended with the workflows that arrived at run time.
    return Workflows(6, AArrived);
}

QByteArray DemoWorkflowRecord(const TWorkflow& AFlow)
{
    // Passing AFlow as the arrived list lets WorkflowRecord find it by its own ID. A world
    // workflow with the same ID would add a second row.
    return WorkflowRecord(AFlow.Id, {AFlow});
}
