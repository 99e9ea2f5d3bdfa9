// The main window: contexts, tabs, the last tab, navigation mode, menu, errors and the busy indicator.
#include "MainWindowFixture.h"

#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "ui/dialogs/fDialogBase.h"
#include "ui/lists/eListContacts.h"
#include "ui/lists/eListWorkflows.h"
#include "ui/navigation/fContextContact.h"
#include "ui/navigation/fContextReference.h"
#include "ui/navigation/fContextWorkflow.h"
#include "ui/navigation/fContextWorkplace.h"
#include "widgets/uStateView.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {
// An empty subclass of MainWindowTest, so the plain tests share one suite name and the
// parameterised fixtures below derive from it.
class MainWindow : public MainWindowTest
{
};

// One navigation entry: Button brings up Tab, Item is clicked in that tab's menu, List must fill
// and show, and OtherList in the same tab must stay hidden; an empty OtherList skips that check.
struct TNavigationCase
{
    const char* Label;
    const char* Button;
    const char* Tab;
    const char* Item;
    const char* List;
    const char* OtherList;
};

class MainWindowNavigation : public MainWindow, public testing::WithParamInterface<TNavigationCase>
{
};

TEST_P(MainWindowNavigation, EachItemFillsItsListFromTheServer)
{
    const TNavigationCase& c = GetParam();
    ShowWindow();
    ClickButton(QString::fromLatin1(c.Button));
    EXPECT_EQ(CurrentTab(), QString::fromLatin1(c.Tab));
    ClickItem(QString::fromLatin1(c.Tab), QString::fromLatin1(c.Item));
    // The list is searched only inside the tab, because several tabs use the same item and list
    // names.
    auto* list = Find<TfamListBase>(QString::fromLatin1(c.List), Tab(QString::fromLatin1(c.Tab)));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitForRows(list)) << c.Item;
    EXPECT_TRUE(list->isVisible());
    // A non-empty C string means there is a second list to check; the two References cases pass
    // "".
    if (*c.OtherList) {
        EXPECT_FALSE(Find(QString::fromLatin1(c.OtherList), Tab(QString::fromLatin1(c.Tab)))->isVisible());
    }
    // No message box may appear; on failure the messages are printed joined with '|'.
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty())
        << TMessageDialogs::ShownMessages().join(u'|').toStdString();
}

// The Label lambda names each instance; the Contacts and References cases both click lbiFavorites
// and lbiLastRecentlyUsed, so Tab tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Items, MainWindowNavigation,
    testing::Values(TNavigationCase{"Inbox", "btnMainWorkflow", "tabWorkflow", "lbiInbox", "famListWorkflows",
                                    "famListFollowups"},
                    TNavigationCase{"InProgress", "btnMainWorkflow", "tabWorkflow", "lbiWorkInProgress",
                                    "famListWorkflows", "famListFollowups"},
                    TNavigationCase{"Followups", "btnMainWorkflow", "tabWorkflow", "lbiFollowups", "famListFollowups",
                                    "famListWorkflows"},
                    TNavigationCase{"StartedByMe", "btnMainWorkflow", "tabWorkflow", "lbiRunningWorkflows",
                                    "famListWorkflows", "famListFollowups"},
                    TNavigationCase{"FolderFavorites", "btnMainReferences", "tabReferences", "lbiFavorites",
                                    "famListFolderObjects", ""},
                    TNavigationCase{"FolderRecent", "btnMainReferences", "tabReferences", "lbiLastRecentlyUsed",
                                    "famListFolderObjects", ""},
                    TNavigationCase{"ContactFavorites", "btnMainContacts", "tabContacts", "lbiFavorites",
                                    "famListContacts", "famListContactsSync"},
                    TNavigationCase{"ContactRecent", "btnMainContacts", "tabContacts", "lbiLastRecentlyUsed",
                                    "famListContacts", "famListContactsSync"},
                    TNavigationCase{"NoCategory", "btnMainContacts", "tabContacts", "lbiNoCategories",
                                    "famListContacts", "famListContactsSync"},
                    TNavigationCase{"SyncAddressBook", "btnMainContacts", "tabContacts", "lbiSyncAddressbook",
                                    "famListContactsSync", "famListContacts"}),
    [](const testing::TestParamInfo<TNavigationCase>& AInfo) { return AInfo.param.Label; });

// Keys are pressed in order on the main window; Tab is the tab expected afterwards and
// PressedButton the only top button expected to be checked.
struct TTabKeysCase
{
    const char* Label;
    QList<QKeySequence> Keys;
    const char* Tab;
    const char* PressedButton;
};

class MainWindowTabKeys : public MainWindow, public testing::WithParamInterface<TTabKeysCase>
{
};

