// What opening a row does in each frame, and the contact list against servers of client version 44 and 45.
#include "TestDemoServer.h"
#include "TestListFrames.h"
#include "TestServices.h"
#include "TestSupport.h"

#include "app/dMain.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "net/uTransportService.h"
#include "ui/lists/eListBriefcaseTabsLinked.h"
#include "ui/lists/eListContacts.h"
#include "ui/lists/eListDocuments.h"
#include "ui/lists/eListFolderObjects.h"
#include "ui/lists/eListFollowupObjects.h"
#include "ui/lists/eListLocalContacts.h"
#include "ui/lists/eListWorkflows.h"
#include "ui/lists/uFMXUIListener.h"

#include "uDemoData.h"

#include <QComboBox>
#include <QTest>

#include <optional>

namespace {
/// The frames' openers stand in for the dialog windows and record what they were asked to show.
class ListFrameOpening : public TListFrameTest
{
protected:
    void SetUp() override
    {
        QObject::connect(&FServices.Dispatcher, &TdmMain::ErrorReported,
                         [this](const QString& AMessage) { FErrors << AMessage; });
    }

    /// Selects the row and opens its item, as a double click does.
    static void OpenRow(TfamListBase& AFrame, int ARow)
    {
        // Column 0 of the frame's table model; the row number counts in the table's current order,
        // so a sort applied before this call changes which record is hit.
        const QModelIndex index = AFrame.MemTable()->index(ARow, 0);
        // Making the row current first matters because the frame's double click handling opens the
        // current record, as a real double click would leave it.
        AFrame.ListView()->setCurrentIndex(index);
        // Emitting the signal directly skips mouse handling, so only the opening path is exercised
        // and the frame need not be shown or laid out.
        emit AFrame.ListView()->doubleClicked(index);
    }

