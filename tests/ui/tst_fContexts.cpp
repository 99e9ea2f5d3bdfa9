// The context views: remembered searches and choices, the search edit, the address book synchronisation.
#include "MainWindowFixture.h"

#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "ui/lists/eListContacts.h"
#include "ui/lists/eListContactsSync.h"
#include "ui/lists/eListFolderObjects.h"
#include "ui/lists/uBoldObjects.h"
#include "ui/navigation/fContextContact.h"
#include "ui/navigation/fContextReference.h"
#include "ui/navigation/fContextWorkflow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>

namespace {
class Contexts : public MainWindowTest
{
protected:
    // Texts of the menu entries whose group role equals AGroup, in menu order; fixed items and
    // other groups are left out.
    QStringList Captions(int AGroup, const QString& ATab) const
    {
        QStringList captions;
        QListWidget* menu = Menu(ATab);
        for (int i = 0; i < menu->count(); ++i)
            if (menu->item(i)->data(cSubMenuGroupRole).toInt() == AGroup)
                captions << menu->item(i)->text();
        return captions;
    }

    // Reads the stored entries SUBMENUITEM_<group>_<index> for indexes 0 to ACount - 1. The tests
    // expect an empty string for a slot with no entry, which shows where the stored group ends.
    QStringList Stored(int AGroup, int ACount)
    {
        QStringList values;
        for (int i = 0; i < ACount; ++i)
            values << Data().GetMetaFieldValue(QStringLiteral("SUBMENUITEM_%1_%2").arg(AGroup).arg(i));
        return values;
    }

    // Types the text and presses Return as a user would; the edit is cleared first so earlier text
    // does not run into the new one.
    void Search(const QString& ATab, const QString& AText) const
    {
        auto* edit = Find<QLineEdit>(QStringLiteral("editSearch"), Tab(ATab));
        // An ASSERT in this void helper ends only the helper, and the calling test goes on.
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, AText);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(Contexts, SearchingTheSameTextTwiceKeepsOneEntryAndSearchesAgain)
{
    TfrmMain& window = ShowWindow();
    TfamListBase* list = window.ContextReferences()->Lists().front();
    Search(QStringLiteral("tabReferences"), QStringLiteral("Rechnung"));
    ASSERT_TRUE(WaitForRows(list));
    // Emptying the list makes the following WaitForRows pass only if the repeated search really
    // asks the server again.
    list->Render({}, {});
    Search(QStringLiteral("tabReferences"), QStringLiteral("Rechnung"));
    ASSERT_TRUE(WaitForRows(list)) << "the second search dispatches again";
    EXPECT_EQ(Captions(TfrmContextReference::cSearchGroup, QStringLiteral("tabReferences")),
              QStringList{QStringLiteral("Rechnung")});
    QListWidget* menu = Menu(QStringLiteral("tabReferences"));
    ASSERT_NE(menu->currentItem(), nullptr);
    EXPECT_EQ(menu->currentItem()->data(cSubMenuKeyRole).toString(), QStringLiteral("Rechnung"));
    // The repeated search stays a single entry, and that entry, directly below the search item,
    // becomes current.
    EXPECT_EQ(menu->row(menu->currentItem()), 1) << "directly below Suche";
    // A search is stored as its text on both sides of '='. The second slot stays empty because
    // there is only one entry.
    EXPECT_EQ(Stored(1, 2), (QStringList{QStringLiteral("Rechnung=Rechnung"), QString()}));
}

// A group keeps at most three searches, newest first: after eins, zwei, drei, vier the oldest,
// eins, is dropped and slot 3 stays empty.
TEST_F(Contexts, AFourthSearchDropsTheOldestAndARestartKeepsTheOrder)
{
    ShowWindow();
    for (const char* text : {"eins", "zwei", "drei", "vier"})
        Search(QStringLiteral("tabReferences"), QString::fromLatin1(text));
    const QStringList newestFirst = {QStringLiteral("vier"), QStringLiteral("drei"), QStringLiteral("zwei")};
    EXPECT_EQ(Captions(1, QStringLiteral("tabReferences")), newestFirst);
    EXPECT_EQ(Stored(1, 4), (QStringList{QStringLiteral("vier=vier"), QStringLiteral("drei=drei"),
                                         QStringLiteral("zwei=zwei"), QString()}));
    // Waiting for the jobs lets the stored entries be written before the next window reads them.
    ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));