TEST_P(MainWindowTabKeys, ShortcutsSwitchTabsAndTheLastTabIsStored)
{
    const TTabKeysCase& c = GetParam();
    TfrmMain& window = ShowWindow();
    for (const QKeySequence& key : c.Keys)
        QTest::keySequence(&window, key);
    EXPECT_EQ(CurrentTab(), QString::fromLatin1(c.Tab));
    // Each switch is written at once to the LASTTAB meta field, which must name the current tab.
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("LASTTAB")), QString::fromLatin1(c.Tab));
    // Exactly one of the four buttons, the one named in the case, may be checked.
    for (const char* name : {"btnMainWorkplace", "btnMainWorkflow", "btnMainReferences", "btnMainContacts"})
        EXPECT_EQ(Find<QToolButton>(QString::fromLatin1(name))->isChecked(), qstrcmp(name, c.PressedButton) == 0)
            << name;
}

// The cases imply the tab order Workplace, Workflow, References, Contacts: from References, one
// Ctrl+PageDown reaches Contacts and a second stays there, while two Ctrl+PageUp reach Workplace,
// where a further PageUp stays.
INSTANTIATE_TEST_SUITE_P(
    Keys, MainWindowTabKeys,
    testing::Values(TTabKeysCase{"FirstStartShowsTheFilingPlan", {}, "tabReferences", "btnMainReferences"},
                    TTabKeysCase{"Ctrl1", {QKeySequence(Qt::CTRL | Qt::Key_1)}, "tabWorkplace", "btnMainWorkplace"},
                    TTabKeysCase{"Ctrl2", {QKeySequence(Qt::CTRL | Qt::Key_2)}, "tabWorkflow", "btnMainWorkflow"},
                    TTabKeysCase{"Ctrl4", {QKeySequence(Qt::CTRL | Qt::Key_4)}, "tabContacts", "btnMainContacts"},
                    TTabKeysCase{"PageDownFromReferences",
                                 {QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                                 "tabContacts",
                                 "btnMainContacts"},
                    TTabKeysCase{"PageDownStopsAtTheLastTab",
                                 {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                                 "tabContacts",
                                 "btnMainContacts"},
                    TTabKeysCase{"PageUpReachesTheHiddenWorkplace",
                                 {QKeySequence(Qt::CTRL | Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                                 "tabWorkplace",
                                 "btnMainWorkplace"},
                    TTabKeysCase{"PageUpStopsAtTheFirstTab",
                                 {QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                                 "tabWorkplace",
                                 "btnMainWorkplace"}),
    [](const testing::TestParamInfo<TTabKeysCase>& AInfo) { return AInfo.param.Label; });

// Contexts are created on demand: at showing only References exists, and each later visit to a tab
// must reuse the context made on the first visit.
TEST_F(MainWindow, SwitchingTabsCreatesEachContextOnceAndKeepsItsLists)
{
    TfrmMain& window = ShowWindow();
    EXPECT_EQ(window.ContextWorkflow(), nullptr);
    EXPECT_NE(window.ContextReferences(), nullptr);
    ClickButton(QStringLiteral("btnMainWorkflow"));
    TfrmContextWorkflow* workflow = window.ContextWorkflow();
    ASSERT_NE(workflow, nullptr);
    EXPECT_FALSE(workflow->isVisible()) << "the view's own window is never shown";
    ClickItem(QStringLiteral("tabWorkflow"), QStringLiteral("lbiInbox"));
    ASSERT_TRUE(WaitForRows(window.ContextWorkflow()->Lists().front()));
    // The row count is kept so that the return trip through the other tabs can be shown to leave
    // the loaded list untouched.
    const int rows = workflow->Lists().front()->MemTable()->RecordCount();

    ClickButton(QStringLiteral("btnMainContacts"));
    ClickButton(QStringLiteral("btnMainReferences"));
    // Ctrl+1 brings up Workplace, which creates its context; that is checked below.
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_1));
    ClickButton(QStringLiteral("btnMainWorkflow"));
    // A second click on the already checked button must leave it checked rather than toggle it
    // off.
    ClickButton(QStringLiteral("btnMainWorkflow"));
    EXPECT_TRUE(Find<QToolButton>(QStringLiteral("btnMainWorkflow"))->isChecked());
    EXPECT_EQ(window.ContextWorkflow(), workflow);
    EXPECT_EQ(workflow->Lists().front()->MemTable()->RecordCount(), rows);
    EXPECT_NE(window.ContextWorkplace(), nullptr);
    EXPECT_NE(window.ContextContacts(), nullptr);
    // findChildren counts every instance below the window, so a context created twice would show
    // up here.
    EXPECT_EQ(window.findChildren<TfrmContextWorkflow*>().size(), 1);
    EXPECT_EQ(window.findChildren<TfrmContextContact*>().size(), 1);
}

// Stored is written to LASTTAB before the window is shown, except when it is empty; Tab is the tab
// expected at showing.
struct TLastTabCase
{
    const char* Label;
    const char* Stored;
    const char* Tab;
};

class MainWindowLastTab : public MainWindow, public testing::WithParamInterface<TLastTabCase>
{
};

TEST_P(MainWindowLastTab, TheStoredTabIsActiveAtShowing)
{
    const TLastTabCase& c = GetParam();
    if (*c.Stored)
        Meta().SetMetaFieldValue(QStringLiteral("LASTTAB"), c.Stored);
    TfrmMain& window = ShowWindow();
    EXPECT_EQ(CurrentTab(), QString::fromLatin1(c.Tab));
    // The active tab's context exists even though no tab changed.
    EXPECT_EQ(window.ContextWorkplace() != nullptr, qstrcmp(c.Tab, "tabWorkplace") == 0);
}

// Only a missing value gives References; the match is case-sensitive, so "TABCONTACTS" counts as
// unknown and, like "tabArchive", gives Workplace.
INSTANTIATE_TEST_SUITE_P(Values, MainWindowLastTab,
                         testing::Values(TLastTabCase{"Missing", "", "tabReferences"},
                                         TLastTabCase{"HiddenWorkplace", "tabWorkplace", "tabWorkplace"},
                                         TLastTabCase{"Contacts", "tabContacts", "tabContacts"},
                                         TLastTabCase{"OtherCaseIsNoMatch", "TABCONTACTS", "tabWorkplace"},
                                         TLastTabCase{"Unknown", "tabArchive", "tabWorkplace"}),
                         [](const testing::TestParamInfo<TLastTabCase>& AInfo) { return AInfo.param.Label; });

// LASTTAB is written again even when the user returns to the tab it named at startup: Contacts,
// then Workflow, then Contacts again leaves "tabContacts" stored.
TEST_F(MainWindow, ReturningToTheStoredTabStoresItAgain)
{
    Meta().SetMetaFieldValue(QStringLiteral("LASTTAB"), QStringLiteral("tabContacts"));
    TfrmMain& window = ShowWindow();
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("LASTTAB")), QStringLiteral("tabWorkflow"));
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_4));
    EXPECT_EQ(CurrentTab(), QStringLiteral("tabContacts"));
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("LASTTAB")), QStringLiteral("tabContacts"));
}

