// Item texts, icons, heights and toolbars of every list frame, each filled with one answer of the demo
// server's sample data.
#include "TestListFrames.h"
#include "TestServices.h"
#include "TestSupport.h"

#include "core/uAppComServerCmdConsts.h"
#include "ui/lists/eListAddresses.h"
#include "ui/lists/eListBriefcaseTabs.h"
#include "ui/lists/eListBriefcaseTabsLinked.h"
#include "ui/lists/eListCategories.h"
#include "ui/lists/eListContacts.h"
#include "ui/lists/eListContactsSync.h"
#include "ui/lists/eListDocuments.h"
#include "ui/lists/eListEmailTelephone.h"
#include "ui/lists/eListFolderObjects.h"
#include "ui/lists/eListFolders.h"
#include "ui/lists/eListFollowupObjects.h"
#include "ui/lists/eListFollowups.h"
#include "ui/lists/eListLocalContacts.h"
#include "ui/lists/eListWorkflows.h"

#include "uDemoData.h"

#include <QComboBox>
#include <QLayout>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

namespace {
using TFrameFactory = std::function<std::unique_ptr<TfamListBase>(const TWindowServices&)>;

// Turns a frame type into a factory, so cases for different frame classes fit into one parameter
// type and each test builds a fresh frame.
template <typename TFrame> TFrameFactory Factory()
{
    return [](const TWindowServices& AServices) { return std::make_unique<TFrame>(AServices); };
}

// One catalogue row: the frame to build, the demo command and expression to answer with, the row
// to inspect, the expected text of each layout object, the icon and the designed height.
struct TItemCase
{
    const char* Label;
    TFrameFactory Make;
    const char* ComponentName;
    int32_t Command;
    const char* Expr;
    int Row;
    std::vector<std::pair<const char*, const char*>> Texts;
    int Icon;
    int DesignedHeight;
};

// Makes googletest print a case by its label when it appears in a failure message.
void PrintTo(const TItemCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Label;
}

// The locale member is constructed before the services and lives through the whole test, including
// the frame built in the test body.
class ListFrameItems : public testing::TestWithParam<TItemCase>
{
protected:
    TGermanLocale FLocale;
    TTestWindowServices FServices;
};

TEST_P(ListFrameItems, ShowTheAnswerAsTheCatalogueSays)
{
    const TItemCase& c = GetParam();
    // Each case builds its own frame on the fixture's services.
    std::unique_ptr<TfamListBase> frame = c.Make(FServices.Services);
    EXPECT_EQ(frame->objectName(), QString::fromUtf8(c.ComponentName));
    // Wide enough that every sample text fits on its line.
    frame->resize(1400, 700);
    frame->show();
    // The demo server's answer for the case's command and expression is loaded as the frame's
    // data.
    frame->Render(DemoDataAnswer(c.Command, QString::fromUtf8(c.Expr)), QStringLiteral("GUID"));
    // The row under test must exist in the answer before its texts are read.
    ASSERT_GT(frame->MemTable()->RecordCount(), c.Row);
    for (const auto& [object, text] : c.Texts)
        EXPECT_EQ(ItemText(*frame, c.Row, QString::fromUtf8(object)), QString::fromUtf8(text)) << object;
    EXPECT_EQ(ItemIcon(*frame, c.Row), c.Icon);
    // The view's designed ItemHeight and the measured height of the row must both equal the
    // catalogue value; at 1400 pixels no sample text wraps, so no row grows.
    EXPECT_EQ(frame->ListView()->ItemHeight(), c.DesignedHeight);
    EXPECT_EQ(ItemHeight(*frame, c.Row), c.DesignedHeight);
    // A non-empty answer enables the edit action in every frame of the catalogue.
    EXPECT_TRUE(frame->EditCurrentObjectAction()->isEnabled());
    SaveScreenshot(*frame);
}

// Sample rows as the demo data holds them; dates in German with four-digit years, times without seconds.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ListFrameItems,
    testing::Values(
        TItemCase{"Addresses",
                  Factory<TfamListAddresses>(),
                  "famListAddresses",
                  cCmdAddresses,
                  "1001",
                  0,
                  {{"Name", "Privat Lindenweg 3, 85521 Ottobrunn"}, {"Detail", ""}},
                  0,
                  75},
        TItemCase{"BriefcaseTabs",
                  Factory<TfamListBriefcaseTabs>(),
                  "famListBriefcaseTabs",
                  cCmdBriefcaseTabs,
                  "7001",
                  0,
                  {{"Name", "Angebote"}},
                  75,
                  50},
        TItemCase{"BriefcaseTabsLinked",
                  Factory<TfamListBriefcaseTabsLinked>(),
                  "famListBriefcaseTabsLinked",
                  cCmdDocumentBriefcaseTabs,
                  "6001",
                  0,
                  {{"Name", "Wartung 2024 - Rechnungen"}},
                  75,
                  75},
        TItemCase{"Categories",
                  Factory<TfamListCategories>(),
                  "famListCategories",
                  cCmdCategories,
                  "0",
                  0,
                  {{"Name", "Kunden"}},
                  76,
                  75},
        TItemCase{"ContactsPerson",
                  Factory<TfamListContacts>(),
                  "famListContacts",
                  cCmdContactsFavorites,
                  "",
                  0,
                  {{"Name", "Müller, Max"}, {"Detail", "IK"}},
                  80,
                  75},
        TItemCase{"ContactsCompany",
                  Factory<TfamListContacts>(),
                  "famListContacts",
                  cCmdContactsFavorites,
                  "",
                  1,
                  {{"Name", "Bäckerei Sonnenschein GmbH"}, {"Detail", "OK"}},
                  77,
                  75},
        TItemCase{"ContactsSync",
                  Factory<TfamListContactsSync>(),
                  "famListContactsSync",
                  cCmdAddressBookSync,
                  "",
                  0,
                  {{"Name", "Müller, Max"}, {"Detail", "IK, Sync-ID: P1001"}},
                  80,
                  75},
        TItemCase{"Documents",
                  Factory<TfamListDocuments>(),
                  "famListDocuments",
                  cCmdBriefcaseTabDocuments,
                  "7101",
                  0,
                  {{"Name", "Angebot Stadtwerke"},
                   {"Detail", "01.002 - Stadtwerke Überlingen"},
                   {"Detail2", "Sachbearbeiter: Max Müller, Erstellt am: 29.04.2024 15:55, Geändert am: 02.05.2024 "
                               "09:12, Geändert von: mmueller"}},
                  78,
                  100},
        TItemCase{"EmailTelephonePrivate",
                  Factory<TfamListEmailTelephone>(),
                  "famListEmailTelephone",
                  cCmdPersonEMail,
                  "1001",
                  0,
                  {{"Name", "max.mueller@example.de"}, {"Detail", "E-Mail"}},
                  77,
                  75},
        TItemCase{"EmailTelephoneOrganisation",
                  Factory<TfamListEmailTelephone>(),
                  "famListEmailTelephone",
                  cCmdPersonEMail,
                  "1001",
                  1,
                  {{"Name", "info@sonnenschein-baeckerei.de"}, {"Detail", "E-Mail"}},
                  80,
                  75},
        TItemCase{"FolderObjectsDocument",
                  Factory<TfamListFolderObjects>(),
                  "famListFolderObjects",
                  cCmdFolderObjectsFavorites,
                  "",
                  0,
                  {{"Name", "Rechnung 2024-117"},
                   {"Detail", "02.001 - Maschinenbau Nord"},
                   {"Detail2", "Sachbearbeiter: Anna Schäfer, Erstellt am: 12.05.2024 14:03, Geändert am: 13.05.2024 "
                               "08:10, Geändert von: mmueller"}},
                  78,
                  100},
        TItemCase{"FolderObjectsBriefcase",
                  Factory<TfamListFolderObjects>(),
                  "famListFolderObjects",
                  cCmdFolderObjectsFavorites,
                  "",
                  1,
                  {{"Name", "Projekt Ofenanlage"}},
                  75,
                  100},
        TItemCase{"Folders",
                  Factory<TfamListFolders>(),
                  "famListFolders",
                  cCmdFolders,
                  "0",
                  0,
                  {{"Name", "01 - Kunden"}, {"Detail", "Akten aller Kunden"}},
                  79,
                  75},
        TItemCase{"FollowupObjectsWorkflow",
                  Factory<TfamListFollowupObjects>(),
                  "famListFollowupObjects",
                  cCmdFollowUpObjects,
                  "4001",
                  0,
                  {{"Name", "Rechnungsfreigabe 2024-117"}},
                  85,
                  75},
        TItemCase{"FollowupObjectsKind1",
                  Factory<TfamListFollowupObjects>(),
                  "famListFollowupObjects",
                  cCmdFollowUpObjects,
                  "4001",
                  1,
                  {{"Name", "Notiz zum Telefonat"}},
                  23,
                  75},
        TItemCase{"Followups",
                  Factory<TfamListFollowups>(),
                  "famListFollowups",
                  cCmdFollowUpsOpen,
                  "",
                  0,
                  {{"Name", "Rückruf Frau Schäfer"}, {"Detail", "Fälligkeit: 21.05.2024 09:00"}},
                  81,
                  75},
        TItemCase{"FollowupsAtMidnight",
                  Factory<TfamListFollowups>(),
                  "famListFollowups",
                  cCmdFollowUpsOpen,
                  "",
                  2,
                  {{"Name", "Wartungsvertrag verlängern"}, {"Detail", "Fälligkeit: 01.07.2024"}},
                  81,
                  75},
        TItemCase{"LocalContactsOrganisation",
                  Factory<TfamListLocalContacts>(),
                  "famListLocalContacts",
                  cCmdDocumentContacts,
                  "6001",
                  1,
                  {{"Name", "Maschinenbau Nord AG Buchhaltung"},
                   {"Detail", "OK"},
                   {"Address", "Am Hafen 7 20457 Hamburg"},
                   {"Phone", "Telefon: +49 40 555000; +49 40 555010"},
                   {"Mobile", ""},
                   {"Emails", "E-Mail: buchhaltung@mbnord.de"}},
                  77,
                  175},
        TItemCase{"LocalContactsPerson",
                  Factory<TfamListLocalContacts>(),
                  "famListLocalContacts",
                  cCmdDocumentContacts,
                  "6001",
                  0,
                  {{"Name", "Schäfer Anna"}, {"Detail", "IK"}},
                  80,
                  175},
        TItemCase{"Workflows",
                  Factory<TfamListWorkflows>(),
                  "famListWorkflows",
                  cCmdWorkflowInbox,
                  "",
                  0,
                  {{"Name", "Rechnungsfreigabe 2024-117"},
                   {"Detail", "Rechnung Maschinenbau Nord AG über 12.480,00 €"},
                   {"Absender", "Absender: Anna Schäfer"},
                   {"Empfaenger", "Empfänger: Max Müller; Buchhaltung"},
                   {"Detail2", "Empfangen: 13.05.2024 08:15, Fälligkeit: 17.05.2024 12:00, Workflow-Typ: Freigabe"}},
                  85,
                  150}),
    [](const testing::TestParamInfo<TItemCase>& AInfo) { return std::string(AInfo.param.Label); });

