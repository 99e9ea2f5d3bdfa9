/*
 * Defines the category list used by the category selection dialog. It has a single Name column,
 * the base item layout and no toolbar, and each item shows the category name beside one fixed icon
 * index.
 */
#include "eListCategories.h"

namespace {
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListCategories");
    def.Columns = {
        {QStringLiteral("Name"), TFieldType::dtWideString, 255, QString(), true},
    };
    def.ItemLayout = BaseItemLayout();
    return def;
}
} // namespace

TfamListCategories::TfamListCategories(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{
    // The category selection dialog handles clicks itself.
    ShowToolbar(false);
}

void TfamListCategories::FillItem(int ARow, TListItemContent& AContent) const
{
    SetText(AContent, QStringLiteral("Name"), FieldText(ARow, QStringLiteral("Name")));
    // Every row gets this same icon index; the delegate draws an icon for any index of 0 or more.
    AContent.Icon = 76;
}