// For a window of Width pixels: the expected navigation mode, the text of the switch-pane menu
// entry, and the style lookups of the Workflow, References and Contacts buttons, in that order.
struct TWidthCase
{
    const char* Label;
    int Width;
    TMultiViewMode Mode;
    const char* MenuText;
    const char* Looks[3];
};

class MainWindowWidth : public MainWindow, public testing::WithParamInterface<TWidthCase>
{
};

TEST_P(MainWindowWidth, NavigationModeAndButtonLooksFollowTheWidth)
{
    const TWidthCase& c = GetParam();
    // The height is fixed at 600 so that only the width varies between cases.
    TfrmMain& window = ShowWindow(c.Width, 600);
    EXPECT_EQ(window.MultiViewMode(), c.Mode);
    // References is the one context that exists at showing, and it must take the window's mode.
    EXPECT_EQ(window.ContextReferences()->MultiViewMode(), c.Mode);
    EXPECT_EQ(window.MainMenuItem(QStringLiteral("lbiMainMenuSwitchNavigationPane"))->text(),
              QString::fromUtf8(c.MenuText));
    const char* buttons[] = {"btnMainWorkflow", "btnMainReferences", "btnMainContacts"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TdmStyle::StyleLookup(Find(QString::fromLatin1(buttons[i]))), QString::fromLatin1(c.Looks[i]))
            << buttons[i];
}

// The mode changes between 639 and 640 pixels, and the menu offers "ein" while the pane is
// collapsed; at 340 all three buttons share one look, while from 400 on they form a left, middle
// and right group.
INSTANTIATE_TEST_SUITE_P(Widths, MainWindowWidth,
                         testing::Values(TWidthCase{"Narrow340",
                                                    340,
                                                    TMultiViewMode::NavigationPane,
                                                    "Navigationsleiste ein",
                                                    {"detailstoolbutton", "detailstoolbutton", "detailstoolbutton"}},
                                         TWidthCase{"Narrow400",
                                                    400,
                                                    TMultiViewMode::NavigationPane,
                                                    "Navigationsleiste ein",
                                                    {"toolbuttonleft", "toolbuttonmiddle", "toolbuttonright"}},
                                         TWidthCase{"Below640",
                                                    639,
                                                    TMultiViewMode::NavigationPane,
                                                    "Navigationsleiste ein",
                                                    {"toolbuttonleft", "toolbuttonmiddle", "toolbuttonright"}},
                                         TWidthCase{"At640",
                                                    640,
                                                    TMultiViewMode::Panel,
                                                    "Navigationsleiste aus",
                                                    {"toolbuttonleft", "toolbuttonmiddle", "toolbuttonright"}},
                                         TWidthCase{"Desktop",
                                                    1024,
                                                    TMultiViewMode::Panel,
                                                    "Navigationsleiste aus",
                                                    {"toolbuttonleft", "toolbuttonmiddle", "toolbuttonright"}}),
                         [](const testing::TestParamInfo<TWidthCase>& AInfo) { return AInfo.param.Label; });