// One formula case: the frame is filled from a single row built from these columns and values. An
// empty QString or QVariant stands for a value the server left empty.
struct TGapCase
{
    const char* Label;
    TFrameFactory Make;
    QList<TWriterColumn> Columns;
    QList<QVariant> Row;
    std::vector<std::pair<const char*, const char*>> Texts;
};

void PrintTo(const TGapCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Label;
}

class ListFrameItemGaps : public testing::TestWithParam<TGapCase>
{
protected:
    TGermanLocale FLocale;
    TTestWindowServices FServices;
};

// A value the server leaves empty takes its label and its separator with it; what is there keeps its place.
TEST_P(ListFrameItemGaps, LeaveOutEmptyPartsAndTheirLabels)
{
    const TGapCase& c = GetParam();
    // These frames are neither resized nor shown, because only texts are compared and heights are
    // not.
    std::unique_ptr<TfamListBase> frame = c.Make(FServices.Services);
    frame->Render(MakeStream(c.Columns, {c.Row}), {});
    // The stream holds exactly the one row of the case.
    ASSERT_EQ(frame->MemTable()->RecordCount(), 1);
    for (const auto& [object, text] : c.Texts)
        EXPECT_EQ(ItemText(*frame, 0, QString::fromUtf8(object)), QString::fromUtf8(text)) << object;
}