    // A new window restores the entries in the same order but makes none of them current or
    // selected.
    TfrmMain& again = ShowWindow();
    EXPECT_EQ(Captions(1, QStringLiteral("tabReferences")), newestFirst);
    EXPECT_EQ(Menu(QStringLiteral("tabReferences"))->currentItem(), nullptr);
    EXPECT_TRUE(Menu(QStringLiteral("tabReferences"))->selectedItems().isEmpty());
    // A restored entry searches like a new one.
    QListWidget* menu = Menu(QStringLiteral("tabReferences"));
    ClickItem(menu, menu->item(2));
    EXPECT_TRUE(QTest::qWaitFor([&again] { return again.ContextReferences()->Lists().front()->isVisible(); }));
    EXPECT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
}

// Values are written to the group's slots from index 0. Keys and Captions are what the restored
// menu must show for that group.
struct TRestoreCase
{
    const char* Label;
    int Group;
    const char* Tab;
    QStringList Values;
    QStringList Keys;
    QStringList Captions;
};

class ContextsRestore : public Contexts, public testing::WithParamInterface<TRestoreCase>
{
};

TEST_P(ContextsRestore, StoredEntriesComeBackWithTheirKeys)
{
    const TRestoreCase& c = GetParam();
    for (int i = 0; i < c.Values.size(); ++i)
        Data().SetMetaFieldValue(QStringLiteral("SUBMENUITEM_%1_%2").arg(c.Group).arg(i), c.Values[i]);
    // LASTTAB makes the window open on the case's tab.
    Meta().SetMetaFieldValue(QStringLiteral("LASTTAB"), c.Tab);
    ShowWindow();
    QListWidget* menu = Menu(QString::fromLatin1(c.Tab));
    QStringList keys;
    for (int i = 0; i < menu->count(); ++i)
        if (menu->item(i)->data(cSubMenuGroupRole).toInt() == c.Group)
            keys << menu->item(i)->data(cSubMenuKeyRole).toString();
    EXPECT_EQ(keys, c.Keys);
    EXPECT_EQ(Captions(c.Group, QString::fromLatin1(c.Tab)), c.Captions);
}

// For the search groups 1 and 3 the value holds the text twice around one '=' and is split in the
// middle: "a=b=a=b" gives "a=b", and "===" gives "=". For groups 2 and 4 the key ends at the first
// '=', so "12=AZ-1 - Akte=Alt" keeps "AZ-1 - Akte=Alt" as caption. Values without '=', or with an
// empty key or caption, are skipped. An empty slot ends the group, and no more than three are
// restored.
INSTANTIATE_TEST_SUITE_P(
    Values, ContextsRestore,
    testing::Values(
        TRestoreCase{"SearchWithEquals", 1, "tabReferences", {"a=b=a=b"}, {"a=b"}, {"a=b"}},
        TRestoreCase{"SearchOfEqualsOnly", 3, "tabContacts", {"==="}, {"="}, {"="}},
        TRestoreCase{"PlainSearches", 3, "tabContacts", {"Meier=Meier", "Max=Max"}, {"Meier", "Max"}, {"Meier", "Max"}},
        TRestoreCase{
            "FolderCaptionWithEquals", 2, "tabReferences", {"12=AZ-1 - Akte=Alt"}, {"12"}, {"AZ-1 - Akte=Alt"}},
        TRestoreCase{"OtherKeyIsCutAtTheFirstEquals", 4, "tabContacts", {"7=Kunden=A"}, {"7"}, {"Kunden=A"}},
        TRestoreCase{"InvalidValuesAreSkipped", 4, "tabContacts", {"ohne", "=leer", "leer=", "5=Gut"}, {"5"}, {"Gut"}},
        TRestoreCase{"AGapEndsTheGroup", 4, "tabContacts", {"1=Eins", "", "3=Drei"}, {"1"}, {"Eins"}},
        TRestoreCase{"MoreThanTheMaximumAreIgnored",
                     1,
                     "tabReferences",
                     {"a=a", "b=b", "c=c", "d=d"},
                     {"a", "b", "c"},
                     {"a", "b", "c"}}),
    [](const testing::TestParamInfo<TRestoreCase>& AInfo) { return AInfo.param.Label; });

