/*
 * Defines the folder list used by the folder selection dialog. It has Name, Reference and
 * Description columns and no toolbar, and each item shows the reference and name on one line, the
 * description as its detail and one fixed icon.
 */
#include "eListFolders.h"

namespace {
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListFolders");
    def.Columns = {
        {QStringLiteral("Name"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("Reference"), TFieldType::dtWideString, 40, QStringLiteral("Aktenzeichen"), true},
        {QStringLiteral("Description"), TFieldType::dtWideString, 2000, QString(), false},
    };
    def.ItemLayout = BaseItemLayout();
    return def;
}
} // namespace

TfamListFolders::TfamListFolders(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{
    // The folder selection dialog handles clicks itself.
    ShowToolbar(false);
}

void TfamListFolders::FillItem(int ARow, TListItemContent& AContent) const
{
    // The reference comes before the name, separated by " - ".
    SetText(AContent, QStringLiteral("Name"),
            JoinFilled({FieldText(ARow, QStringLiteral("Reference")), FieldText(ARow, QStringLiteral("Name"))},
                       QStringLiteral(" - ")));
    SetText(AContent, QStringLiteral("Detail"), FieldText(ARow, QStringLiteral("Description")));
    AContent.Icon = 79;
}
