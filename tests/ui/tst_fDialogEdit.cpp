// The object dialogs against the real demo server: opened from their lists, what they request, what they
// show, stepping through the list, late answers, several dialogs at once.
#include "TestDialogs.h"

#include "core/uAppComServerCmdConsts.h"
#include "ui/dialogs/fDialogEditAddress.h"
#include "ui/dialogs/fDialogEditBriefcase.h"
#include "ui/dialogs/fDialogEditContact.h"
#include "ui/dialogs/fDialogEditFollowup.h"
#include "ui/dialogs/fDialogEditWorkflow.h"
#include "ui/dialogs/fDialogSelectEmailTelephone.h"
#include "ui/lists/eListAddresses.h"
#include "ui/lists/eListBriefcaseTabs.h"
#include "ui/lists/eListContacts.h"
#include "ui/lists/eListDocuments.h"
#include "ui/lists/eListEmailTelephone.h"
#include "ui/lists/eListFolderObjects.h"
#include "ui/lists/eListFollowups.h"
#include "ui/lists/eListWorkflows.h"

#include "widgets/uWindowPlacement.h"
#include "widgets/uWindowState.h"

#include "uDemoData.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace {
// One kind of object dialog: MakeList builds the list it is opened from, ListCommand and ListExpr
// pick the demo answer that list is rendered with, BoldId the object double-clicked, MetaCommand
// the request the dialog must send for it, TabName and TabCommand the second tab and its request
// (nullptr and 0 when there is none), Meta the expected text per control name and Title the
// expected window title.
struct TEditCase
{
    const char* Label;
    std::function<TfamListBase*(const TWindowServices&)> MakeList;
    int32_t ListCommand;
    const char* ListExpr;
    int32_t BoldId;
    int32_t MetaCommand;
    const char* TabName;
    int32_t TabCommand;
    QList<std::pair<const char*, QString>> Meta;
    QString Title;
};

// Turns a control into the text compared with Meta: line and plain edits give their text, a date
// edit an ISO date such as "2024-05-17" or an empty string when its shown text is blank, a check
// box "ja" or "nein"; any other widget yields a marker text that no expected value matches.
QString ControlText(QWidget* AControl)
{
    if (auto* edit = qobject_cast<QLineEdit*>(AControl))
        return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(AControl))
        return memo->toPlainText();
    if (auto* date = qobject_cast<QDateEdit*>(AControl))
        return date->text().trimmed().isEmpty() ? QString() : date->date().toString(Qt::ISODate);
    if (auto* check = qobject_cast<QCheckBox*>(AControl))
        return check->isChecked() ? QStringLiteral("ja") : QStringLiteral("nein");
    return QStringLiteral("<kein Steuerelement>");
}

// Built once as a function-local static, so the instantiations and TabbedCases all read the same
// list. Address is the only case whose list is rendered with an expression, "2001", the same
// number as the Company case's object.
const std::vector<TEditCase>& EditCases()
{
    static const std::vector<TEditCase> cases = {
        {"Workflow",
         [](const TWindowServices& AServices) { return new TfamListWorkflows(AServices); },
         cCmdWorkflowInbox,
         "",
         3001,
         cCmdWorkflowMeta,
         nullptr,
         0,
         {{"editName", QStringLiteral("Rechnungsfreigabe 2024-117")},
          {"EditSender", QStringLiteral("Anna Schäfer")},
          {"EditWorkflowType", QStringLiteral("Freigabe")},
          {"MemoReceiver", QStringLiteral("Max Müller; Buchhaltung")},
          {"DateEditDueDate", QStringLiteral("2024-05-17")},
          {"DateEditReceivedDate", QStringLiteral("2024-05-13")}},
         QStringLiteral("Rechnungsfreigabe 2024-117")},
        {"Followup",
         [](const TWindowServices& AServices) { return new TfamListFollowups(AServices); },
         cCmdFollowUpsOpen,
         "",
         4001,
         cCmdFollowUpMeta,
         "tabObjects",
         cCmdFollowUpObjects,
         {{"editName", QStringLiteral("Rückruf Frau Schäfer")},
          {"MemoDescription", QStringLiteral("Rückfrage zur Rechnung 2024-117 klären.")},
          {"DateEditDueDate", QStringLiteral("2024-05-21")},
          {"CheckBoxClosed", QStringLiteral("nein")}},
         QStringLiteral("Rückruf Frau Schäfer")},
        {"Person",
         [](const TWindowServices& AServices) { return new TfamListContacts(AServices); },
         cCmdContactsFavorites,
         "",
         1001,
         cCmdPersonMeta,
         "tabAddresses",
         cCmdAddresses,
         {{"editName", QStringLiteral("Müller")},
          {"editForename", QStringLiteral("Max")},
          {"editSalutationType", QStringLiteral("Herr")},
          {"editFunctionname", QStringLiteral("Geschäftsführer")},
          {"DateEditDateOfBirth", QStringLiteral("1968-03-14")}},
         QStringLiteral("Müller")},
        {"Company",
         [](const TWindowServices& AServices) { return new TfamListContacts(AServices); },
         cCmdContactsSearch,
         "",
         2001,
         cCmdCompanyMeta,
         "tabAddresses",
         cCmdAddresses,
         {{"editName", QStringLiteral("Bäckerei Sonnenschein GmbH")},
          {"editName1", QStringLiteral("Bäckerei Sonnenschein")},
          {"editName2", QStringLiteral("GmbH")}},
         QStringLiteral("Bäckerei Sonnenschein GmbH")},
        {"Address",
         [](const TWindowServices& AServices) { return new TfamListAddresses(AServices); },
         cCmdAddresses,
         "2001",
         5001,
         cCmdAddressMeta,
         nullptr,
         0,
         {{"editName", QStringLiteral("Hauptsitz")},
          {"EditStreet", QStringLiteral("Brunnenstraße 12")},
          {"EditZip", QStringLiteral("80331")},
          {"EditCity", QStringLiteral("München")},
          {"EditTelephone1", QStringLiteral("+49 89 1234560")},
          {"EditEmail1", QStringLiteral("info@sonnenschein-baeckerei.de")}},
         QStringLiteral("Hauptsitz")},
        {"Briefcase",
         [](const TWindowServices& AServices) { return new TfamListFolderObjects(AServices); },
         cCmdFolderObjectsSearch,
         "",
         7001,
         cCmdBriefcaseMeta,
         "tabDocuments",
         cCmdBriefcaseTabs,
         {{"editName", QStringLiteral("Projekt Ofenanlage")}},
         QStringLiteral("Projekt Ofenanlage")},
    };
    return cases;
}