struct TSearchTextCase
{
    const char* Label;
    const char* Tab;
    QString Typed;
    QStringList Warnings;
    int Entries;
};

class ContextsSearchText : public Contexts, public testing::WithParamInterface<TSearchTextCase>
{
};

TEST_P(ContextsSearchText, EmptyTextsWarnAndLongTextsAreCut)
{
    const TSearchTextCase& c = GetParam();
    Meta().SetMetaFieldValue(QStringLiteral("LASTTAB"), c.Tab);
    ShowWindow();
    Search(QString::fromLatin1(c.Tab), c.Typed);
    EXPECT_EQ(TMessageDialogs::ShownMessages(), c.Warnings);
    // Reference searches belong to group 1 and contact searches to group 3.
    const int group = qstrcmp(c.Tab, "tabReferences") == 0 ? 1 : 3;
    const QStringList captions = Captions(group, QString::fromLatin1(c.Tab));
    ASSERT_EQ(captions.size(), c.Entries);
    if (c.Entries > 0) {
        // The 300-character case must come out no longer than cMaxSearchLength.
        EXPECT_LE(captions.front().size(), cMaxSearchLength);
        // The stored value is the caption on both sides of '=', so a cut text is stored cut as
        // well.
        EXPECT_EQ(Stored(group, 1).front(), captions.front() + QLatin1Char('=') + captions.front());
    }
    EXPECT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ContextsSearchText,
    testing::Values(
        TSearchTextCase{
            "EmptyReference", "tabReferences", QString(), {QStringLiteral("Bitte einen Suchbegriff eingeben!")}, 0},
        TSearchTextCase{"BlanksContact",
                        "tabContacts",
                        QStringLiteral("   "),
                        {QStringLiteral("Bitte einen Suchbegriff eingeben!")},
                        0},
        TSearchTextCase{"LongReference", "tabReferences", QString(300, QLatin1Char('x')), {}, 1},
        TSearchTextCase{"UntrimmedContact", "tabContacts", QStringLiteral(" Meier "), {}, 1}),
    [](const testing::TestParamInfo<TSearchTextCase>& AInfo) { return AInfo.param.Label; });

// Result is the dialog's close result; BoldId is the ID of the folder handed back with it.
struct TFolderChoiceCase
{
    const char* Label;
    int Result;
    int BoldId;
    QStringList Captions;
};

class ContextsFolderChoice : public Contexts, public testing::WithParamInterface<TFolderChoiceCase>
{
};