// The one date and time the gap cases use; the expectations show it as "21.05.2024 09:30".
const QDateTime cDue(QDate(2024, 5, 21), QTime(9, 30));

// With no due date the workflow's Detail2 keeps "Empfangen" and "Workflow-Typ" joined by a single
// ", ". An address without street or zip becomes "Lager, Ottobrunn". A contact's empty Phone1
// leaves only Phone2, and its two mobile numbers are joined by "; ".
INSTANTIATE_TEST_SUITE_P(
    Formulas, ListFrameItemGaps,
    testing::Values(
        TGapCase{"FollowupWithoutDueDate",
                 Factory<TfamListFollowups>(),
                 {StrColumn("Name"), DateTimeColumn("DueDate")},
                 {QStringLiteral("Rückruf"), QVariant()},
                 {{"Name", "Rückruf"}, {"Detail", ""}}},
        TGapCase{"WorkflowWithoutDueDateAndSender",
                 Factory<TfamListWorkflows>(),
                 {StrColumn("Workflowname"), StrColumn("Absender"), StrColumn("Empfaenger"),
                  DateTimeColumn("Empfangen"), DateTimeColumn("Faelligkeit"), StrColumn("WorkflowTyp")},
                 {QStringLiteral("Freigabe"), QString(), QStringLiteral("Max Müller"), cDue, QVariant(),
                  QStringLiteral("Prüfung")},
                 {{"Absender", ""},
                  {"Empfaenger", "Empfänger: Max Müller"},
                  {"Detail2", "Empfangen: 21.05.2024 09:30, Workflow-Typ: Prüfung"}}},
        TGapCase{"DocumentWithEditorAndDateOnly",
                 Factory<TfamListDocuments>(),
                 {StrColumn("Name"), StrColumn("FolderReference"), StrColumn("FolderReferenceName"),
                  StrColumn("Editor"), DateTimeColumn("CreationDate"), DateTimeColumn("LastChangeDate"),
                  StrColumn("LastChangeUser")},
                 {QStringLiteral("Angebot"), QStringLiteral("01.002"), QString(), QStringLiteral("Max Müller"), cDue,
                  QVariant(), QString()},
                 {{"Detail", "01.002"}, {"Detail2", "Sachbearbeiter: Max Müller, Erstellt am: 21.05.2024 09:30"}}},
        TGapCase{"FolderObjectWithoutReference",
                 Factory<TfamListFolderObjects>(),
                 {StrColumn("Name"), StrColumn("FolderReference"), StrColumn("FolderReferenceName"),
                  StrColumn("LastChangeUser")},
                 {QStringLiteral("Notiz"), QString(), QStringLiteral("Stadtwerke"), QStringLiteral("mmueller")},
                 {{"Detail", "Stadtwerke"}, {"Detail2", "Geändert von: mmueller"}}},
        TGapCase{"LocalContactWithOneNumber",
                 Factory<TfamListLocalContacts>(),
                 {StrColumn("Name1"), StrColumn("Name2"), StrColumn("Name3"), IntColumn("GenuineKind"),
                  StrColumn("Street"), StrColumn("Zip"), StrColumn("City"), StrColumn("Phone1"), StrColumn("Phone2"),
                  StrColumn("Mobile1"), StrColumn("Mobile2"), StrColumn("Email1"), StrColumn("Email2")},
                 {QString(), QStringLiteral("Anna"), QString(), 1, QString(), QStringLiteral("20457"),
                  QStringLiteral("Hamburg"), QString(), QStringLiteral("+49 40 1"), QStringLiteral("0170 2"),
                  QStringLiteral("0170 3"), QString(), QString()},
                 {{"Name", "Anna"},
                  {"Address", "20457 Hamburg"},
                  {"Phone", "Telefon: +49 40 1"},
                  {"Mobile", "Mobil: 0170 2; 0170 3"},
                  {"Emails", ""}}},
        TGapCase{"AddressWithoutStreet",
                 Factory<TfamListAddresses>(),
                 {StrColumn("Name"), StrColumn("Street"), StrColumn("Zip"), StrColumn("City")},
                 {QStringLiteral("Lager"), QString(), QString(), QStringLiteral("Ottobrunn")},
                 {{"Name", "Lager, Ottobrunn"}}},
        TGapCase{"ContactsSyncWithoutSyncId",
                 Factory<TfamListContactsSync>(),
                 {IntColumn("Typ"), StrColumn("DisplayName"), StrColumn("BoldSync_ID")},
                 {0, QStringLiteral("Müller, Max"), QString()},
                 {{"Detail", "IK"}}},
        TGapCase{"FolderWithoutName",
                 Factory<TfamListFolders>(),
                 {StrColumn("Reference"), StrColumn("Name")},
                 {QStringLiteral("01"), QString()},
                 {{"Name", "01"}}}),
    [](const testing::TestParamInfo<TGapCase>& AInfo) { return std::string(AInfo.param.Label); });

