/*
 * Lists follow-up objects by name and type, with an icon chosen by type. Editing reads the
 * selected row into a TFollowUpObject and collects a Bold ID list for its type. It then opens the
 * dialog that matches that type, passing the object's ID and the list.
 */
#include "eListFollowupObjects.h"

#include "ui/dialogs/uFMXUIListener.h"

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

TfamListFollowupObjects::TfamListFollowupObjects(QWidget* AParent)
    : TfamListBase(AParent, FrameDef())
{}

void TfamListFollowupObjects::FillItem(int ARow, TListItemContent& AContent) const
{
    SetText(AContent, QStringLiteral("Name"), FieldText(ARow, QStringLiteral("Name")));
    // Typ values 0 to 6 each get an icon; any other value sets Icon to -1.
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

void TfamListFollowupObjects::EditCurrentObject()
{
    // Reads the current row of the memory table, gathers the ID list for its type, then dispatches
    // on the type. Types 1 and 3 have an icon in FillItem but no case here, so like unknown types
    // they end in the "Nicht unterstützt" warning.
    TFollowUpObject object;
    GetSelectedObject(*MemTable(), &object);
    QList<int32_t> list;
    GetBoldIdList(&list, object.Typ());
    switch (object.Typ()) {
    case 0:
        OpenWorkflowDialog(nullptr, object.Bold_ID(), list);
        break;
    case 2:
        OpenDocumentDialog(nullptr, object.Bold_ID(), list);
        break;
    case 4:
        OpenBriefcaseDialog(nullptr, object.Bold_ID(), list);
        break;
    case 5:
        OpenPersonDialog(nullptr, object.Bold_ID(), list);
        break;
    case 6:
        OpenCompanyDialog(nullptr, object.Bold_ID(), list);
        break;
    default:
        ShowWarning(QStringLiteral("Nicht unterstützt"));
        break;
    }
}