TEST_P(ContextsFolderChoice, OnlyAConfirmedFolderIsAddedAndOpened)
{
    const TFolderChoiceCase& c = GetParam();
    QStringList titles;
    UseRecordingOpeners();
    // The recording opener stands in for the folder dialog and calls AOnClose at once with the
    // case's result and a fixed folder, so the test runs without a modal window.
    FOpeners.FolderChoice = [&titles, &c](const QString& ATitle, const TFolderChosenProc& AOnClose) {
        titles << ATitle;
        TFolder folder;
        folder.SetBold_ID(c.BoldId);
        folder.SetReference(QStringLiteral("01.02"));
        folder.SetName(QStringLiteral("Verträge"));
        AOnClose(c.Result, folder);
    };
    TfrmMain& window = ShowWindow();
    QToolButton* select = Find<QToolButton>(QStringLiteral("btnSelectFolder"), Tab(QStringLiteral("tabReferences")));
    ASSERT_TRUE(select->isEnabled());
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_EQ(titles, QStringList{QStringLiteral("Aktenzeichen auswählen")});
    EXPECT_EQ(Captions(2, QStringLiteral("tabReferences")), c.Captions);
    const bool added = !c.Captions.isEmpty();
    // A chosen folder is stored as "<ID>=<reference> - <name>", e.g. "5=01.02 - Verträge".
    // Otherwise slot 0 stays empty.
    EXPECT_EQ(Stored(2, 1).front(), added ? QStringLiteral("%1=01.02 - Verträge").arg(c.BoldId) : QString());
    QListWidget* menu = Menu(QStringLiteral("tabReferences"));
    // Only an added folder becomes the current entry, which opens its list.
    EXPECT_EQ(menu->currentItem() != nullptr, added);
    EXPECT_EQ(Dispatcher().WaitForJobs(cWaitMs), true);
    Q_UNUSED(window)
}

// A cancel adds nothing, and so does an OK with ID -1. Only OK with a real ID adds and opens the
// folder.
INSTANTIATE_TEST_SUITE_P(Choices, ContextsFolderChoice,
                         testing::Values(TFolderChoiceCase{"Cancelled", mrCancel, 5, {}},
                                         TFolderChoiceCase{"NoFolder", mrOk, -1, {}},
                                         TFolderChoiceCase{"Chosen", mrOk, 5, {QStringLiteral("01.02 - Verträge")}}),
                         [](const testing::TestParamInfo<TFolderChoiceCase>& AInfo) { return AInfo.param.Label; });

TEST_F(Contexts, ACategoryChoiceListsItsContacts)
{
    UseRecordingOpeners();
    // The category has ID 0 and is still accepted: the test expects it as an entry whose contacts
    // are listed.
    FOpeners.CategoryChoice = [](const QString&, const TCategoryChosenProc& AOnClose) {
        TCategory category;
        category.SetBold_ID(0);
        category.SetName(QStringLiteral("Ohne"));
        AOnClose(mrOk, category);
    };
    TfrmMain& window = ShowWindow();
    ClickButton(QStringLiteral("btnMainContacts"));
    QTest::mouseClick(Find<QToolButton>(QStringLiteral("btnSelectCategory"), Tab(QStringLiteral("tabContacts"))),
                      Qt::LeftButton);
    EXPECT_EQ(Captions(4, QStringLiteral("tabContacts")), QStringList{QStringLiteral("Ohne")});
    ASSERT_TRUE(WaitForRows(window.ContextContacts()->ListContacts()));

    // A disconnect empties both lists and clears the chosen item.
    Dispatcher().FluxDispatch(std::make_unique<TFluxAction>(QStringLiteral("G"), cActionDisconnected, QString()));
    EXPECT_EQ(window.ContextContacts()->ListContacts()->MemTable()->RecordCount(), 0);
    EXPECT_EQ(window.ContextContacts()->ListContactsSync()->MemTable()->RecordCount(), 0);
    EXPECT_TRUE(Menu(QStringLiteral("tabContacts"))->selectedItems().isEmpty());
}

// Start is the entry clicked first, Key the key pressed, Current the entry expected afterwards and
// List the object name of the only list that may then be visible.
struct TPaneKeyCase
{
    const char* Label;
    const char* Start;
    Qt::Key Key;
    const char* Current;
    const char* List;
};

class ContextsPaneKeys : public Contexts, public testing::WithParamInterface<TPaneKeyCase>
{
};

