/*
 * Defines the document list with nine columns and a taller item that carries an extra Detail2
 * text. Each item shows the document name, its folder reference with the folder name, and a line
 * of editor and date fields. EditCurrentObject opens the document dialog for the selected Bold ID.
 */
#include "eListDocuments.h"

#include "uFMXUIListener.h"

namespace {
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListDocuments");
    def.Columns = {
        {QStringLiteral("Name"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("FolderReference"), TFieldType::dtWideString, 40, QStringLiteral("Aktenzeichen"), true},
        {QStringLiteral("FolderReferenceName"), TFieldType::dtWideString, 255, QString(), false},
        {QStringLiteral("Editor"), TFieldType::dtWideString, 255, QStringLiteral("Sachbearbeiter"), true},
        {QStringLiteral("CreationDate"), TFieldType::dtDateTime, 0, QStringLiteral("Erstellungsdatum"), true},
        {QStringLiteral("LastChangeDate"), TFieldType::dtDateTime, 0, QStringLiteral("Letzte Änderung"), true},
        {QStringLiteral("LastChangeUser"), TFieldType::dtWideString, 70, QStringLiteral("Letzter Änderungsbenutzer"),
         true},
        {QStringLiteral("FolderReferenceID"), TFieldType::dtInt32, 0, QString(), false},
        {QStringLiteral("FileExtension"), TFieldType::dtWideString, 10, QStringLiteral("Dateierweiterung"), true},
    };
    def.ItemLayout = BaseItemLayout();
    def.ItemLayout.ItemHeight = 100;
    // Detail2 is appended after the base texts, and SetText finds it by name like the others.
    def.ItemLayout.Texts.push_back(ExtraItemText(QStringLiteral("Detail2"), 75, true));
    return def;
}
} // namespace

TfamListDocuments::TfamListDocuments(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{}

void TfamListDocuments::FillItem(int ARow, TListItemContent& AContent) const
{
    SetText(AContent, QStringLiteral("Name"), FieldText(ARow, QStringLiteral("Name")));
    // The folder reference comes first and its name second, separated by " - ".
    SetText(AContent, QStringLiteral("Detail"),
            JoinFilled({FieldText(ARow, QStringLiteral("FolderReference")),
                        FieldText(ARow, QStringLiteral("FolderReferenceName"))},
                       QStringLiteral(" - ")));
    // Four labelled fields share one line, separated by commas. The dates come through FieldText,
    // so they are written as FieldText renders a dtDateTime value.
    SetText(AContent, QStringLiteral("Detail2"),
            JoinFilled({Labelled(QStringLiteral("Sachbearbeiter: "), FieldText(ARow, QStringLiteral("Editor"))),
                        Labelled(QStringLiteral("Erstellt am: "), FieldText(ARow, QStringLiteral("CreationDate"))),
                        Labelled(QStringLiteral("Geändert am: "), FieldText(ARow, QStringLiteral("LastChangeDate"))),
                        Labelled(QStringLiteral("Geändert von: "), FieldText(ARow, QStringLiteral("LastChangeUser")))},
                       QStringLiteral(", ")));
    AContent.Icon = 78;
}

void TfamListDocuments::EditCurrentObject()
{
    QList<int32_t> list;
    // Called with -1 rather than a Typ; the document columns have no Typ.
    GetBoldIdList(&list, -1);
    Openers().OpenDocumentDialog(nullptr, GetSelectedBoldId(), list);
}