    // References into the recording openers: every dialog a frame asks to open lands in FOpened
    // with its kind, its Bold ID and the ID list it passes on. Every warning it would show lands
    // in FWarnings.
    QList<TOpening>& FOpened = FServices.Openers.Openings;
    QStringList& FWarnings = FServices.Openers.Warnings;
    // Every message the dispatcher reports during the test is gathered here by the connection made
    // in SetUp.
    QStringList FErrors;
};

// Five rows where Typ 0 rows open as documents and Typ 1 rows as briefcases. The briefcase with ID
// 2 appears twice, so the tests can check that the passed ID list holds each ID once.
QByteArray MixedFolderObjects()
{
    return MakeStream({IntColumn("Bold_ID"), IntColumn("Typ"), StrColumn("Name")}, {{1, 0, QStringLiteral("Dok A")},
                                                                                    {2, 1, QStringLiteral("Mappe B")},
                                                                                    {3, 0, QStringLiteral("Dok C")},
                                                                                    {4, 1, QStringLiteral("Mappe D")},
                                                                                    {2, 1, QStringLiteral("Mappe B")}});
}

TEST_F(ListFrameOpening, FolderObjectBriefcasePassesOnlyBriefcasesInListOrder)
{
    TfamListFolderObjects frame(Services());
    frame.Render(MixedFolderObjects(), {});
    // With this index the rows read Mappe D (4), Mappe B (2), Mappe B (2), Dok C (3), Dok A (1).
    // The expected list {4, 2} therefore keeps only the briefcases, in the displayed order, with
    // the repeated 2 passed once.
    frame.MemTable()->SetIndexFieldNames(QStringLiteral("Name:DN"));
    OpenRow(frame, 0); // Mappe D
    ASSERT_EQ(FOpened.size(), 1);
    EXPECT_EQ(FOpened[0].Kind, TEditDialogKind::Briefcase);
    EXPECT_EQ(FOpened[0].BoldId, 4);
    EXPECT_EQ(FOpened[0].BoldIdList, (QList<int32_t>{4, 2}));
}

TEST_F(ListFrameOpening, FolderObjectDocumentPassesOnlyDocuments)
{
    TfamListFolderObjects frame(Services());
    frame.Render(MixedFolderObjects(), {});
    // Unsorted, row 2 is "Dok C" with ID 3. The list carries only the Typ 0 rows in table order,
    // which are 1 and 3.
    OpenRow(frame, 2);
    ASSERT_EQ(FOpened.size(), 1);
    EXPECT_EQ(FOpened[0].Kind, TEditDialogKind::Document);
    EXPECT_EQ(FOpened[0].BoldId, 3);
    EXPECT_EQ(FOpened[0].BoldIdList, (QList<int32_t>{1, 3}));
}

enum class TGesture
{
    Click,
    RightClick,
    DoubleClick,
    ClickThenEnter,
    ArrowDown,
};

// One gesture, the row expected to be current afterwards, and whether exactly one opening is
// expected.
struct TGestureCase
{
    const char* Label;
    TGesture Gesture;
    /// The row current afterwards.
    int CurrentRow;
    // True when the gesture must open the targeted row, false when nothing may be opened.
    bool Opens;
};

class ListFrameGestures : public ListFrameOpening, public testing::WithParamInterface<TGestureCase>
{
};

// A click chooses a row, as in every desktop list; only a double click or Enter opens it.
TEST_P(ListFrameGestures, AClickSelectsADoubleClickOrEnterOpens)
{
    const TGestureCase& c = GetParam();
    TfamListWorkflows frame(Services());
    // The frame must be shown and exposed so that visualRect returns real geometry and the
    // synthetic mouse events reach the viewport.
    frame.resize(600, 600);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.Render(DemoDataAnswer(cCmdWorkflowInbox, {}), {});
    // Every gesture aims at row 1, so at least two rows are needed.
    ASSERT_GE(frame.MemTable()->RecordCount(), 2);
    QAbstractItemView* view = frame.ListView();
    // Key clicks go to the view only while it has focus, which the ArrowDown and ClickThenEnter
    // cases depend on.
    view->setFocus();
    const QPoint second = view->visualRect(frame.MemTable()->index(1, 0)).center();
    switch (c.Gesture) {
    case TGesture::Click:
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
        break;
    case TGesture::RightClick:
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, second);
        break;
    case TGesture::DoubleClick:
        // As the system reports it: a click, then the second press as a double click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second);
        break;
    case TGesture::ClickThenEnter:
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
        QTest::keyClick(view, Qt::Key_Return);
        break;
    case TGesture::ArrowDown:
        // Moving down lands on row 1, so after rendering row 0 is current. The RightClick case
        // expects 0 as well, meaning a right click leaves the current row where it was.
        QTest::keyClick(view, Qt::Key_Down);
        break;
    }
    EXPECT_EQ(view->currentIndex().row(), c.CurrentRow);
    EXPECT_EQ(frame.MemTable()->RecNo(), c.CurrentRow);
    if (c.Opens) {
        ASSERT_EQ(FOpened.size(), 1);
        // The opened ID must be the one in column 0 of row 1, the row every opening gesture
        // targeted.
        EXPECT_EQ(FOpened[0].BoldId, frame.MemTable()->AsInteger(1, 0));
    } else {
        EXPECT_TRUE(FOpened.isEmpty()) << "opened " << FOpened.size();
    }
}

// The last argument names each instance after its Label, so a failure reports e.g. the DoubleClick
// case by name.
INSTANTIATE_TEST_SUITE_P(Gestures, ListFrameGestures,
                         testing::Values(TGestureCase{"Click", TGesture::Click, 1, false},
                                         TGestureCase{"RightClick", TGesture::RightClick, 0, false},
                                         TGestureCase{"DoubleClick", TGesture::DoubleClick, 1, true},
                                         TGestureCase{"ClickThenEnter", TGesture::ClickThenEnter, 1, true},
                                         TGestureCase{"ArrowDown", TGesture::ArrowDown, 1, false}),
                         [](const testing::TestParamInfo<TGestureCase>& AInfo) {
                             return std::string(AInfo.param.Label);
                         });

// Triggering the edit action directly, without any mouse or key input, must open the current row
// just as the double click path does.
TEST_F(ListFrameOpening, EditActionOpensLikeAClick)
{
    TfamListWorkflows frame(Services());
    frame.Render(DemoDataAnswer(cCmdWorkflowInbox, {}), {});
    frame.ListView()->setCurrentIndex(frame.MemTable()->index(1, 0));
    frame.EditCurrentObjectAction()->trigger();
    ASSERT_EQ(FOpened.size(), 1);
    EXPECT_EQ(FOpened[0].Kind, TEditDialogKind::Workflow);
    EXPECT_EQ(FOpened[0].BoldId, frame.MemTable()->AsInteger(1, 0));
    // The workflow list passes the IDs of all its rows, so the list's size equals the record
    // count.
    EXPECT_EQ(FOpened[0].BoldIdList.size(), frame.MemTable()->RecordCount());
}