// The arrow keys move through the navigation as clicks do: the entry moved to shows its list at once, so the
// highlighted entry and the list shown never disagree.
TEST_P(ContextsPaneKeys, MovingWithTheKeysLoadsTheEntrysList)
{
    const TPaneKeyCase& c = GetParam();
    Meta().SetMetaFieldValue(QStringLiteral("LASTTAB"), "tabWorkflow");
    TfrmMain& window = ShowWindow();
    QListWidget* menu = Menu(QStringLiteral("tabWorkflow"));
    ClickItem(menu, MenuItem(menu, QString::fromLatin1(c.Start)));
    // The first entry's load must finish before the key press, so the rows checked later belong to
    // the entry moved to.
    ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
    menu->setFocus();
    QTest::keyClick(menu, c.Key);
    ASSERT_NE(menu->currentItem(), nullptr);
    EXPECT_EQ(menu->currentItem()->data(cNavigationNameRole).toString(), QString::fromLatin1(c.Current));
    EXPECT_TRUE(menu->currentItem()->isSelected());
    TfamListBase* list = nullptr;
    for (TfamListBase* candidate : window.ContextWorkflow()->Lists())
        if (candidate->objectName() == QLatin1String(c.List))
            list = candidate;
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(WaitForRows(list));
    // Exactly one list is visible; all others in the workflow context are hidden.
    for (TfamListBase* other : window.ContextWorkflow()->Lists())
        EXPECT_EQ(other->isVisible(), other == list) << other->objectName().toStdString();
}

// Inbox and running workflows share famListWorkflows, while follow-ups have their own list. Home
// and End jump to the first and last entry.
INSTANTIATE_TEST_SUITE_P(
    Keys, ContextsPaneKeys,
    testing::Values(TPaneKeyCase{"Down", "lbiWorkInProgress", Qt::Key_Down, "lbiFollowups", "famListFollowups"},
                    TPaneKeyCase{"Up", "lbiRunningWorkflows", Qt::Key_Up, "lbiFollowups", "famListFollowups"},
                    TPaneKeyCase{"Home", "lbiFollowups", Qt::Key_Home, "lbiInbox", "famListWorkflows"},
                    TPaneKeyCase{"End", "lbiFollowups", Qt::Key_End, "lbiRunningWorkflows", "famListWorkflows"}),
    [](const testing::TestParamInfo<TPaneKeyCase>& AInfo) { return AInfo.param.Label; });

TEST_F(Contexts, ARightClickLeavesTheHighlightWithTheListShown)
{
    Meta().SetMetaFieldValue(QStringLiteral("LASTTAB"), "tabWorkflow");
    TfrmMain& window = ShowWindow();
    QListWidget* menu = Menu(QStringLiteral("tabWorkflow"));
    ClickItem(menu, MenuItem(menu, QStringLiteral("lbiInbox")));
    ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
    const QRect followups = menu->visualItemRect(MenuItem(menu, QStringLiteral("lbiFollowups")));
    // A right click and then a right double click on the follow-ups entry must move neither the
    // highlight nor the list away from the inbox.
    QTest::mouseClick(menu->viewport(), Qt::RightButton, {}, QPoint(followups.left() + 30, followups.center().y()));
    QTest::mouseDClick(menu->viewport(), Qt::RightButton, {}, QPoint(followups.left() + 30, followups.center().y()));
    EXPECT_EQ(menu->currentItem(), MenuItem(menu, QStringLiteral("lbiInbox")));
    EXPECT_EQ(menu->selectedItems(), QList<QListWidgetItem*>{MenuItem(menu, QStringLiteral("lbiInbox"))});
    EXPECT_TRUE(window.ContextWorkflow()->Lists().front()->isVisible());
}

// The two ways an entry can be removed.
enum class TRemoveWay
{
    DeleteKey,
    ContextMenu,
};