// Fixture for every TEditCase test; the constructor hands server arguments on to DialogTest so
// subclasses can start the server with a delay, and FList keeps the list alive after OpenFromList
// until the fixture is destroyed.
class EditDialogKinds : public DialogTest, public testing::WithParamInterface<TEditCase>
{
protected:
    explicit EditDialogKinds(const QStringList& AServerArguments = {})
        : DialogTest(AServerArguments)
    {}

    /// Opens the case's object from its list by a double click, as the user does, and waits for its meta data.
    TfrmDialogEditBase* OpenFromList(const TEditCase& ACase)
    {
        // reset deletes any list from an earlier call before the new one takes its place.
        FList.reset(ACase.MakeList(Services()));
        FList->resize(600, 800);
        FList->show();
        // The list is filled straight from the demo answer for ListCommand and ListExpr, so its
        // rows are there without a request.
        FList->Render(DemoDataAnswer(ACase.ListCommand, QString::fromLatin1(ACase.ListExpr)), {});
        const int row = RowOfBoldId(*FList->MemTable(), ACase.BoldId);
        EXPECT_GE(row, 0);
        OpenRow(FList->ListView(), row);
        // The dialog is found after the double click rather than returned by it, so the result may
        // be nullptr, and every caller asserts on it before use.
        auto* dialog = WaitForDialog<TfrmDialogEditBase>();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    std::unique_ptr<TfamListBase> FList;
};

// For every kind: the dialog points at the clicked object, sends the meta request (command, id as
// text, empty second expression) and shows the title and each Meta value in a control that takes
// no input; it ends with a screenshot named after the dialog.
TEST_P(EditDialogKinds, OpensFromItsListRequestsAndShowsTheObject)
{
    const TEditCase& c = GetParam();
    TfrmDialogEditBase* dialog = OpenFromList(c);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ContextBoldId(), c.BoldId);
    // The request is matched by command and decimal id, e.g. cCmdWorkflowMeta with "3001".
    ASSERT_TRUE(WaitForAnswer({c.MetaCommand, QString::number(c.BoldId), {}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->windowTitle() == c.Title; }, cDialogWaitMs))
        << dialog->windowTitle().toStdString();
    // Each pair is a control's object name and the text ControlText must return for it.
    for (const auto& [name, value] : c.Meta) {
        auto* control = dialog->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(ControlText(control), value) << name;
        // Memos stay scrollable but take no input; everything else is disabled.
        auto* memo = qobject_cast<QPlainTextEdit*>(control);
        EXPECT_TRUE(memo ? memo->isReadOnly() : !control->isEnabled()) << name << " must be read-only";
    }
    // Only the meta request went out for the first tab.
    EXPECT_EQ(dialog->TabControl()->currentIndex(), 0);
    // The position is the 1-based index in BoldIdList over its size: index 0 of n gives "1/n", and
    // an id missing from the list (indexOf -1) gives "0/n".
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("editNavigationPos"))->text(),
              QStringLiteral("%1/%2").arg(dialog->BoldIdList().indexOf(c.BoldId) + 1).arg(dialog->BoldIdList().size()));
    ShootDialog(Style(), dialog, dialog->objectName());
}

// Keeps only the cases with a TabName, i.e. Followup, Person, Company and Briefcase.
std::vector<TEditCase> TabbedCases()
{
    std::vector<TEditCase> cases;
    for (const TEditCase& c : EditCases())
        if (c.TabName)
            cases.push_back(c);
    return cases;
}

// A suite of its own so the tab test is instantiated only over TabbedCases while reusing
// OpenFromList.
class EditDialogTabs : public EditDialogKinds
{
};