TEST_F(ListFrameOpening, EnterOpensTheCurrentRowLikeAClick)
{
    TfamListWorkflows frame(Services());
    frame.Render(DemoDataAnswer(cCmdWorkflowInbox, {}), {});
    // Clearing the current index checks the empty case first: Enter without a current row must
    // open nothing.
    frame.ListView()->setCurrentIndex(QModelIndex());
    QTest::keyClick(frame.ListView(), Qt::Key_Return);
    EXPECT_TRUE(FOpened.empty()) << "no current row, nothing to open";
    frame.ListView()->setCurrentIndex(frame.MemTable()->index(1, 0));

    QTest::keyClick(frame.ListView(), Qt::Key_Return);
    // The keypad key arrives as Key_Enter with KeypadModifier, unlike Return, and must open the
    // row too; hence two openings of the same ID.
    QTest::keyClick(frame.ListView(), Qt::Key_Enter, Qt::KeypadModifier);

    ASSERT_EQ(FOpened.size(), 2);
    EXPECT_EQ(FOpened[0].Kind, TEditDialogKind::Workflow);
    EXPECT_EQ(FOpened[0].BoldId, frame.MemTable()->AsInteger(1, 0));
    EXPECT_EQ(FOpened[1].BoldId, FOpened[0].BoldId);
}

// A Typ value to put in the opened row and the dialog it must open. An empty Kind means the frame
// only warns.
struct TFollowupCase
{
    const char* Label;
    int Typ;
    std::optional<TEditDialogKind> Kind;
};

class ListFrameOpeningFollowupObjects : public ListFrameOpening, public testing::WithParamInterface<TFollowupCase>
{
};

TEST_P(ListFrameOpeningFollowupObjects, OpensTheDialogOfTheKindOrWarns)
{
    const TFollowupCase& c = GetParam();
    TfamListFollowupObjects frame(Services());
    // Row 0 gets a different Typ (1 when the case's Typ is 0, else 0), while rows 1 and 2 share
    // the case's Typ. An opened dialog must therefore receive only the IDs of the same kind, {51,
    // 52}, and never 50.
    frame.Render(MakeStream({IntColumn("Bold_ID"), StrColumn("Name"), IntColumn("Typ")},
                            {{50, QStringLiteral("anderes"), c.Typ == 0 ? 1 : 0},
                             {51, QStringLiteral("dieses"), c.Typ},
                             {52, QStringLiteral("gleiche Art"), c.Typ}}),
                 {});
    OpenRow(frame, 1);
    if (c.Kind) {
        ASSERT_EQ(FOpened.size(), 1);
        EXPECT_EQ(FOpened[0].Kind, *c.Kind);
        EXPECT_EQ(FOpened[0].BoldId, 51);
        EXPECT_EQ(FOpened[0].BoldIdList, (QList<int32_t>{51, 52}));
        EXPECT_TRUE(FWarnings.isEmpty());
    } else {
        EXPECT_TRUE(FOpened.isEmpty());
        // An unsupported kind opens nothing and produces exactly one warning.
        EXPECT_EQ(FWarnings, QStringList{QStringLiteral("Nicht unterstützt")});
    }
}

// Typ 0, 2, 4, 5 and 6 map to the workflow, document, briefcase, person and company dialogs. Typ
// 1, 3 and 9 have no dialog and must warn.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ListFrameOpeningFollowupObjects,
    testing::Values(TFollowupCase{"Workflow", 0, TEditDialogKind::Workflow}, TFollowupCase{"Kind1", 1, std::nullopt},
                    TFollowupCase{"Document", 2, TEditDialogKind::Document}, TFollowupCase{"Kind3", 3, std::nullopt},
                    TFollowupCase{"Briefcase", 4, TEditDialogKind::Briefcase},
                    TFollowupCase{"Person", 5, TEditDialogKind::Person},
                    TFollowupCase{"Company", 6, TEditDialogKind::Company}, TFollowupCase{"Unknown", 9, std::nullopt}),
    [](const testing::TestParamInfo<TFollowupCase>& AInfo) { return std::string(AInfo.param.Label); });