// Which parts of the toolbar a frame shows, and the extra buttons it adds in the order they must
// appear.
struct TToolbarCase
{
    const char* Label;
    TFrameFactory Make;
    bool Toolbar;
    bool FilterButton;
    bool EditButton;
    std::vector<const char*> ExtraButtons;
};

void PrintTo(const TToolbarCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Label;
}

class ListFrameToolbars : public testing::TestWithParam<TToolbarCase>
{
protected:
    TTestWindowServices FServices;
};

// The filter and edit buttons exist in every frame, so visibility is checked with isHidden rather
// than by whether the widget is found.
TEST_P(ListFrameToolbars, ShowTheirPartsOfTheToolbar)
{
    const TToolbarCase& c = GetParam();
    std::unique_ptr<TfamListBase> frame = c.Make(FServices.Services);
    const auto* toolbar = frame->findChild<QWidget*>(QStringLiteral("toolbarList"));
    const auto* filter = frame->findChild<QToolButton*>(QStringLiteral("btnShowFilters"));
    const auto* edit = frame->findChild<QToolButton*>(QStringLiteral("btnEditCurrentObject"));
    ASSERT_TRUE(toolbar && filter && edit);
    EXPECT_EQ(!toolbar->isHidden(), c.Toolbar);
    EXPECT_EQ(!filter->isHidden(), c.FilterButton);
    EXPECT_EQ(!edit->isHidden(), c.EditButton);
    // Whether or not the filter button is shown, the filter panel starts hidden.
    EXPECT_TRUE(frame->findChild<QWidget*>(QStringLiteral("LayoutFilters"))->isHidden());
    // Extra buttons sit left of the filter button, in the catalogue's order.
    const auto* layout = toolbar->layout();
    // Starting at -1 lets the first extra button sit at any position in the layout, while a button
    // outside the layout gets -1 from indexOf and fails the check.
    int previous = -1;
    for (const char* name : c.ExtraButtons) {
        const auto* button = frame->findChild<QToolButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        const int position = layout->indexOf(button);
        EXPECT_GT(position, previous) << name;
        EXPECT_LT(position, layout->indexOf(filter)) << name;
        previous = position;
    }
}