// After the meta answer, clicking the tab's header must make the tab current, send TabCommand for
// the same object and fill the list inside the tab with at least one row.
TEST_P(EditDialogTabs, SwitchingToTheSecondTabRequestsItsData)
{
    const TEditCase& c = GetParam();
    TfrmDialogEditBase* dialog = OpenFromList(c);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitForAnswer({c.MetaCommand, QString::number(c.BoldId), {}}));
    auto* tab = dialog->findChild<QWidget*>(QString::fromLatin1(c.TabName));
    ASSERT_NE(tab, nullptr);
    QTabBar* bar = dialog->TabControl()->tabBar();
    // Clicks the centre of the tab's header on the tab bar, the path a user takes, instead of
    // setting the current widget directly.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(dialog->TabControl()->indexOf(tab)).center());
    EXPECT_EQ(dialog->TabControl()->currentWidget(), tab);
    ASSERT_TRUE(WaitForAnswer({c.TabCommand, QString::number(c.BoldId), {}}));
    // findChild searches recursively, so the list is found anywhere below the tab.
    const auto* list = tab->findChild<TfamListBase*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->MemTable()->RecordCount() > 0; }, cDialogWaitMs));
    ShootDialog(Style(), dialog, dialog->objectName() + QStringLiteral("-") + QString::fromLatin1(c.TabName));
}

// Steps three times forward (button, Alt+Right, PageDown) and three times back (button, Alt+Left,
// PageUp); each step wraps at the ends of the list and requests the new object's meta data.
TEST_P(EditDialogKinds, StepsThroughTheListWithButtonsAndKeys)
{
    const TEditCase& c = GetParam();
    TfrmDialogEditBase* dialog = OpenFromList(c);
    ASSERT_NE(dialog, nullptr);
    const QList<int32_t> ids = dialog->BoldIdList();
    ASSERT_GT(ids.size(), 1) << "the demo list needs several objects";
    auto* position = dialog->findChild<QLineEdit*>(QStringLiteral("editNavigationPos"));
    auto* next = dialog->findChild<QToolButton*>(QStringLiteral("btnNavigationNext"));
    auto* prev = dialog->findChild<QToolButton*>(QStringLiteral("btnNavigationPrev"));
    ASSERT_TRUE(next && prev && next->isEnabled() && prev->isEnabled());

    // Checks the current object, the position text and the meta request for the object at AIndex.
    const auto expectAt = [&](qsizetype AIndex) {
        EXPECT_EQ(dialog->ContextBoldId(), ids.at(AIndex));
        EXPECT_EQ(position->text(), QStringLiteral("%1/%2").arg(AIndex + 1).arg(ids.size()));
        EXPECT_TRUE(WaitForAnswer({c.MetaCommand, QString::number(ids.at(AIndex)), {}}));
    };
    // With three ids and a start at index 2, stepping on gives (2 + 1) % 3 = 0, and stepping back
    // from 0 gives (0 + 3 - 1) % 3 = 2; adding the size before subtracting keeps the value from
    // going negative.
    qsizetype index = ids.indexOf(c.BoldId);
    QTest::mouseClick(next, Qt::LeftButton);
    index = (index + 1) % ids.size();
    expectAt(index);
    QTest::keyClick(dialog, Qt::Key_Right, Qt::AltModifier);
    index = (index + 1) % ids.size();
    expectAt(index);
    QTest::keyClick(dialog, Qt::Key_PageDown);
    index = (index + 1) % ids.size();
    expectAt(index);
    QTest::mouseClick(prev, Qt::LeftButton);
    index = (index + ids.size() - 1) % ids.size();
    expectAt(index);
    QTest::keyClick(dialog, Qt::Key_Left, Qt::AltModifier);
    index = (index + ids.size() - 1) % ids.size();
    expectAt(index);
    QTest::keyClick(dialog, Qt::Key_PageUp);
    index = (index + ids.size() - 1) % ids.size();
    expectAt(index);
}

/// The meta data of the case's object answer late.
class EditDialogSlowObject : public EditDialogKinds
{
protected:
    // Starts the server with "--delay" and an argument built from the case's own meta command and
    // object, read through GetParam() in the constructor, which googletest allows for
    // parameterised fixtures.
    EditDialogSlowObject()
        : EditDialogKinds({QStringLiteral("--delay"),
                           QStringLiteral("%1/%2:1500").arg(GetParam().MetaCommand).arg(GetParam().BoldId)})
    {}
};

// After PageDown the dialog shows the next object; when the held-back answer for the first object
// finally arrives, title and editName must stay on the next object.
TEST_P(EditDialogSlowObject, ALateAnswerForThePreviousObjectIsDropped)
{
    const TEditCase& c = GetParam();
    TfrmDialogEditBase* dialog = OpenFromList(c);
    ASSERT_NE(dialog, nullptr);
    // The user steps on before the object's meta data have come.
    QTest::keyClick(dialog, Qt::Key_PageDown);
    // Read back from the dialog rather than computed, so the test follows wherever PageDown
    // landed.
    const int32_t other = dialog->ContextBoldId();
    ASSERT_NE(other, c.BoldId);
    ASSERT_TRUE(WaitForAnswer({c.MetaCommand, QString::number(other), {}}));
    // A title that is set and differs from the first object's means the next object's data are
    // shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->windowTitle().isEmpty() && dialog->windowTitle() != c.Title; },
                                cDialogWaitMs));
    const QString shown = dialog->windowTitle();
    // The answer for the object left comes now.
    ASSERT_TRUE(WaitUntilAllAnswered());
    EXPECT_EQ(dialog->windowTitle(), shown);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("editName"))->text(), shown);
}