// Typ 2 in the contact list opens nothing, while Typ 1 opens the company dialog.
TEST_F(ListFrameOpening, ContactKindTwoOpensNothing)
{
    TfamListContacts frame(Services());
    frame.Render(
        MakeStream(
            {IntColumn("Bold_ID"), IntColumn("Typ"), StrColumn("DisplayName")},
            {{1, 0, QStringLiteral("Person")}, {2, 2, QStringLiteral("Sonstiges")}, {3, 1, QStringLiteral("Firma")}}),
        {});
    OpenRow(frame, 1);
    EXPECT_TRUE(FOpened.isEmpty());
    OpenRow(frame, 2);
    ASSERT_EQ(FOpened.size(), 1);
    EXPECT_EQ(FOpened[0].Kind, TEditDialogKind::Company);
    // Only row 3 is Typ 1, so the company dialog gets a one-element list; the person and Typ 2
    // rows are left out.
    EXPECT_EQ(FOpened[0].BoldIdList, QList<int32_t>{3});
}

// Rows here are tabs whose briefcase comes from Briefcase_Bold_ID. Two tabs share briefcase 700,
// so the expected list {700, 800} shows each briefcase passed once, in row order.
TEST_F(ListFrameOpening, LinkedTabsPassEachBriefcaseOnce)
{
    TfamListBriefcaseTabsLinked frame(Services());
    frame.Render(MakeStream({IntColumn("Bold_ID"), StrColumn("Name"), IntColumn("Briefcase_Bold_ID"),
                             StrColumn("BriefcaseName")},
                            {{71, QStringLiteral("Angebote"), 700, QStringLiteral("Projekt")},
                             {72, QStringLiteral("Verträge"), 700, QStringLiteral("Projekt")},
                             {73, QStringLiteral("Rechnungen"), 800, QStringLiteral("Wartung")}}),
                 {});
    OpenRow(frame, 2);
    ASSERT_EQ(FOpened.size(), 1);
    EXPECT_EQ(FOpened[0].Kind, TEditDialogKind::Briefcase);
    EXPECT_EQ(FOpened[0].BoldId, 800);
    EXPECT_EQ(FOpened[0].BoldIdList, (QList<int32_t>{700, 800}));
}

