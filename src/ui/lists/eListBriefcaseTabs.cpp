/*
 * A one-line list frame of names: the base layout's Detail text is hidden and the item height is
 * cut to 50, the height of the Name text, with only Name offered for sorting.
 */
#include "eListBriefcaseTabs.h"

namespace {
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListBriefcaseTabs");
    def.Columns = {
        {QStringLiteral("Name"), TFieldType::dtWideString, 255, QString(), true},
    };
    def.ItemLayout = BaseItemLayout();
    def.ItemLayout.ItemHeight = 50;
    // IndexOf finds Detail because BaseItemLayout always defines it.
    def.ItemLayout.Texts[static_cast<size_t>(def.ItemLayout.IndexOf(QStringLiteral("Detail")))].Visible = false;
    return def;
}
} // namespace

TfamListBriefcaseTabs::TfamListBriefcaseTabs(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{
    // The briefcase dialog handles clicks on the tabs itself.
    ShowEditButton(false);
    ShowFilterButton(false);
}

void TfamListBriefcaseTabs::FillItem(int ARow, TListItemContent& AContent) const
{
    SetText(AContent, QStringLiteral("Name"), FieldText(ARow, QStringLiteral("Name")));
    AContent.Icon = 75;
}