// The three instantiations share the prefix Kinds; EditDialogTabs gets only the tabbed cases.
INSTANTIATE_TEST_SUITE_P(Kinds, EditDialogSlowObject, testing::ValuesIn(EditCases()),
                         [](const testing::TestParamInfo<TEditCase>& AInfo) { return std::string(AInfo.param.Label); });
INSTANTIATE_TEST_SUITE_P(Kinds, EditDialogKinds, testing::ValuesIn(EditCases()),
                         [](const testing::TestParamInfo<TEditCase>& AInfo) { return std::string(AInfo.param.Label); });
INSTANTIATE_TEST_SUITE_P(Kinds, EditDialogTabs, testing::ValuesIn(TabbedCases()),
                         [](const testing::TestParamInfo<TEditCase>& AInfo) { return std::string(AInfo.param.Label); });

class EditDialogs : public DialogTest
{
};

// Ending one dialog by its Cancel button and a second by Escape must each report mrCancel once;
// guard is reused for the second dialog after the first one is gone.
TEST_F(EditDialogs, CloseWithTheButtonAndWithEscape)
{
    QList<int> results;
    auto* dialog = TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(Services(), nullptr, 3001, {3001},
                                                                    [&](int AResult) { results << AResult; });
    QPointer<TfrmDialogEditBase> guard(dialog);
    QTest::mouseClick(dialog->ButtonCancel(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, cDialogWaitMs));
    auto* second = TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(Services(), nullptr, 3001, {3001},
                                                                    [&](int AResult) { results << AResult; });
    guard = second;
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, cDialogWaitMs));
    EXPECT_EQ(results, (QList<int>{mrCancel, mrCancel}));
}

// Typing a filter in the followups list narrows its rows locally, so the number of requests seen
// must not grow; a dialog opened from the filtered list steps only through the ids left and wraps
// between them.
TEST_F(EditDialogs, StepsThroughTheRowsTheListFilterLeftAndTypingAsksTheServerNothing)
{
    TfamListFollowups list(Services());
    list.resize(600, 800);
    list.show();
    list.Render(DemoDataAnswer(cCmdFollowUpsOpen, {}), {});
    ASSERT_TRUE(WaitUntilAllAnswered());
    // Baseline of seen requests once the rendered list has settled.
    const qsizetype answered = FListener.Seen.size();
    auto* filter = list.findChild<QLineEdit*>(QStringLiteral("edtListFilter"));
    ASSERT_NE(filter, nullptr);
    QTest::keyClicks(filter, QStringLiteral("24 an"));
    // Right after typing, no request is under way, so the filter did not start one.
    EXPECT_EQ(FMain.RequestsUnderWay(), 0);
    ASSERT_TRUE(WaitUntilAllAnswered());
    EXPECT_EQ(FListener.Seen.size(), answered) << "typing in the list asked the server";
    QList<int32_t> shown;
    list.GetBoldIdList(&shown);
    ASSERT_EQ(shown, (QList<int32_t>{4002, 4003})); // not 4001, "Rückruf Frau Schäfer"

    OpenRow(list.ListView(), 0);
    auto* dialog = WaitForDialog<TfrmDialogEditBase>();
    ASSERT_NE(dialog, nullptr);
    // The dialog takes over the filtered ids, not the full answer.
    EXPECT_EQ(dialog->BoldIdList(), shown);
    EXPECT_EQ(dialog->ContextBoldId(), 4002);
    auto* position = dialog->findChild<QLineEdit*>(QStringLiteral("editNavigationPos"));
    // The keys step in the window that has the focus.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // From 4002 at "1/2", Alt+Right gives 4003 at "2/2"; a second Alt+Right wraps to 4002, and
    // Alt+Left wraps back to 4003.
    QTest::keyClick(dialog, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(dialog->ContextBoldId(), 4003);
    EXPECT_EQ(position->text(), QStringLiteral("2/2"));
    QTest::keyClick(dialog, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(dialog->ContextBoldId(), 4002);
    QTest::keyClick(dialog, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(dialog->ContextBoldId(), 4003);
    EXPECT_TRUE(WaitForAnswer({cCmdFollowUpMeta, QStringLiteral("4003"), {}}));
}

// List and Start are what the dialog opens with, Step is applied once through Navigate, then come
// the expected object, position text and whether both step buttons are enabled.
struct TNavigationCase
{
    const char* Label;
    QList<int32_t> List;
    int32_t Start;
    TNavigationStep Step;
    int32_t Expected;
    QString Position;
    bool Enabled;
};

class EditDialogNavigation : public DialogTest, public testing::WithParamInterface<TNavigationCase>
{
};

TEST_P(EditDialogNavigation, StepsWrapAndShowThePosition)
{
    const TNavigationCase& c = GetParam();
    auto* dialog = TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(Services(), nullptr, c.Start, c.List);
    dialog->Navigate(c.Step);
    EXPECT_EQ(dialog->ContextBoldId(), c.Expected);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("editNavigationPos"))->text(), c.Position);
    EXPECT_EQ(dialog->findChild<QToolButton*>(QStringLiteral("btnNavigationNext"))->isEnabled(), c.Enabled);
    EXPECT_EQ(dialog->findChild<QToolButton*>(QStringLiteral("btnNavigationPrev"))->isEnabled(), c.Enabled);
}

// BackFromFirst: 3001 at index 0 of three, Previous wraps to 3003 at "3/3". NotInList shows 3004
// as "0/3" with the buttons enabled, and Next from there goes to the first id. A one-object list
// disables both buttons.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditDialogNavigation,
    testing::Values(
        TNavigationCase{"OneObject", {3001}, 3001, TNavigationStep::None, 3001, "1/1", false},
        TNavigationCase{"BackFromFirst", {3001, 3002, 3003}, 3001, TNavigationStep::Previous, 3003, "3/3", true},
        TNavigationCase{"OnFromLast", {3001, 3002, 3003}, 3003, TNavigationStep::Next, 3001, "1/3", true},
        TNavigationCase{"NotInList", {3001, 3002, 3003}, 3004, TNavigationStep::None, 3004, "0/3", true},
        TNavigationCase{"OnFromNotInList", {3001, 3002, 3003}, 3004, TNavigationStep::Next, 3001, "1/3", true},
        TNavigationCase{"Middle", {3001, 3002, 3003}, 3002, TNavigationStep::Next, 3003, "3/3", true}),
    [](const testing::TestParamInfo<TNavigationCase>& AInfo) { return std::string(AInfo.param.Label); });