// Stored seeds the group's slots, Removed is the caption taken away and Remaining the captions
// expected afterwards, also after a restart.
struct TRemoveCase
{
    const char* Label;
    int Group;
    const char* Tab;
    QStringList Stored;
    const char* Removed;
    TRemoveWay Way;
    QStringList Remaining;
};

class ContextsRemoveEntry : public Contexts, public testing::WithParamInterface<TRemoveCase>
{
protected:
    /// Opens the entry's context menu as a right click does and chooses "Entfernen".
    static void RemoveByMenu(QListWidget* AMenu, QListWidgetItem* AItem)
    {
        // The event goes to the viewport at the entry's centre, with the matching global position,
        // as a right click would send it.
        const QPoint position = AMenu->visualItemRect(AItem).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, AMenu->viewport()->mapToGlobal(position));
        // sendEvent returns before the popup is searched, so the search finds it only if the menu
        // is shown without blocking.
        QCoreApplication::sendEvent(AMenu->viewport(), &event);
        QMenu* popup = nullptr;
        // The popup is found among the top-level widgets by its object name and must be visible.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("mnuNavigationEntry") && window->isVisible())
                popup = qobject_cast<QMenu*>(window);
        ASSERT_NE(popup, nullptr);
        // The entry's menu offers exactly one action, "Entfernen".
        ASSERT_EQ(popup->actions().size(), 1);
        QAction* remove = popup->actions().front();
        EXPECT_EQ(remove->text(), QStringLiteral("Entfernen"));
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(remove).center());
    }
};

// Remembered searches, chosen reference numbers and categories go again by Delete or the entry's menu, also
// from the store: the next start does not bring them back.
TEST_P(ContextsRemoveEntry, DeleteOrEntfernenDropsTheEntryForGood)
{
    const TRemoveCase& c = GetParam();
    for (int i = 0; i < c.Stored.size(); ++i)
        Data().SetMetaFieldValue(QStringLiteral("SUBMENUITEM_%1_%2").arg(c.Group).arg(i), c.Stored[i]);
    Meta().SetMetaFieldValue(QStringLiteral("LASTTAB"), c.Tab);
    ShowWindow();
    const QString tab = QString::fromLatin1(c.Tab);
    QListWidget* menu = Menu(tab);
    QListWidgetItem* entry = nullptr;
    for (int i = 0; i < menu->count(); ++i)
        if (menu->item(i)->data(cSubMenuGroupRole).toInt() == c.Group &&
            menu->item(i)->text() == QString::fromUtf8(c.Removed))
            entry = menu->item(i);
    ASSERT_NE(entry, nullptr);
    if (c.Way == TRemoveWay::DeleteKey) {
        ClickItem(menu, entry);
        menu->setFocus();
        QTest::keyClick(menu, Qt::Key_Delete);
        // After Delete no entry stays current, so no other entry looks chosen while its list is
        // not the one shown.
        EXPECT_EQ(menu->currentItem(), nullptr) << "no other entry stands highlighted over the list shown";
    } else {
        RemoveByMenu(menu, entry);
    }
    EXPECT_EQ(Captions(c.Group, tab), c.Remaining);
    // The removal must reach the store before the restart below reads it.
    ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));

    // A new window reads the store again; the removed entry must stay gone.
    ShowWindow();
    EXPECT_EQ(Captions(c.Group, tab), c.Remaining);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ContextsRemoveEntry,
    testing::Values(
        TRemoveCase{
            "SearchByDelete", 1, "tabReferences", {"eins=eins", "zwei=zwei"}, "eins", TRemoveWay::DeleteKey, {"zwei"}},
        TRemoveCase{
            "SearchByMenu", 1, "tabReferences", {"eins=eins", "zwei=zwei"}, "zwei", TRemoveWay::ContextMenu, {"eins"}},
        TRemoveCase{"ReferenceByDelete",
                    2,
                    "tabReferences",
                    {"12=AZ-1 - Akte", "13=AZ-2 - Akte"},
                    "AZ-2 - Akte",
                    TRemoveWay::DeleteKey,
                    {"AZ-1 - Akte"}},
        TRemoveCase{"ReferenceByMenu",
                    2,
                    "tabReferences",
                    {"12=AZ-1 - Akte", "13=AZ-2 - Akte"},
                    "AZ-1 - Akte",
                    TRemoveWay::ContextMenu,
                    {"AZ-2 - Akte"}},
        TRemoveCase{"CategoryByMenu", 4, "tabContacts", {"7=Kunden"}, "Kunden", TRemoveWay::ContextMenu, {}},
        TRemoveCase{"ContactSearchByDelete",
                    3,
                    "tabContacts",
                    {"Meier=Meier", "Max=Max"},
                    "Max",
                    TRemoveWay::DeleteKey,
                    {"Meier"}}),
    [](const testing::TestParamInfo<TRemoveCase>& AInfo) { return AInfo.param.Label; });

