/*
 * Builds the document-side answers: folder-object lists, folder tree levels, briefcase tabs,
 * document and briefcase records, the HTML preview and file contents. Each function scans the
 * world's documents, folders or tabs. FindFolder supplies the reference and folder-name columns,
 * which stay empty when no folder is found. Briefcases sit in the same document list and differ
 * only by their Briefcase flag; records, previews and files check that flag, so a document ID is
 * not answered as a briefcase or the other way round. FolderObjectColumns is also used for the
 * generated benchmark table, so every row builder must keep its ten-column order.
 */
#include "uDemoDocuments.h"

#include "uDemoFiles.h"
#include "uDemoTables.h"

namespace Demo {
namespace {
// Briefcases get Typ 1 and plain documents Typ 0. Values follow the order of FolderObjectColumns.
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
} // namespace

// A function-local static, built on the first call and returned by reference for the rest of the
// program.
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

QByteArray FolderObjects(const std::function<bool(const TDocument&)>& AWhere, const QList<int>& AOrder)
{
    QList<QList<QVariant>> rows;
    // With an order list, IDs come in that order; unknown IDs and those AWhere rejects are
    // skipped. Without one, all documents, briefcases included, come in world order.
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

// Lists only the direct children of AParent.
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
    // Unknown IDs and briefcases get the same fixed page.
    if (!document || document->Briefcase)
        return QStringLiteral("<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Vorschau</title>"
                              "</head><body><p>Keine Vorschau verfügbar.</p></body></html>")
            .toUtf8();
    QString body;
    // Each page is HTML-escaped before its newlines become <br>, so the inserted tags are not
    // escaped. For example, "a<b" then newline then "c" becomes a&lt;b<br>c.
    for (const QString& page : document->Pages)
        body += QStringLiteral("<div class=\"page\"><p>%1</p></div>\n")
                    .arg(page.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
    // For images the page text is dropped and replaced by a fixed description that matches the
    // picture DocumentFile makes.
    if (document->Kind == TFileKind::Image)
        body = QStringLiteral("<p>Bilddatei (PNG), 240 × 160 Bildpunkte.</p>");
    const TFolder* folder = FindFolder(document->Folder);
    // The multi-argument arg fills %1 to %6 in one pass, so a percent sign in a name is not
    // substituted again. %1, the escaped name, fills both the title and the heading.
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

// Rows follow the tab's own document order; IDs with no document are skipped. These ten columns
// differ from the folder objects: there is no Typ, and FileExtension comes last.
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

// Briefcase records have nine columns; document records add three data-change and extension
// columns, twelve in all.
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
    // A row is written only when the Briefcase flag matches the command. Otherwise the table keeps
    // its columns and has no rows.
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

QByteArray LinkedTabs(int ADocument)
{
    QList<QList<QVariant>> rows;
    for (const TTab& tab : DemoWorld().Tabs) {
        if (!tab.Documents.contains(ADocument))
            continue;
        // A tab's briefcase is itself an entry in the document list, so its name comes from
        // FindDocument.
        const TDocument* briefcase = FindDocument(tab.Briefcase);
        rows.append({tab.Id, tab.Name, tab.Briefcase, briefcase ? briefcase->Name : QString()});
    }
    return Stream("VorgangsRegister",
                  {Int("Bold_ID"), Str("Name", 255), Int("Briefcase_Bold_ID"), Str("BriefcaseName", 255)}, rows);
}

// Briefcases and unknown IDs give a table with the three columns and no rows.
QByteArray DocumentFile(int AId)
{
    QList<QList<QVariant>> rows;
    const TDocument* document = FindDocument(AId);
    if (document && !document->Briefcase) {
        QByteArray content;
        switch (document->Kind) {
        case TFileKind::Pdf:
        case TFileKind::PdfNoPrint:
            // Both PDF kinds share one generator; the third argument tells it whether the kind is
            // PdfNoPrint.
            content = MakeDemoPdf(document->Name, document->Pages, document->Kind == TFileKind::PdfNoPrint);
            break;
        case TFileKind::Text:
            // Text pages are joined with CR LF line ends and encoded as UTF-8, and a fixed
            // three-byte prefix is then added in front.
            content = document->Pages.join(QLatin1String("\r\n")).toUtf8().prepend("\xEF\xBB\xBF");
            break;
        case TFileKind::Image:
            // The fixed 240 × 160 size matches the text the preview shows for images.
            content = MakeDemoPng(240, 160);
            break;
        }
        rows.append({document->Name, document->Extension, content});
    }
    return Stream("Datei",
                  {Str("Name", 255), Ansi("FileExtension", 10), {QStringLiteral("Data"), TWriterType::Blob, 0}}, rows);
}
} // namespace Demo