// Two person dialogs for 1001 and 1002 open at once must each show their own name and forename;
// closing the first leaves the second open, and PageDown there wraps from 1002 to 1001.
TEST_F(EditDialogs, TwoDialogsEachKeepTheirOwnObject)
{
    auto* first = TfrmDialogEditBase::Show<TfrmDialogEditPerson>(Services(), nullptr, 1001, {1001, 1002});
    auto* second = TfrmDialogEditBase::Show<TfrmDialogEditPerson>(Services(), nullptr, 1002, {1001, 1002});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return first->windowTitle() == QStringLiteral("Müller") &&
                   second->windowTitle() == QStringLiteral("Schäfer");
        },
        cDialogWaitMs));
    EXPECT_EQ(first->findChild<QLineEdit*>(QStringLiteral("editForename"))->text(), QStringLiteral("Max"));
    EXPECT_EQ(second->findChild<QLineEdit*>(QStringLiteral("editForename"))->text(), QStringLiteral("Anna"));
    // Closing one leaves the other alone.
    QPointer<TfrmDialogEditBase> guard(first);
    QTest::mouseClick(first->ButtonCancel(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, cDialogWaitMs));
    EXPECT_TRUE(second->isVisible());
    QTest::keyClick(second, Qt::Key_PageDown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->windowTitle() == QStringLiteral("Müller"); }, cDialogWaitMs));
}

// Owner is the geometry of the window the dialogs open from, and Dialogs how many are opened from
// it.
struct TPlacementCase
{
    const char* Label;
    QRect Owner;
    /// The size the dialogs were last left in; empty keeps their designed 1000 x 600.
    QSize Stored;
    int Dialogs;
};

class EditDialogPlacement : public DialogTest, public testing::WithParamInterface<TPlacementCase>
{
};

// However narrow or wherever the window they open from, object dialogs stand wholly on the screen, "Schließen"
// with them, and each further one a step right and down from the one before.
TEST_P(EditDialogPlacement, DialogsCascadeWhollyOnTheScreen)
{
    const TPlacementCase& c = GetParam();
    // A fresh in-memory store, so a size stored here reaches no other test; the services copy the
    // fixture's except for this store.
    TMemoryUiStateStore uiState;
    const TWindowServices services{FMain, uiState, Style(), Openers(), Services().Desktop};
    // Stores the size under the workflow dialog's name by saving a widget resized to it.
    if (!c.Stored.isEmpty()) {
        QWidget sized;
        sized.resize(c.Stored);
        SaveWindowSize(uiState, &sized, QStringLiteral("frmDialogEditWorkflow"));
    }
    QWidget owner;
    owner.setGeometry(c.Owner);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // availableGeometry is the screen area usable for windows, which every dialog must lie within.
    const QRect screen = owner.screen()->availableGeometry();
    QList<TfrmDialogBase*> dialogs;
    // After each Show the count must grow by one; the one dialog not yet in dialogs is the new
    // one, so the list keeps the order of opening for the cascade check.
    for (int i = 0; i < c.Dialogs; ++i) {
        TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(services, &owner, 3001 + i, {3001, 3002, 3003});
        ASSERT_EQ(OpenDialogs().size(), i + 1);
        for (TfrmDialogBase* dialog : OpenDialogs())
            if (!dialogs.contains(dialog))
                dialogs << dialog;
    }
    for (int i = 0; i < dialogs.size(); ++i) {
        const QRect frame = dialogs[i]->frameGeometry();
        // frameGeometry includes the window frame, so the whole window, title bar included, must
        // lie on the screen.
        EXPECT_TRUE(screen.contains(frame))
            << i << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        const QToolButton* close = dialogs[i]->ButtonCancel();
        // The Cancel button's rectangle is taken in global coordinates by mapping its top-left
        // corner.
        EXPECT_TRUE(screen.contains(QRect(close->mapToGlobal(QPoint()), close->size()))) << i;
        if (i > 0) {
            // Each dialog's frame must be exactly cCascadeStep right and down from the one opened
            // before it.
            EXPECT_EQ(frame.topLeft(), dialogs[i - 1]->frameGeometry().topLeft() + QPoint(cCascadeStep, cCascadeStep))
                << i;
        }
    }
    // The dialogs keep their size in the test's store, which goes with this test.
    CloseAllDialogs();
}