// Delete on a fixed item such as the favourites removes neither that item nor the stored search.
TEST_F(Contexts, DeleteOnAFixedItemRemovesNothing)
{
    Data().SetMetaFieldValue(QStringLiteral("SUBMENUITEM_1_0"), QStringLiteral("eins=eins"));
    ShowWindow();
    QListWidget* menu = Menu(QStringLiteral("tabReferences"));
    const int count = menu->count();
    ClickItem(menu, MenuItem(menu, QStringLiteral("lbiFavorites")));
    menu->setFocus();
    QTest::keyClick(menu, Qt::Key_Delete);
    EXPECT_EQ(menu->count(), count);
    EXPECT_EQ(Captions(1, QStringLiteral("tabReferences")), QStringList{QStringLiteral("eins")});
    EXPECT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
}

TEST_F(Contexts, ANarrowPaneHidesTheControlsInsideItsItems)
{
    ShowWindow();
    auto* splitter = Find<QSplitter>(QStringLiteral("splitterMultiview"), Tab(QStringLiteral("tabReferences")));
    auto* edit = Find<QLineEdit>(QStringLiteral("editSearch"), Tab(QStringLiteral("tabReferences")));
    auto* select = Find<QToolButton>(QStringLiteral("btnSelectFolder"), Tab(QStringLiteral("tabReferences")));
    EXPECT_TRUE(edit->isVisible());
    // At a pane width of 90 the search edit and the folder button are hidden, and at 100 they show
    // again. qWaitFor is used because visibility follows only after the resize is processed.
    splitter->setSizes({90, 900});
    EXPECT_TRUE(QTest::qWaitFor([edit] { return !edit->isVisible(); }));
    EXPECT_FALSE(select->isVisible());
    splitter->setSizes({100, 900});
    EXPECT_TRUE(QTest::qWaitFor([edit] { return edit->isVisible(); }));
    EXPECT_TRUE(select->isVisible());
}

// ServerVersion is passed to the demo server. LoggedInBefore tells whether the version is known
// before the click, and Synchronises whether rows are expected.
struct TSyncCase
{
    const char* Label;
    const char* ServerVersion;
    bool LoggedInBefore;
    bool Synchronises;
};

class ContextsSync : public MainWindowTest, public testing::WithParamInterface<TSyncCase>
{
protected:
    // The fixture starts the demo server with the case's client version; GetParam is already
    // usable in the constructor.
    ContextsSync()
        : MainWindowTest({QStringLiteral("--client-version"), QString::fromLatin1(GetParam().ServerVersion)})
    {}
};