// The menu switch must reach every context that already exists, not only the visible one.
TEST_F(MainWindow, TheMenuSwitchesTheNavigationPaneOfEveryExistingView)
{
    TfrmMain& window = ShowWindow();
    ClickButton(QStringLiteral("btnMainContacts"));
    ClickButton(QStringLiteral("btnMainMenu"));
    QFrame* popup = window.PopupMainMenu();
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, cWaitMs));
    // Right edge near the button's right edge, below the button.
    QToolButton* menuButton = Find<QToolButton>(QStringLiteral("btnMainMenu"));
    // QRect::right() is inclusive, hence the + 1; with the 5-pixel gap, a button whose right edge
    // lies at x = 800 puts the popup's right() at 794.
    EXPECT_EQ(popup->geometry().right() + 1 + 5, menuButton->mapToGlobal(QPoint(menuButton->width(), 0)).x());
    // The popup's top must sit on the button's bottom edge in global coordinates.
    EXPECT_EQ(popup->geometry().top(), menuButton->mapToGlobal(QPoint(0, menuButton->height())).y());
    auto* menu = popup->findChild<QListWidget*>(QStringLiteral("ListBoxMainMenu"));
    ASSERT_NE(menu, nullptr);
    // The debug dialog entry must stay hidden in the menu.
    EXPECT_TRUE(window.MainMenuItem(QStringLiteral("lbiMainMenuDebugDialog"))->isHidden());
    ClickItem(menu, window.MainMenuItem(QStringLiteral("lbiMainMenuSwitchNavigationPane")));
    // Choosing an entry must close the popup at once, before any check on the mode.
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(window.MultiViewMode(), TMultiViewMode::NavigationPane);
    EXPECT_EQ(window.ContextReferences()->MultiViewMode(), TMultiViewMode::NavigationPane);
    EXPECT_EQ(window.ContextContacts()->MultiViewMode(), TMultiViewMode::NavigationPane);
    EXPECT_EQ(window.MainMenuItem(QStringLiteral("lbiMainMenuSwitchNavigationPane"))->text(),
              QStringLiteral("Navigationsleiste ein"));
    // Once collapsed, the Contacts menu list stays hidden until the pane is slid in.
    QListWidget* contacts = Menu(QStringLiteral("tabContacts"));
    EXPECT_FALSE(contacts->isVisible());

    // The collapsed pane slides in over the data area and out again after a choice.
    ClickButton(QStringLiteral("btnMultiViewShow"));
    // Searched inside the Contacts tab so that the click reaches the show button of that view.
    QToolButton* show = Find<QToolButton>(QStringLiteral("btnMultiViewShow"), Tab(QStringLiteral("tabContacts")));
    QTest::mouseClick(show, Qt::LeftButton);
    ASSERT_TRUE(window.ContextContacts()->PaneShown());
    EXPECT_TRUE(contacts->isVisible());
    // Choosing an entry in the slid-in pane must close the pane again and load that entry's list.
    ClickItem(contacts, MenuItem(contacts, QStringLiteral("lbiFavorites")));
    EXPECT_FALSE(window.ContextContacts()->PaneShown());
    ASSERT_TRUE(WaitForRows(window.ContextContacts()->ListContacts()));

    // A view created afterwards starts in the window's mode; after unlocking the width decides again and
    // existing views keep theirs.
    ClickButton(QStringLiteral("btnMainWorkflow"));
    // A context created after the switch starts in the window's current mode, not in the mode its
    // width would give.
    EXPECT_EQ(window.ContextWorkflow()->MultiViewMode(), TMultiViewMode::NavigationPane);
    window.hide();
    window.show();
    // After unlocking, the window works out its mode from the width again, which here gives Panel,
    // while the existing workflow context keeps NavigationPane.
    window.AfterUnlock();
    EXPECT_EQ(window.MultiViewMode(), TMultiViewMode::Panel);
    EXPECT_EQ(window.ContextWorkflow()->MultiViewMode(), TMultiViewMode::NavigationPane);
    EXPECT_EQ(window.MainMenuItem(QStringLiteral("lbiMainMenuSwitchNavigationPane"))->text(),
              QStringLiteral("Navigationsleiste aus"));
}

// The window is shown From pixels wide, resized To pixels wide, and every context must end in
// Mode.
struct TResizeCase
{
    const char* Label;
    int From;
    int To;
    TMultiViewMode Mode;
};

class MainWindowResize : public MainWindow, public testing::WithParamInterface<TResizeCase>
{
};

