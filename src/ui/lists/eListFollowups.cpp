/*
 * Defines the follow-up list. Each item shows the follow-up's name, with its due date labelled
 * "Fälligkeit: " as the detail, and editing opens the follow-up dialog for the selected Bold ID.
 */
#include "eListFollowups.h"

#include "uFMXUIListener.h"

namespace {
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListFollowups");
    def.Columns = {
        {QStringLiteral("Name"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("DueDate"), TFieldType::dtDateTime, 0, QStringLiteral("Ablaufdatum"), true},
    };
    def.ItemLayout = BaseItemLayout();
    return def;
}
} // namespace

TfamListFollowups::TfamListFollowups(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{}

void TfamListFollowups::FillItem(int ARow, TListItemContent& AContent) const
{
    SetText(AContent, QStringLiteral("Name"), FieldText(ARow, QStringLiteral("Name")));
    SetText(AContent, QStringLiteral("Detail"),
            Labelled(QStringLiteral("Fälligkeit: "), FieldText(ARow, QStringLiteral("DueDate"))));
    AContent.Icon = 81;
}

void TfamListFollowups::EditCurrentObject()
{
    QList<int32_t> list;
    // Called with -1 rather than a Typ; the follow-up columns have no Typ.
    GetBoldIdList(&list, -1);
    Openers().OpenFollowupDialog(nullptr, GetSelectedBoldId(), list);
}