TEST_P(ContextsSync, OlderServersGetNoSyncRequestAndAWarning)
{
    const TSyncCase& c = GetParam();
    // Without this login the version is learned only while the click is handled, and both paths
    // must end the same way.
    if (c.LoggedInBefore)
        Dispatcher().TransportService()->Login();
    Meta().SetMetaFieldValue(QStringLiteral("LASTTAB"), "tabContacts");
    TfrmMain& window = ShowWindow();
    ClickItem(QStringLiteral("tabContacts"), QStringLiteral("lbiSyncAddressbook"));
    ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
    TfamListContactsSync* sync = window.ContextContacts()->ListContactsSync();
    EXPECT_TRUE(sync->isVisible());
    if (c.Synchronises) {
        ASSERT_TRUE(WaitForRows(sync));
        EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty());
    } else {
        // A server below 45 gets no sync request. The warning appears instead, and the sync list
        // stays empty but visible.
        ASSERT_TRUE(QTest::qWaitFor([] { return !TMessageDialogs::ShownMessages().isEmpty(); }, cWaitMs));
        EXPECT_EQ(TMessageDialogs::ShownMessages(),
                  QStringList{QStringLiteral("Diese Funktion steht erst ab Client R45 zur Verfügung!")});
        ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
        EXPECT_EQ(sync->MemTable()->RecordCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ContextsSync,
                         testing::Values(TSyncCase{"Old", "44", true, false},
                                         TSyncCase{"OldNotYetLoggedIn", "44", false, false},
                                         TSyncCase{"Current", "45", true, true},
                                         TSyncCase{"CurrentNotYetLoggedIn", "45", false, true}),
                         [](const testing::TestParamInfo<TSyncCase>& AInfo) { return AInfo.param.Label; });

/// The server's first answer, which tells the client version, comes late.
class ContextsSyncSlowVersion : public MainWindowTest, public testing::WithParamInterface<const char*>
{
protected:
    // The answer to cCmdCategories is delayed by the server, so the version is still unknown when
    // the user moves on.
    ContextsSyncSlowVersion()
        : MainWindowTest({QStringLiteral("--client-version"), QString::fromLatin1(GetParam()),
                          QStringLiteral("--delay"), QStringLiteral("%1/0:1500").arg(cCmdCategories)})
    {}
};

TEST_P(ContextsSyncSlowVersion, ALateVersionDoesNothingOnceTheUserHasMovedOn)
{
    Meta().SetMetaFieldValue(QStringLiteral("LASTTAB"), "tabContacts");
    TfrmMain& window = ShowWindow();
    QList<int32_t> finished;
    // Every finished command is recorded, so the test can check afterwards that no sync request
    // was ever sent.
    QObject::connect(&Dispatcher(), &TdmMain::RequestFinished, &window,
                     [&finished](int32_t ACmd, const QString&, const QString&, bool) { finished << ACmd; });
    ClickItem(QStringLiteral("tabContacts"), QStringLiteral("lbiSyncAddressbook"));
    // Before the version is known the user looks at the favourites instead.
    ClickItem(QStringLiteral("tabContacts"), QStringLiteral("lbiFavorites"));
    // First the late answer must arrive, then every request must be done, so a sync started by the
    // late version would already have finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.contains(cCmdCategories); }, cWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dispatcher().RequestsUnderWay() == 0; }, cWaitMs));
    // Lets queued reactions to the late answer run before the checks.
    QCoreApplication::processEvents();
    // Once the user has left the sync entry, the late version triggers neither the sync request
    // nor the warning, and the favourites list stays shown.
    EXPECT_FALSE(finished.contains(cCmdAddressBookSync));
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty());
    EXPECT_FALSE(window.ContextContacts()->ListContactsSync()->isVisible());
    EXPECT_TRUE(window.ContextContacts()->ListContacts()->isVisible());
}

// Names the instances R44 and R45.
INSTANTIATE_TEST_SUITE_P(Versions, ContextsSyncSlowVersion, testing::Values("44", "45"),
                         [](const testing::TestParamInfo<const char*>& AInfo) {
                             return std::string("R") + AInfo.param;
                         });
} // namespace