TEST_P(MainWindowResize, CrossingTheWidthSwitchesEveryContextAlike)
{
    const TResizeCase& c = GetParam();
    TfrmMain& window = ShowWindow(c.From, 600);
    // All three contexts are created before the resize; otherwise a view would be null and the
    // loop below would stop.
    for (const char* button : {"btnMainWorkflow", "btnMainReferences", "btnMainContacts"})
        ClickButton(QString::fromLatin1(button));
    window.resize(c.To, 600);
    // Lets the window handle the resize before its mode is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.MultiViewMode(), c.Mode);
    const TfrmContextBase* views[] = {window.ContextWorkflow(), window.ContextReferences(), window.ContextContacts()};
    for (const TfrmContextBase* view : views) {
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->MultiViewMode(), c.Mode) << view->objectName().toStdString();
    }
    // Every button that shows only its icon names itself in its tool tip.
    for (QToolButton* button : window.findChildren<QToolButton*>()) {
        if (!button->isVisible() || button->toolButtonStyle() != Qt::ToolButtonIconOnly)
            continue;
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
    }
}

// Shrinking from 1024 to 500 crosses the 640 threshold, and so does growing from 500 to 1024;
// going from 1024 to 800 stays above it and keeps Panel.
INSTANTIATE_TEST_SUITE_P(Widths, MainWindowResize,
                         testing::Values(TResizeCase{"Shrinking", 1024, 500, TMultiViewMode::NavigationPane},
                                         TResizeCase{"Growing", 500, 1024, TMultiViewMode::Panel},
                                         TResizeCase{"WithinTheWideRange", 1024, 800, TMultiViewMode::Panel}),
                         [](const testing::TestParamInfo<TResizeCase>& AInfo) { return AInfo.param.Label; });

TEST_F(MainWindow, SwitchingThePaneOffGivesItsWidthToTheList)
{
    TfrmMain& window = ShowWindow(1024, 600);
    ClickButton(QStringLiteral("btnMainWorkflow"));
    ClickItem(QStringLiteral("tabWorkflow"), QStringLiteral("lbiInbox"));
    TfamListBase* list = window.ContextWorkflow()->ListWorkflows();
    ASSERT_TRUE(WaitForRows(list));
    ClickButton(QStringLiteral("btnMainMenu"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.PopupMainMenu()->isVisible(); }, cWaitMs));
    auto* menu = window.PopupMainMenu()->findChild<QListWidget*>(QStringLiteral("ListBoxMainMenu"));
    ClickItem(menu, window.MainMenuItem(QStringLiteral("lbiMainMenuSwitchNavigationPane")));
    // Switching through the menu at 1024 pixels must collapse the workflow context even though the
    // width alone would give Panel.
    ASSERT_EQ(window.ContextWorkflow()->MultiViewMode(), TMultiViewMode::NavigationPane);
    // Lets the layout settle before the list's geometry is measured.
    QCoreApplication::processEvents();
    // The list starts right of the collapsed pane's 40-pixel button and reaches the window's right edge.
    const QWidget* view = Tab(QStringLiteral("tabWorkflow"));
    ASSERT_TRUE(view->isAncestorOf(list));
    const int left = list->mapTo(view, QPoint(0, 0)).x();
    // At most 50 leaves 10 pixels of slack beyond the 40-pixel button; the width check allows 60
    // pixels in all for that button and the margins.
    EXPECT_LE(left, 50);
    EXPECT_GE(list->width(), view->width() - 60);
}

// The Workplace menu must offer only "Übersicht", and the overview label must name the Workflow,
// Aktenplan and Kontakte contexts.
TEST_F(MainWindow, TheWorkplaceSaysWhereTheDataIsAndOffersNothingThatDoesNothing)
{
    TfrmMain& window = ShowWindow();
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_1));
    ASSERT_EQ(CurrentTab(), QStringLiteral("tabWorkplace"));
    QListWidget* menu = Menu(QStringLiteral("tabWorkplace"));
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (int i = 0; i < menu->count(); ++i)
        items << menu->item(i)->text();
    EXPECT_EQ(items, QStringList{QStringLiteral("Übersicht")});
    auto* overview = Find<QLabel>(QStringLiteral("lblWorkplaceOverview"), Tab(QStringLiteral("tabWorkplace")));
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isVisible());
    for (const char* context : {"Workflow", "Aktenplan", "Kontakte"})
        EXPECT_TRUE(overview->text().contains(QString::fromLatin1(context))) << context;
}