// Owners at the left edge and reaching from x 600 to 1100, a stored 3000 x 2000 size that has to
// shrink to fit, and three 400 x 300 dialogs cascading from a narrow window.
INSTANTIATE_TEST_SUITE_P(
    Owners, EditDialogPlacement,
    testing::Values(TPlacementCase{"NarrowWindowAtTheLeftEdge", QRect(0, 0, 500, 400), {}, 1},
                    TPlacementCase{"WindowHalfOffTheRightEdge", QRect(600, 300, 500, 400), {}, 1},
                    TPlacementCase{"StoredSizeLargerThanTheScreen", QRect(0, 0, 500, 400), QSize(3000, 2000), 1},
                    TPlacementCase{"ThreeFromANarrowWindow", QRect(0, 0, 500, 400), QSize(400, 300), 3}),
    [](const testing::TestParamInfo<TPlacementCase>& AInfo) { return std::string(AInfo.param.Label); });

// Opening an object already open in a dialog of the same kind brings that dialog forward instead
// of adding one; a followup with the same number is a new dialog, and so is reopening 3001 after
// the first dialog has stepped away from it.
TEST_F(EditDialogs, OpeningAnOpenObjectAgainBringsItsDialogForward)
{
    Openers().OpenWorkflowDialog(nullptr, 3001, {3001, 3002});
    auto* first = WaitForDialog<TfrmDialogEditWorkflow>();
    ASSERT_NE(first, nullptr);
    Openers().OpenWorkflowDialog(nullptr, 3002, {3001, 3002});
    ASSERT_EQ(OpenDialogs().size(), 2);
    // Waits until the first dialog is no longer active, so its later activation by reopening can
    // be seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() != first; }, cDialogWaitMs));

    Openers().OpenWorkflowDialog(nullptr, 3001, {3001, 3002});
    EXPECT_EQ(OpenDialogs().size(), 2) << "no copy stacked over the open dialog";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == first; }, cDialogWaitMs));

    // Another kind of object with the same number is another object.
    Openers().OpenFollowupDialog(nullptr, 3001, {3001});
    EXPECT_EQ(OpenDialogs().size(), 3);
    // A dialog stepped on to another object no longer stands for the first one.
    first->Navigate(TNavigationStep::Next);
    Openers().OpenWorkflowDialog(nullptr, 3001, {3001, 3002});
    EXPECT_EQ(OpenDialogs().size(), 4);
}

/// The documents of the briefcase's first tab answer late.
class EditDialogsSlowTab : public DialogTest
{
protected:
    // Starts the server with the documents answer for tab 7101 of cCmdBriefcaseTabDocuments held
    // back.
    EditDialogsSlowTab()
        : DialogTest({QStringLiteral("--delay"), QStringLiteral("%1/7101:1500").arg(cCmdBriefcaseTabDocuments)})
    {}
};

// Showing the documents tab asks for tab 7101's documents without a click; choosing row 7103
// meanwhile asks for its own, and the 7101 answer arriving last must not replace the two rows
// shown for 7103.
TEST_F(EditDialogsSlowTab, BriefcaseAsksForTheFirstTabsDocumentsAndDropsAnotherTabsLateAnswer)
{
    auto* dialog = TfrmDialogEditBase::Show<TfrmDialogEditBriefcase>(Services(), nullptr, 7001, {7001, 7002});
    auto* tab = dialog->findChild<QWidget*>(QStringLiteral("tabDocuments"));
    dialog->TabControl()->setCurrentWidget(tab);
    ASSERT_TRUE(WaitForAnswer({cCmdBriefcaseTabs, QStringLiteral("7001"), {}}));
    TfamListDocuments* documents = dialog->ListDocuments();

    // The documents of the first tab were asked for without a click; before they come, tab "Korrespondenz"
    // is chosen, and the answer for "Angebote" comes after its answer.
    TfamListBriefcaseTabs* tabs = dialog->ListTabs();
    const int row = RowOfBoldId(*tabs->MemTable(), 7103);
    ASSERT_GE(row, 0);
    // A single click on the tab row chooses that tab.
    ClickRow(tabs->ListView(), row);
    ASSERT_TRUE(WaitForAnswer({cCmdBriefcaseTabDocuments, QStringLiteral("7001"), QStringLiteral("7103")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents->MemTable()->RecordCount() == 2; }, cDialogWaitMs));
    ASSERT_TRUE(WaitUntilAllAnswered());
    // Shows the held-back request did go out, so the two rows left after it prove its answer was
    // dropped, not never asked for.
    EXPECT_TRUE(FListener.HasSeen({cCmdBriefcaseTabDocuments, QStringLiteral("7001"), QStringLiteral("7101")}));
    EXPECT_EQ(documents->MemTable()->RecordCount(), 2);
    ShootDialog(Style(), dialog, dialog->objectName() + QStringLiteral("-Korrespondenz"));
}

