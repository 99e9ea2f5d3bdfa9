/*
 * A list frame of briefcase tabs with their briefcases: each item shows the briefcase name and the
 * tab name joined by " - ", and opening a row opens the briefcase dialog for that row's briefcase.
 */
#include "eListBriefcaseTabsLinked.h"

#include "uFMXUIListener.h"

namespace {
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListBriefcaseTabsLinked");
    def.Columns = {
        {QStringLiteral("Name"), TFieldType::dtWideString, 255, QStringLiteral("Registername"), true},
        {QStringLiteral("Briefcase_Bold_ID"), TFieldType::dtInt32, 0, QString(), false},
        {QStringLiteral("BriefcaseName"), TFieldType::dtWideString, 255, QStringLiteral("Vorgangsname"), true},
    };
    def.ItemLayout = BaseItemLayout();
    return def;
}
} // namespace

TfamListBriefcaseTabsLinked::TfamListBriefcaseTabsLinked(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{}

void TfamListBriefcaseTabsLinked::FillItem(int ARow, TListItemContent& AContent) const
{
    // With one name empty only the other shows, with no dangling separator.
    SetText(AContent, QStringLiteral("Name"),
            JoinFilled({FieldText(ARow, QStringLiteral("BriefcaseName")), FieldText(ARow, QStringLiteral("Name"))},
                       QStringLiteral(" - ")));
    AContent.Icon = 75;
}

void TfamListBriefcaseTabsLinked::EditCurrentObject()
{
    // The current row is copied into the tab object to read its briefcase id; the list passed
    // along holds every listed briefcase.
    TBriefcaseTabLinked tab;
    GetSelectedObject(*MemTable(), &tab);
    // A briefcase appears once however many of its tabs are listed.
    QList<int32_t> list;
    GetBoldIdList(&list, -1, QStringLiteral("Briefcase_Bold_ID"));
    Openers().OpenBriefcaseDialog(nullptr, tab.Briefcase_Bold_ID(), list);
}