TEST_F(MainWindow, MenuItemsOpenTheirWindowsAfterThePopupHasClosed)
{
    UseRecordingOpeners();
    // A reference to the recording list, so it shows what the openers record later on.
    const QStringList& opened = FOpeners.Windows;
    TfrmMain& window = ShowWindow();
    for (const char* name : {"lbiMainMenuSettings", "lbiMainMenuChangePassword", "lbiMainMenuLockApp"}) {
        ClickButton(QStringLiteral("btnMainMenu"));
        ClickItem(window.findChild<QListWidget*>(QStringLiteral("ListBoxMainMenu")),
                  window.MainMenuItem(QString::fromLatin1(name)));
        // The popup must be closed after each choice, before the next one opens it again.
        EXPECT_FALSE(window.PopupMainMenu()->isVisible());
    }
    // None of the three windows may open inside the click handler; each opening is deferred.
    EXPECT_TRUE(opened.isEmpty()) << "deferred until the click has been handled";
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened.size() == 3; }, cWaitMs));
    // The recorded order matches the order of the clicks, and the settings entry is recorded as
    // "settings:frmMain".
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("settings:frmMain"), QStringLiteral("password"), QStringLiteral("lock")}));
}

enum class TQuitWay
{
    MenuEntry,
    CtrlQ,
};

class MainWindowQuit : public MainWindow, public testing::WithParamInterface<TQuitWay>
{
};

// The program ends the way desktop programs end: "Beenden" in the menu or Ctrl+Q, taking its dialogs along.
TEST_P(MainWindowQuit, BeendenClosesTheWindowAndItsDialogs)
{
    TfrmMain& window = ShowWindow();
    // Opens one workflow dialog, which quitting must close along with the window.
    Services().Openers.OpenWorkflowDialog(&window, 3001, {3001});
    ASSERT_EQ(OpenDialogs().size(), 1);
    if (GetParam() == TQuitWay::MenuEntry) {
        ClickButton(QStringLiteral("btnMainMenu"));
        QListWidgetItem* entry = window.MainMenuItem(QStringLiteral("lbiMainMenuQuit"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(), QStringLiteral("Beenden"));
        EXPECT_FALSE(entry->isHidden());
        ClickItem(window.findChild<QListWidget*>(QStringLiteral("ListBoxMainMenu")), entry);
    } else {
        // The window is activated first so that the Ctrl+Q shortcut reaches it.
        window.activateWindow();
        QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_Q));
    }
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }, cWaitMs));
    // After quitting, no dialog opened through the openers may remain.
    EXPECT_TRUE(OpenDialogs().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, MainWindowQuit, testing::Values(TQuitWay::MenuEntry, TQuitWay::CtrlQ),
                         [](const testing::TestParamInfo<TQuitWay>& AInfo) {
                             return AInfo.param == TQuitWay::MenuEntry ? "MenuEntry" : "CtrlQ";
                         });

// The parameter tells whether a separate dialog is the active window when the request fails.
class MainWindowErrors : public MainWindow, public testing::WithParamInterface<bool>
{
};

TEST_P(MainWindowErrors, AFailedRequestIsShownOnceWhicheverWindowIsActive)
{
    const bool dialogActive = GetParam();
    TConnectionSettings wrong = DemoConnection(FServer.Port());
    wrong.Password = QStringLiteral("falsch");
    // A transport with a wrong password replaces the dispatcher's service, so every request after
    // this fails.
    Dispatcher().SetTransportService(std::make_shared<TTransportService>(wrong));
    TfrmMain& window = ShowWindow();
    // The dialog exists in both cases but is shown and activated only when dialogActive is set.
    QDialog dialog;
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    if (dialogActive) {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    ClickButton(QStringLiteral("btnMainWorkflow"));
    ClickItem(QStringLiteral("tabWorkflow"), QStringLiteral("lbiInbox"));
    // Waiting for the jobs, then a zero wait and processEvents, delivers the queued failure before
    // the list's state is checked.
    ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
    QTest::qWait(0);
    QCoreApplication::processEvents();
    // The failure belongs to the list that asked: it stands there once, whichever window the user works in, and
    // in no box.
    TStateView* state = window.ContextWorkflow()->Lists().front()->StateView();
    ASSERT_TRUE(QTest::qWaitFor([state] { return state->State() == TViewState::vsFailed; }, cWaitMs));
    QCoreApplication::processEvents();
    // The list's state view carries the error text starting with "Fehler", while no message box
    // appears.
    EXPECT_TRUE(state->Text().startsWith(QStringLiteral("Fehler"))) << state->Text().toStdString();
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty())
        << TMessageDialogs::ShownMessages().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Active, MainWindowErrors, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& AInfo) {
                             return AInfo.param ? "DialogActive" : "MainWindowActive";
                         });

/// The inbox answers late, so its answer arrives after the one asked for next.
class MainWindowSlowInbox : public MainWindowTest
{
protected:
    // The demo server is started with --delay and the argument "<inbox command>:1500", so only the
    // inbox command is delayed.
    MainWindowSlowInbox()
        : MainWindowTest({QStringLiteral("--delay"), QStringLiteral("%1:1500").arg(cCmdWorkflowInbox)})
    {}
};

