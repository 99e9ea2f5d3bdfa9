/*
 * Builds the workflows list frame. FrameDef sets the table's columns and adds three text rows to
 * the base item layout. FillItem maps each row's workflow fields onto the item's texts and gives
 * every row the same icon. EditCurrentObject opens the workflow dialog for the selected record,
 * together with the ids gathered from the list.
 */
#include "eListWorkflows.h"

#include "uFMXUIListener.h"

namespace {
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListWorkflows");
    def.Columns = {
        {QStringLiteral("Workflowname"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("Absender"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("Empfaenger"), TFieldType::dtWideString, 4000, QStringLiteral("Empfänger"), true},
        {QStringLiteral("Betreff"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("WorkflowTyp"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("Empfangen"), TFieldType::dtDateTime, 0, QString(), true},
        {QStringLiteral("Faelligkeit"), TFieldType::dtDateTime, 0, QStringLiteral("Fälligkeit"), true},
    };
    def.ItemLayout = BaseItemLayout();
    // The three extra texts are added at 75, 100 and 125, inside an item of height 150.
    def.ItemLayout.ItemHeight = 150;
    def.ItemLayout.Texts.push_back(ExtraItemText(QStringLiteral("Absender"), 75));
    def.ItemLayout.Texts.push_back(ExtraItemText(QStringLiteral("Empfaenger"), 100));
    def.ItemLayout.Texts.push_back(ExtraItemText(QStringLiteral("Detail2"), 125, true));
    return def;
}
} // namespace

TfamListWorkflows::TfamListWorkflows(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{}

void TfamListWorkflows::FillItem(int ARow, TListItemContent& AContent) const
{
    SetText(AContent, QStringLiteral("Name"), FieldText(ARow, QStringLiteral("Workflowname")));
    SetText(AContent, QStringLiteral("Detail"), FieldText(ARow, QStringLiteral("Betreff")));
    SetText(AContent, QStringLiteral("Absender"),
            Labelled(QStringLiteral("Absender: "), FieldText(ARow, QStringLiteral("Absender"))));
    SetText(AContent, QStringLiteral("Empfaenger"),
            Labelled(QStringLiteral("Empfänger: "), FieldText(ARow, QStringLiteral("Empfaenger"))));
    // Detail2 combines the received date, the due date and the workflow type, each with its
    // caption. JoinFilled separates them with ", ".
    SetText(AContent, QStringLiteral("Detail2"),
            JoinFilled({Labelled(QStringLiteral("Empfangen: "), FieldText(ARow, QStringLiteral("Empfangen"))),
                        Labelled(QStringLiteral("Fälligkeit: "), FieldText(ARow, QStringLiteral("Faelligkeit"))),
                        Labelled(QStringLiteral("Workflow-Typ: "), FieldText(ARow, QStringLiteral("WorkflowTyp")))},
                       QStringLiteral(", ")));
    // Every workflow row shows icon 85.
    AContent.Icon = 85;
}

// Passes the selected id together with the ids collected by GetBoldIdList. The dialog is opened
// without an owner widget.
void TfamListWorkflows::EditCurrentObject()
{
    QList<int32_t> list;
    GetBoldIdList(&list, -1);
    Openers().OpenWorkflowDialog(nullptr, GetSelectedBoldId(), list);
}