// Once an item click handler is set, opening a row calls only that handler and no opener.
TEST_F(ListFrameOpening, OwnClickHandlerReplacesTheOpening)
{
    TfamListDocuments frame(Services());
    frame.Render(DemoDataAnswer(cCmdBriefcaseTabDocuments, QStringLiteral("7101")), {});
    int clicks = 0;
    frame.SetItemClickHandler([&clicks] { ++clicks; });
    OpenRow(frame, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(FOpened.isEmpty());
}

// The mail and phone actions are disabled while the list is empty and enabled once rows are
// rendered. Triggered, they ask for a selection of the current row's addresses or numbers rather
// than opening an edit dialog.
TEST_F(ListFrameOpening, LocalContactActionsOpenTheSelectionForTheCurrentRow)
{
    const QList<TRecordingOpeners::TSelection>& shown = FServices.Openers.Selections;
    TfamListLocalContacts frame(Services());
    EXPECT_FALSE(frame.SendMailAction()->isEnabled());
    EXPECT_FALSE(frame.CallPhoneNumberAction()->isEnabled());
    frame.Render(DemoDataAnswer(cCmdDocumentContacts, QStringLiteral("6001")), {});
    ASSERT_TRUE(frame.SendMailAction()->isEnabled());
    EXPECT_TRUE(frame.CallPhoneNumberAction()->isEnabled());
    frame.ListView()->setCurrentIndex(frame.MemTable()->index(1, 0));
    frame.SendMailAction()->trigger();
    frame.CallPhoneNumberAction()->trigger();
    // One selection per triggered action, in trigger order.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Title, QStringLiteral("E-Mail wählen"));
    EXPECT_EQ(shown[0].Type, TEmailTelephoneType::LocalContactEMail);
    EXPECT_EQ(shown[0].BoldId, frame.MemTable()->AsInteger(1, 0));
    EXPECT_EQ(shown[1].Title, QStringLiteral("Telefonnummer wählen"));
    EXPECT_EQ(shown[1].Type, TEmailTelephoneType::LocalContactTelephone);
    // Rows do not open anything in this list.
    OpenRow(frame, 0);
    EXPECT_TRUE(FOpened.isEmpty());
}

// The contact list asks the real transport service of the dispatcher for the server's client version.
class ContactListServerVersion : public testing::TestWithParam<int>
{
protected:
    // The server process must be up before the dispatcher gets a transport service built from the
    // server's settings; the frame's version check goes through that service.
    void SetUp() override
    {
        ASSERT_TRUE(FServer.Running());
        FMain.SetTransportService(std::make_shared<TTransportService>(FServer.Settings()));
    }

    [[nodiscard]] const TWindowServices& Services() const { return FServices.Services; }

    // The demo server starts with the test parameter as its reported client version. Members
    // initialise in declaration order, so the server exists before the services that reference it.
    TDemoServerProcess FServer{{QStringLiteral("--client-version"), QString::number(GetParam())}};
    TTestWindowServices FServices;
    // Bound to the dispatcher inside FServices, which is declared above, so the reference is valid
    // from construction.
    TdmMain& FMain = FServices.Dispatcher;
};

TEST_P(ContactListServerVersion, OlderServersShowTheThreeNameParts)
{
    // Version 44 counts as old and 45 as current, matching the two instantiated parameters.
    const bool old = GetParam() < 45;
    // The answer to be shown came through a login, which told the version.
    FMain.TransportService()->Login();
    TfamListContacts frame(Services());
    // An old server answers with three name columns Name1 to Name3. A current one answers with the
    // demo data, which carries a display name.
    const QByteArray answer =
        old ? MakeStream(
                  {IntColumn("Bold_ID"), IntColumn("Typ"), StrColumn("Name1"), StrColumn("Name2"), StrColumn("Name3")},
                  {{1001, 0, QStringLiteral("Müller"), QStringLiteral("Max"), QString()},
                   {2001, 1, QStringLiteral("Bäckerei"), QStringLiteral("Sonnenschein"), QStringLiteral("GmbH")}})
            : DemoDataAnswer(cCmdContactsFavorites, {});
    frame.Render(answer, {});
    EXPECT_EQ(frame.NamePartsShown(), old);
    QStringList offered;
    for (int i = 0; i < frame.SortOrderBox()->count(); ++i)
        offered << frame.SortOrderBox()->itemText(i);
    if (old) {
        // The parts are joined by single blanks and the empty Name3 adds nothing, giving "Müller
        // Max" with no trailing blank.
        EXPECT_EQ(ItemText(frame, 0, QStringLiteral("Name")), QStringLiteral("Müller Max"));
        EXPECT_EQ(ItemText(frame, 1, QStringLiteral("Name")), QStringLiteral("Bäckerei Sonnenschein GmbH"));
        // For old servers the sort box offers each name part instead of the single display name
        // entry.
        EXPECT_EQ(offered, (QStringList{"Unsortiert", "Typ", "Name1", "Name2", "Name3"}));
    } else {
        EXPECT_EQ(ItemText(frame, 0, QStringLiteral("Name")), QStringLiteral("Müller, Max"));
        EXPECT_EQ(offered, (QStringList{"Unsortiert", "Typ", "Anzeigename"}));
    }
    // The Detail column shows the same value under both versions.
    EXPECT_EQ(ItemText(frame, 1, QStringLiteral("Detail")), QStringLiteral("OK"));

    // The next answer of the same server is shown the same way.
    frame.Render(answer, {});
    EXPECT_EQ(frame.NamePartsShown(), old);
    EXPECT_EQ(frame.SortOrderBox()->count(), offered.size());
    EXPECT_EQ(ItemText(frame, 0, QStringLiteral("Name")),
              old ? QStringLiteral("Müller Max") : QStringLiteral("Müller, Max"));
}

// Without a login the cached version stays -1, and the frame uses the current layout whatever
// version the server would report.
TEST_P(ContactListServerVersion, WhileTheVersionIsUnknownTheListNeitherAsksTheServerNorAdapts)
{
    TfamListContacts frame(Services());
    frame.Render(DemoDataAnswer(cCmdContactsFavorites, {}), {});
    EXPECT_FALSE(frame.NamePartsShown());
    EXPECT_EQ(ItemText(frame, 0, QStringLiteral("Name")), QStringLiteral("Müller, Max"));
    // No login happened on the way.
    EXPECT_EQ(FMain.CachedClientVersion(), -1);
}

// Names the instances Version44 and Version45.
INSTANTIATE_TEST_SUITE_P(ClientVersion, ContactListServerVersion, testing::Values(44, 45),
                         [](const testing::TestParamInfo<int>& AInfo) {
                             return "Version" + std::to_string(AInfo.param);
                         });
} // namespace