TEST_F(MainWindowSlowInbox, ALateAnswerToAnOlderRequestOfTheSameListIsDropped)
{
    TfrmMain& window = ShowWindow();
    ClickButton(QStringLiteral("btnMainWorkflow"));
    // Inbox and In Progress both fill this one list, the first list of the workflow context.
    TfamListBase* workflows = window.ContextWorkflow()->Lists().front();
    // The two clicks come right after each other, so the inbox request is still under way when In
    // Progress is asked for.
    ClickItem(QStringLiteral("tabWorkflow"), QStringLiteral("lbiInbox"));
    ClickItem(QStringLiteral("tabWorkflow"), QStringLiteral("lbiWorkInProgress"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workflows->MemTable()->RecordCount() > 0; }, cWaitMs));
    // The inbox answer comes now, after the answer the user asked for last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dispatcher().RequestsUnderWay() == 0; }, cWaitMs));
    QCoreApplication::processEvents();
    // Both answers are fetched again through a separate transport and rendered into lists of their
    // own, so that their bold id lists can be compared with what the view shows.
    QByteArray inProgress;
    QByteArray inbox;
    TTransportService direct(DemoConnection(FServer.Port()));
    direct.RequestBlob(cCmdWorkflowInProgress, {}, inProgress);
    direct.RequestBlob(cCmdWorkflowInbox, {}, inbox);
    TfamListWorkflows expected(Services());
    expected.Render(inProgress, {});
    TfamListWorkflows late(Services());
    late.Render(inbox, {});
    const auto boldIds = [](const TfamListBase& AList) {
        QList<int32_t> ids;
        AList.GetBoldIdList(&ids);
        return ids;
    };
    // The two answers must differ, or the next check could not tell which answer the view kept.
    ASSERT_NE(boldIds(expected), boldIds(late));
    // The view must show the In Progress answer, the one asked for last, even though the inbox
    // answer arrived after it.
    EXPECT_EQ(boldIds(*workflows), boldIds(expected));

    // A disconnect empties every list of the view whatever was asked, and clears the chosen item.
    Dispatcher().Disconnect();
    QCoreApplication::processEvents();
    // After a disconnect the list must be empty and no menu entry may stay selected.
    EXPECT_EQ(workflows->MemTable()->RecordCount(), 0);
    EXPECT_EQ(Menu(QStringLiteral("tabWorkflow"))->selectedItems().size(), 0);
}

TEST_F(MainWindow, ClearForResetEmptiesEveryExistingViewAndTheStatusBar)
{
    UseRecordingOpeners();
    // A reference to the recording counter, so it sees the closes that ClearForReset causes.
    const int& closed = FOpeners.DialogsClosed;
    TfrmMain& window = ShowWindow();
    ClickItem(QStringLiteral("tabReferences"), QStringLiteral("lbiFavorites"));
    ASSERT_TRUE(WaitForRows(window.ContextReferences()->Lists().front()));
    auto* referenceSearch = Find<QLineEdit>(QStringLiteral("editSearch"), Tab(QStringLiteral("tabReferences")));
    QTest::keyClicks(referenceSearch, QStringLiteral("Kuendigung Meier"));
    QTest::keyClick(referenceSearch, Qt::Key_Return);
    // The search must have added exactly one entry at sub-menu level 1, which the reset has to
    // remove.
    ASSERT_EQ(window.ContextReferences()->SubMenuItems(1).size(), 1);
    ClickButton(QStringLiteral("btnMainContacts"));
    TfrmContextContact* contacts = window.ContextContacts();
    ClickItem(QStringLiteral("tabContacts"), QStringLiteral("lbiFavorites"));
    ASSERT_TRUE(WaitForRows(contacts->ListContacts()));
    window.ShowStatusNotice(QStringLiteral("Die automatische Adressbuch-Synchronisierung ist fehlgeschlagen: x"));
    // An answer still under way when the views are emptied.
    ClickItem(QStringLiteral("tabContacts"), QStringLiteral("lbiLastRecentlyUsed"));

    window.ClearForReset();

    // The reset must close dialogs exactly once through the recorded openers.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(Find<QLabel>(QStringLiteral("lblStatusBarLeft"))->text().isEmpty());
    EXPECT_TRUE(window.StatusNotice().isEmpty());
    EXPECT_TRUE(window.ContextReferences()->SubMenuItems(1).isEmpty());
    EXPECT_TRUE(referenceSearch->text().isEmpty());
    // The request still under way finishes here; its answer must not refill a list that the reset
    // emptied.
    ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
    QCoreApplication::processEvents();
    // The casts give the initializer list one element type.
    for (TfrmContextBase* view :
         {static_cast<TfrmContextBase*>(window.ContextReferences()), static_cast<TfrmContextBase*>(contacts)}) {
        EXPECT_EQ(view->MenuListBox()->currentItem(), nullptr) << view->objectName().toStdString();
        for (const TfamListBase* list : view->Lists())
            EXPECT_EQ(list->MemTable()->RecordCount(), 0) << list->objectName().toStdString();
    }
}