// A briefcase with no tabs asks for the documents with "0" as the second expression.
TEST_F(EditDialogs, BriefcaseWithoutTabsAsksForTabZero)
{
    auto* dialog = TfrmDialogEditBase::Show<TfrmDialogEditBriefcase>(Services(), nullptr, 7999, {7999});
    dialog->TabControl()->setCurrentWidget(dialog->findChild<QWidget*>(QStringLiteral("tabDocuments")));
    EXPECT_TRUE(WaitForAnswer({cCmdBriefcaseTabDocuments, QStringLiteral("7999"), QStringLiteral("0")}));
}

struct TNoTabsCase
{
    const char* Label;
    /// The answer to the request for the briefcase's tabs.
    std::function<QByteArray()> Tabs;
};

class BriefcaseWithoutTabs : public DialogTest, public testing::WithParamInterface<TNoTabsCase>
{
};

// The server answers a briefcase without tabs with a table without rows, or with no table at all; either way
// there is no row to take the tab from, and the documents asked for are those of tab 0.
TEST_P(BriefcaseWithoutTabs, AsksForTheDocumentsOfTabZero)
{
    // Waits for the meta answer before feeding the tabs answer by hand.
    auto* dialog = TfrmDialogEditBase::Show<TfrmDialogEditBriefcase>(Services(), nullptr, 7999, {7999});
    ASSERT_TRUE(WaitForAnswer({cCmdBriefcaseMeta, QStringLiteral("7999"), {}}));
    // The case's answer goes straight to RenderTabs, so a table without rows and an empty byte
    // array take the same path.
    dialog->RenderTabs(GetParam().Tabs(), QStringLiteral("tabs"));
    // Finds the first seen documents request for "7999"; it is searched anew at each poll and once
    // more after the wait, as Seen grows in between.
    const auto documentsAsked = [this] {
        return std::find_if(FListener.Seen.cbegin(), FListener.Seen.cend(), [](const TSeenRequest& ARequest) {
            return ARequest.Command == cCmdBriefcaseTabDocuments && ARequest.Expr == QLatin1String("7999");
        });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return documentsAsked() != FListener.Seen.cend(); }, cDialogWaitMs));
    EXPECT_EQ(documentsAsked()->Expr2, QStringLiteral("0"));
    EXPECT_EQ(dialog->ListTabs()->MemTable()->RecordCount(), 0);
    // Neither kind of answer may be reported as an error.
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BriefcaseWithoutTabs,
    testing::Values(TNoTabsCase{"TableWithoutRows",
                                [] { return DemoDataAnswer(cCmdBriefcaseTabs, QStringLiteral("7999")); }},
                    TNoTabsCase{"EmptyAnswer", [] { return QByteArray(); }}),
    [](const testing::TestParamInfo<TNoTabsCase>& AInfo) { return std::string(AInfo.param.Label); });

// Button is the tool button beside an address field, Url the URL it must open, empty where that
// field is empty.
struct TAddressButtonCase
{
    const char* Label;
    const char* Button;
    QUrl Url;
};

class AddressButtons : public DialogTest, public testing::WithParamInterface<TAddressButtonCase>
{
};

// On address 5001, once its data are shown, a button is enabled only when it has something to
// open, and clicking it opens exactly that URL or nothing.
TEST_P(AddressButtons, StartACallOrAMailOrNothingForAnEmptyField)
{
    const TAddressButtonCase& c = GetParam();
    auto* dialog = TfrmDialogEditBase::Show<TfrmDialogEditAddress>(Services(), nullptr, 5001, {5001});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->windowTitle() == QStringLiteral("Hauptsitz"); }, cDialogWaitMs));
    auto* button = dialog->findChild<QToolButton*>(QString::fromLatin1(c.Button));
    ASSERT_NE(button, nullptr);
    dialog->MetaListBox()->scrollToItem(dialog->MetaListBox()->item(dialog->MetaListBox()->count() - 1));
    // Nothing to call or write to beside an empty field.
    EXPECT_EQ(button->isEnabled(), !c.Url.isEmpty());
    // Clicked even when disabled; a disabled QToolButton ignores click(), so for an empty field
    // nothing may open.
    button->click();
    if (c.Url.isEmpty())
        EXPECT_TRUE(FOpenedUrls.isEmpty());
    else
        EXPECT_EQ(FOpenedUrls, QList<QUrl>{QUrl(c.Url)});
}