// Categories and Folders hide the whole toolbar, while their filter and edit buttons are not
// hidden themselves. LocalContacts keeps the filter button but hides the edit button.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ListFrameToolbars,
    testing::Values(
        TToolbarCase{"Addresses", Factory<TfamListAddresses>(), true, true, true, {}},
        TToolbarCase{"BriefcaseTabs", Factory<TfamListBriefcaseTabs>(), true, false, false, {}},
        TToolbarCase{"Categories", Factory<TfamListCategories>(), false, true, true, {}},
        TToolbarCase{"Folders", Factory<TfamListFolders>(), false, true, true, {}},
        TToolbarCase{
            "ContactsSync", Factory<TfamListContactsSync>(), true, true, true, {"btnAdrBookClear", "btnAdrBookSync"}},
        TToolbarCase{
            "LocalContacts", Factory<TfamListLocalContacts>(), true, true, false, {"btnCallNumber", "btnSendEmail"}},
        TToolbarCase{"Workflows", Factory<TfamListWorkflows>(), true, true, true, {}}),
    [](const testing::TestParamInfo<TToolbarCase>& AInfo) { return std::string(AInfo.param.Label); });

// The sort box opens with "Unsortiert", followed by the German labels of the sortable columns in
// column order. Fresh services hold no stored order, so entry 0 is selected.
TEST(ListFrameSortOffers, LabelsOfTheDeclaredSortableColumnsInColumnOrder)
{
    const TTestWindowServices services;
    TfamListFolderObjects frame(services.Services);
    QStringList offered;
    for (int i = 0; i < frame.SortOrderBox()->count(); ++i)
        offered << frame.SortOrderBox()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Unsortiert", "Typ", "Name", "Aktenzeichen", "Sachbearbeiter", "Erstellungsdatum",
                                    "Letzte Änderung", "Letzter Änderungsbenutzer"}));
    EXPECT_EQ(frame.SortOrderBox()->currentIndex(), 0);
}
} // namespace