// The progress bar must show while a request is under way and hide again once none is left.
TEST_F(MainWindow, TheBusyIndicatorShowsRequestsUnderWay)
{
    TfrmMain& window = ShowWindow();
    auto* busy = Find<QProgressBar>(QStringLiteral("prgBusy"));
    EXPECT_FALSE(busy->isVisible());
    // Connected after the window: sees the indicator as the window has just set it.
    QList<bool> shown;
    // busy is the context object, so the connection ends with the bar; each change signal records
    // whether the bar was visible at that moment.
    QObject::connect(&Dispatcher(), &TdmMain::RequestsUnderWayChanged, busy,
                     [&shown, busy](int) { shown << busy->isVisible(); });
    ClickButton(QStringLiteral("btnMainWorkflow"));
    ClickItem(QStringLiteral("tabWorkflow"), QStringLiteral("lbiInbox"));
    ASSERT_TRUE(WaitForRows(window.ContextWorkflow()->Lists().front()));
    ASSERT_TRUE(QTest::qWaitFor([busy] { return !busy->isVisible(); }, cWaitMs));
    // Exactly one show and one hide: any further change signal or a flicker would add entries.
    EXPECT_EQ(shown, (QList<bool>{true, false}));
}

// After SetStyle on the window, a style-changed action dispatched through the flux dispatcher must
// leave the style named "Default" and the window's styleName property matching.
TEST_F(MainWindow, StyleChangesArriveAsEvents)
{
    TfrmMain& window = ShowWindow();
    TdmStyle& style = Services().Style;
    style.SetStyle(&window, true);
    Dispatcher().FluxDispatch(std::make_unique<TFluxAction>(QStringLiteral("G"), cActionStyleChanged, QString()));
    EXPECT_EQ(style.StyleName(), QStringLiteral("Default"));
    EXPECT_EQ(window.property("styleName").toString(), QStringLiteral("Default"));
}
enum class TShortcutListWay
{
    F1,
    MenuEntry,
    MenuByKeys,
};

class MainWindowShortcutList : public MainWindow, public testing::WithParamInterface<TShortcutListWay>
{
};

// F1, the menu entry and menu navigation by keys must all show the same message listing the
// program's shortcuts by their German key names.
TEST_P(MainWindowShortcutList, NamesTheKeysOfTheProgram)
{
    TfrmMain& window = ShowWindow();
    auto* menu = window.findChild<QListWidget*>(QStringLiteral("ListBoxMainMenu"));
    QListWidgetItem* entry = window.MainMenuItem(QStringLiteral("lbiMainMenuShortcuts"));
    ASSERT_NE(entry, nullptr);
    switch (GetParam()) {
    case TShortcutListWay::F1:
        QTest::keySequence(&window, QKeySequence(Qt::Key_F1));
        break;
    case TShortcutListWay::MenuEntry:
        ClickButton(QStringLiteral("btnMainMenu"));
        ClickItem(menu, entry);
        break;
    case TShortcutListWay::MenuByKeys:
        QTest::keySequence(&window, QKeySequence(Qt::ALT | Qt::Key_M));
        // Alt+M must open the main menu popup before the arrow keys can move through it.
        ASSERT_TRUE(QTest::qWaitFor([&window] { return window.PopupMainMenu()->isVisible(); }, cWaitMs));
        // Down is pressed until the entry is current; the row check ends the loop at the last row
        // even if the entry is never reached.
        while (menu->currentItem() != entry && menu->currentRow() < menu->count() - 1)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        break;
    }

    // The first message shown must be the shortcut list, and the popup must be closed by then.
    ASSERT_TRUE(QTest::qWaitFor([] { return !TMessageDialogs::ShownMessages().isEmpty(); }, cWaitMs));
    EXPECT_FALSE(window.PopupMainMenu()->isVisible());
    const QString text = TMessageDialogs::ShownMessages().constFirst();
    for (const char* key :
         {"F1", "Strg+1", "Strg+Bild auf", "Alt+M", "Strg+Q", "Alt+Links", "Bild ab", "Esc", "Eingabe"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(key))) << key;
}

// Names each instance after the way the list is opened; the return after the switch covers values
// outside the three enumerators.
std::string ShortcutWayName(const testing::TestParamInfo<TShortcutListWay>& AInfo)
{
    switch (AInfo.param) {
    case TShortcutListWay::F1:
        return "F1";
    case TShortcutListWay::MenuEntry:
        return "MenuEntry";
    case TShortcutListWay::MenuByKeys:
        return "MenuByKeys";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Ways, MainWindowShortcutList,
                         testing::Values(TShortcutListWay::F1, TShortcutListWay::MenuEntry,
                                         TShortcutListWay::MenuByKeys),
                         ShortcutWayName);
} // namespace