// The fake desktop fails with a given text; the call is still attempted with the tel URL, and that
// text is the only message shown.
TEST_F(EditDialogs, ACallWithoutProgramOnTheDesktopIsExplained)
{
    FDesktop.Failure = QStringLiteral("Für Telefonnummern ist kein Programm eingerichtet. Wählen Sie die Nummer "
                                      "+49 89 1234560 selbst.");
    auto* dialog = TfrmDialogEditBase::Show<TfrmDialogEditAddress>(Services(), nullptr, 5001, {5001});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->windowTitle() == QStringLiteral("Hauptsitz"); }, cDialogWaitMs));
    auto* button = dialog->findChild<QToolButton*>(QStringLiteral("Button1"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(FOpenedUrls, QList<QUrl>{TelUrl(QStringLiteral("+49 89 1234560"))});
    EXPECT_EQ(TMessageDialogs::ShownMessages(), QStringList{FDesktop.Failure});
}

// Button4 sits beside the empty second mobile field, so its case expects an empty URL.
INSTANTIATE_TEST_SUITE_P(
    Buttons, AddressButtons,
    testing::Values(TAddressButtonCase{"Telephone1", "Button1", TelUrl(QStringLiteral("+49 89 1234560"))},
                    TAddressButtonCase{"Telephone2", "Button2", TelUrl(QStringLiteral("+49 89 1234561"))},
                    TAddressButtonCase{"EmptyMobile2", "Button4", QUrl()},
                    TAddressButtonCase{"Email2", "Button6",
                                       MailToUrl(QStringLiteral("bestellung@sonnenschein-baeckerei.de"),
                                                 QStringLiteral("E-Mail"), QString())}),
    [](const testing::TestParamInfo<TAddressButtonCase>& AInfo) { return std::string(AInfo.param.Label); });

// Sending mail from a person opens the selection dialog, which requests the person's e-mail
// addresses; Done opens one mailto URL built from the current row's EMailTelefon field.
TEST_F(EditDialogs, PersonStartsAMailThroughTheSelection)
{
    auto* dialog = TfrmDialogEditBase::Show<TfrmDialogEditPerson>(Services(), nullptr, 1001, {1001});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->windowTitle() == QStringLiteral("Müller"); }, cDialogWaitMs));
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("btnSendEmail")), Qt::LeftButton);
    auto* selection = WaitForDialog<TfrmDialogSelectEmailTelephone>();
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->windowTitle(), QStringLiteral("E-Mail wählen"));
    ASSERT_TRUE(WaitForAnswer({cCmdPersonEMail, QStringLiteral("1001"), {}}));
    // Done is enabled only once rows have come, so the wait covers the answer being rendered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return selection->ActionDone()->isEnabled(); }, cDialogWaitMs));
    // Read from the current row of the selection's table, so the expected URL follows whichever
    // row is current.
    const QString address = selection->List()->MemTable()->FieldAsString(QStringLiteral("EMailTelefon"));
    ShootDialog(Style(), selection, selection->objectName());
    QTest::mouseClick(selection->ButtonDone(), Qt::LeftButton);
    ASSERT_EQ(FOpenedUrls.size(), 1);
    EXPECT_EQ(FOpenedUrls[0], MailToUrl(address, QStringLiteral("E-Mail"), QString()));
}

// Escape on the telephone selection cancels it, so no URL is opened.
TEST_F(EditDialogs, CompanyCallCancelledStartsNothing)
{
    auto* dialog = TfrmDialogEditBase::Show<TfrmDialogEditCompany>(Services(), nullptr, 2001, {2001});
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("btnCallNumber")), Qt::LeftButton);
    auto* selection = WaitForDialog<TfrmDialogSelectEmailTelephone>();
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->windowTitle(), QStringLiteral("Telefonnummer wählen"));
    ASSERT_TRUE(WaitForAnswer({cCmdCompanyTelephone, QStringLiteral("2001"), {}}));
    QTest::keyClick(selection, Qt::Key_Escape);
    EXPECT_TRUE(FOpenedUrls.isEmpty());
}

// The selection for 999999 gets an answer without entries: Done stays disabled, and Return neither
// calls back nor opens anything.
TEST_F(EditDialogs, SelectionWithoutEntriesKeepsFertigDisabled)
{
    QList<int> results;
    auto* selection = TfrmDialogSelectEmailTelephone::Show(
        Services(), nullptr, QStringLiteral("E-Mail wählen"), TEmailTelephoneType::PersonEMail, 999999,
        [&](int AResult, const TEmailTelephone&) { results << AResult; });
    ASSERT_TRUE(WaitForAnswer({cCmdPersonEMail, QStringLiteral("999999"), {}}));
    // Lets pending events run so the empty answer is rendered before Done is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(selection->ActionDone()->isEnabled());
    QTest::keyClick(selection, Qt::Key_Return);
    EXPECT_TRUE(results.isEmpty());
    EXPECT_TRUE(FOpenedUrls.isEmpty());
}
} // namespace
