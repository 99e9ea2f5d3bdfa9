/*
 * Defines the list of objects linked to a follow-up, with a Name column and an integer Typ column.
 * FillItem picks the icon by Typ. EditCurrentObject opens a dialog by the same Typ: 0 workflow, 2
 * document, 4 briefcase, 5 person and 6 company.
 */
#include "eListFollowupObjects.h"

#include "uFMXUIListener.h"

namespace {
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListFollowupObjects");
    def.Columns = {
        {QStringLiteral("Name"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("Typ"), TFieldType::dtInt32, 0, QString(), true},
    };
    def.ItemLayout = BaseItemLayout();
    return def;
}
} // namespace

TfamListFollowupObjects::TfamListFollowupObjects(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{}

void TfamListFollowupObjects::FillItem(int ARow, TListItemContent& AContent) const
{
    SetText(AContent, QStringLiteral("Name"), FieldText(ARow, QStringLiteral("Name")));
    // The icon depends only on Typ. A value outside 0 to 6 gets -1, which paint skips, so that
    // item shows text alone.
    switch (FieldInteger(ARow, QStringLiteral("Typ"))) {
    case 0:
        AContent.Icon = 85;
        break;
    case 1:
        AContent.Icon = 23;
        break;
    case 2:
        AContent.Icon = 78;
        break;
    case 3:
        AContent.Icon = 2;
        break;
    case 4:
        AContent.Icon = 75;
        break;
    case 5:
        AContent.Icon = 80;
        break;
    case 6:
        AContent.Icon = 77;
        break;
    default:
        AContent.Icon = -1;
        break;
    }
}

// Reads the selected row into a TFollowUpObject, asks GetBoldIdList for the list belonging to its
// Typ, and opens that Typ's dialog with the object's Bold ID and the list. Typ 1 and 3, which
// still get icons, and any unknown Typ show the "Nicht unterstützt" warning instead.
void TfamListFollowupObjects::EditCurrentObject()
{
    TFollowUpObject object;
    GetSelectedObject(*MemTable(), &object);
    QList<int32_t> list;
    GetBoldIdList(&list, object.Typ());
    switch (object.Typ()) {
    case 0:
        Openers().OpenWorkflowDialog(nullptr, object.Bold_ID(), list);
        break;
    case 2:
        Openers().OpenDocumentDialog(nullptr, object.Bold_ID(), list);
        break;
    case 4:
        Openers().OpenBriefcaseDialog(nullptr, object.Bold_ID(), list);
        break;
    case 5:
        Openers().OpenPersonDialog(nullptr, object.Bold_ID(), list);
        break;
    case 6:
        Openers().OpenCompanyDialog(nullptr, object.Bold_ID(), list);
        break;
    default:
        Openers().ShowWarning(QStringLiteral("Nicht unterstützt"));
        break;
    }
}
