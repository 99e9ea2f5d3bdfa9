// The folder and category selections against the real demo server: walking down and up, confirming,
// cancelling, and late answers for a level left.
#include "TestDialogs.h"

#include "core/uAppComServerCmdConsts.h"
#include "ui/dialogs/fDialogSelectCategories.h"
#include "ui/dialogs/fDialogSelectEmailTelephone.h"
#include "ui/dialogs/fDialogSelectFolders.h"
#include "ui/lists/eListEmailTelephone.h"
#include "ui/lists/uBoldObjects.h"

#include "uDemoData.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

namespace {
// One parameter set for the tree tests: how to open the dialog, the command whose answers fill
// each level, the label shown at the root, two Bold_IDs one level apart with the label shown after
// entering each, and how the closing callback's object is turned into text to compare with
// FirstDescribed.
struct TTreeCase
{
    const char* Label;
    // Show gets the test's services and close callback and returns the opened dialog; each case
    // opens its own dialog type through TfrmDialogSelectBase::Show.
    std::function<TfrmDialogSelectTree*(const TWindowServices&, TCloseSelectionDialogProc)> Show;
    // The tests wait for answers to this command with the parent's Bold_ID as its argument, "0"
    // standing for the root.
    int32_t Command;
    QString Root;
    int32_t FirstId;
    QString FirstLabel;
    // SecondId must be a child of FirstId: Enter(dialog, FirstId, SecondId) waits for FirstId's
    // answer to list it.
    int32_t SecondId;
    QString SecondLabel;
    // The lambdas static_cast the object to their tree's own type, so Describe must match the
    // dialog that Show opens.
    std::function<QString(const TBoldObject&)> Describe;
    QString FirstDescribed;
};

// What one call of the close callback delivered.
struct TClosed
{
    int Result = 0;
    int32_t BoldId = -2;
    QString Described;
};

// Every test of this fixture runs once per TTreeCase; the constructor passes server arguments on,
// so a derived fixture can start the demo server differently.
class TreeSelection : public DialogTest, public testing::WithParamInterface<TTreeCase>
{
protected:
    explicit TreeSelection(const QStringList& AServerArguments = {})
        : DialogTest(AServerArguments)
    {}

    // Opens the case's dialog; every close is appended to FClosed, so a test checks its size to
    // see that the dialog called back exactly once.
    TfrmDialogSelectTree* Open()
    {
        const TTreeCase& c = GetParam();
        // c refers to the parameter held by the test framework, which lives for the whole test, so
        // the callback may still use it after Open returns.
        return c.Show(Services(), [this, &c](int AResult, const TBoldObject& AObject) {
            FClosed.push_back({AResult, AObject.Bold_ID(), c.Describe(AObject)});
        });
    }

    /// Waits for the level's answer to fill the list and double-clicks the row of the Bold_ID, which enters it.
    void Enter(TfrmDialogSelectTree* ADialog, int32_t AParent, int32_t ABoldId)
    {
        // The parent's answer alone does not prove the row is rendered, so the second wait polls
        // RowOfBoldId until the row appears or cDialogWaitMs runs out.
        ASSERT_TRUE(WaitForAnswer({GetParam().Command, QString::number(AParent), {}}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return RowOfBoldId(*ADialog->List()->MemTable(), ABoldId) >= 0; }, cDialogWaitMs));
        // The row is looked up again because the index found inside the wait's lambda is not kept.
        OpenRow(ADialog->List()->ListView(), RowOfBoldId(*ADialog->List()->MemTable(), ABoldId));
    }

    // Filled only by Open's callback, in the order the dialog called back.
    std::vector<TClosed> FClosed;
};

// At the root neither Done nor Up is available; the root request (parent "0") must be answered
// with at least one row before the screenshot.
TEST_P(TreeSelection, StartsAtTheRootWithDoneAndUpDisabled)
{
    const TTreeCase& c = GetParam();
    TfrmDialogSelectTree* dialog = Open();
    EXPECT_EQ(dialog->LabelSelection()->text(), c.Root);
    EXPECT_FALSE(dialog->ActionDone()->isEnabled());
    EXPECT_FALSE(dialog->ActionParent()->isEnabled());
    EXPECT_TRUE(dialog->isModal());
    ASSERT_TRUE(WaitForAnswer({c.Command, QStringLiteral("0"), {}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->List()->MemTable()->RecordCount() > 0; }, cDialogWaitMs));
    ShootDialog(Style(), dialog, dialog->objectName());
}

// Walks root, FirstId, SecondId, then Up and Done: the dialog returns the level entered at the
// moment, FirstId, not the deeper one left.
TEST_P(TreeSelection, DescendsTwoLevelsGoesUpAndReturnsTheLevelEntered)
{
    const TTreeCase& c = GetParam();
    TfrmDialogSelectTree* dialog = Open();
    Enter(dialog, 0, c.FirstId);
    EXPECT_EQ(dialog->LabelSelection()->text(), c.FirstLabel);
    EXPECT_TRUE(dialog->ActionDone()->isEnabled());
    EXPECT_TRUE(dialog->ActionParent()->isEnabled());
    Enter(dialog, c.FirstId, c.SecondId);
    EXPECT_EQ(dialog->LabelSelection()->text(), c.SecondLabel);
    // Entering SecondId requests its children; waiting for that answer lets the screenshot show
    // the second level filled.
    ASSERT_TRUE(WaitForAnswer({c.Command, QString::number(c.SecondId), {}}));
    ShootDialog(Style(), dialog, dialog->objectName() + QStringLiteral("-Ebene2"));

    // Up goes through the tool button found by its object name here, while
    // UpFromTheFirstLevelReturnsToTheRoot triggers the action directly.
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("btnSelectParent")), Qt::LeftButton);
    EXPECT_EQ(dialog->LabelSelection()->text(), c.FirstLabel);
    // SecondId listed again shows that the first level's children were loaded anew after going up.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return RowOfBoldId(*dialog->List()->MemTable(), c.SecondId) >= 0; }, cDialogWaitMs))
        << "the first level's children are listed again";
    // FClosed is checked right after the click with no wait, so Done must call back before the
    // click returns.
    QTest::mouseClick(dialog->ButtonDone(), Qt::LeftButton);
    ASSERT_EQ(FClosed.size(), 1u);
    EXPECT_EQ(FClosed[0].Result, mrOk);
    // FirstId, because Up made the first level the current one again.
    EXPECT_EQ(FClosed[0].BoldId, c.FirstId);
    EXPECT_EQ(FClosed[0].Described, c.FirstDescribed);
}

// Up from the first level restores the starting state: root label, Done and Up both disabled.
TEST_P(TreeSelection, UpFromTheFirstLevelReturnsToTheRoot)
{
    const TTreeCase& c = GetParam();
    TfrmDialogSelectTree* dialog = Open();
    Enter(dialog, 0, c.FirstId);
    dialog->ActionParent()->trigger();
    EXPECT_EQ(dialog->LabelSelection()->text(), c.Root);
    EXPECT_FALSE(dialog->ActionDone()->isEnabled());
    EXPECT_FALSE(dialog->ActionParent()->isEnabled());
}

// Cancel also calls the close callback, once, with mrCancel.
TEST_P(TreeSelection, CancelStillCallsBackWithResultTwo)
{
    const TTreeCase& c = GetParam();
    TfrmDialogSelectTree* dialog = Open();
    Enter(dialog, 0, c.FirstId);
    QTest::mouseClick(dialog->ButtonCancel(), Qt::LeftButton);
    ASSERT_EQ(FClosed.size(), 1u);
    EXPECT_EQ(FClosed[0].Result, mrCancel);
}

/// The first level answers late.
class TreeSelectionSlowLevel : public TreeSelection
{
protected:
    // The delay argument is built from the case's Command and FirstId, so only the request for
    // FirstId's children is slowed; GetParam() is already usable in a TEST_P fixture's
    // constructor.
    TreeSelectionSlowLevel()
        : TreeSelection(
              {QStringLiteral("--delay"), QStringLiteral("%1/%2:1500").arg(GetParam().Command).arg(GetParam().FirstId)})
    {}
};

// After going back up, the root list must stay as it is even once the late answer for FirstId has
// arrived.
TEST_P(TreeSelectionSlowLevel, ALateAnswerForALevelLeftIsIgnored)
{
    const TTreeCase& c = GetParam();
    TfrmDialogSelectTree* dialog = Open();
    // Into the first level and at once back up: the root's rows come again before the first level's answer.
    Enter(dialog, 0, c.FirstId);
    dialog->ActionParent()->trigger();
    // FirstId listed again means the root's rows are back while FirstId's answer is still
    // outstanding.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return RowOfBoldId(*dialog->List()->MemTable(), c.FirstId) >= 0; }, cDialogWaitMs));
    // The row count before the late answer, compared once everything is answered.
    const int rows = dialog->List()->MemTable()->RecordCount();
    // This wait includes the delayed request, so an applied late answer would show in the count,
    // in the rows or in the label checked below.
    ASSERT_TRUE(WaitUntilAllAnswered());
    EXPECT_EQ(dialog->List()->MemTable()->RecordCount(), rows);
    EXPECT_GE(RowOfBoldId(*dialog->List()->MemTable(), c.FirstId), 0);
    // SecondId is one of FirstId's children, so its absence shows the late answer did not fill the
    // list.
    EXPECT_LT(RowOfBoldId(*dialog->List()->MemTable(), c.SecondId), 0);
    EXPECT_EQ(dialog->LabelSelection()->text(), c.Root);
}

// Both instantiations take their parameters from here, so every tree test runs for folders and for
// categories.
std::vector<TTreeCase> TreeCases()
{
    return {TTreeCase{"Folders",
                      [](const TWindowServices& AServices, TCloseSelectionDialogProc AProc) {
                          return TfrmDialogSelectBase::Show<TfrmDialogSelectFolders>(
                              AServices, nullptr, QStringLiteral("Aktenzeichen auswählen"), std::move(AProc));
                      },
                      cCmdFolders, QStringLiteral("Gewähltes AZ: Aktenzeichen-Wurzel"), 8001,
                      QStringLiteral("Gewähltes AZ: 01 - Kunden"), 8011,
                      QStringLiteral("Gewähltes AZ: 01.001 - Bäckerei Sonnenschein"),
                      [](const TBoldObject& AObject) {
                          // Folders are described as Reference, a bar and Name, e.g. "01|Kunden"
                          // for FirstId 8001.
                          const auto& folder = static_cast<const TFolder&>(AObject);
                          return folder.Reference() + QLatin1Char('|') + folder.Name();
                      },
                      QStringLiteral("01|Kunden")},
            TTreeCase{"Categories",
                      [](const TWindowServices& AServices, TCloseSelectionDialogProc AProc) {
                          return TfrmDialogSelectBase::Show<TfrmDialogSelectCategories>(
                              AServices, nullptr, QStringLiteral("Kategorie auswählen"), std::move(AProc));
                      },
                      cCmdCategories, QStringLiteral("Gewählte Kategorie: Kategorien-Wurzel"), 101,
                      QStringLiteral("Gewählte Kategorie: Kunden"), 111,
                      QStringLiteral("Gewählte Kategorie: Privatkunden"),
                      [](const TBoldObject& AObject) { return static_cast<const TCategory&>(AObject).Name(); },
                      QStringLiteral("Kunden")}};
}

// Label becomes the test name's suffix, so labels must be unique and valid test names.
INSTANTIATE_TEST_SUITE_P(Trees, TreeSelection, testing::ValuesIn(TreeCases()),
                         [](const testing::TestParamInfo<TTreeCase>& AInfo) { return std::string(AInfo.param.Label); });
INSTANTIATE_TEST_SUITE_P(Trees, TreeSelectionSlowLevel, testing::ValuesIn(TreeCases()),
                         [](const testing::TestParamInfo<TTreeCase>& AInfo) { return std::string(AInfo.param.Label); });

// A plain fixture for dialogs opened with a person and kind, or through the openers.
class ContextSelection : public DialogTest
{
};

// Two dialogs asking for different persons and kinds are open at once; each must list exactly the
// rows of its own request.
TEST_F(ContextSelection, EachEmailTelephoneSelectionShowsOnlyItsOwnPersonAndKind)
{
    // Two selections at once, of another person and another kind: each lists only what it asked for.
    auto* mails = TfrmDialogSelectEmailTelephone::Show(Services(), nullptr, QStringLiteral("E-Mail auswählen"),
                                                       TEmailTelephoneType::PersonEMail, 1001, {});
    auto* phones = TfrmDialogSelectEmailTelephone::Show(Services(), nullptr, QStringLiteral("Telefonnummer auswählen"),
                                                        TEmailTelephoneType::PersonTelephone, 1002, {});
    // Both dialogs' requests must be answered before their lists are compared.
    ASSERT_TRUE(WaitUntilAllAnswered());
    // Renders an answer into a fresh list only to check that the demo data gives rows for both
    // requests.
    const auto rowsOf = [this](const QByteArray& AAnswer) {
        TfamListEmailTelephone list(Services());
        list.Render(AAnswer, {});
        return list.MemTable()->RecordCount();
    };
    // The expected answers are taken from the demo data for the same command and person, bypassing
    // the dialogs.
    const QByteArray mailAnswer = DemoDataAnswer(cCmdPersonEMail, QStringLiteral("1001"));
    const QByteArray phoneAnswer = DemoDataAnswer(cCmdPersonTelephone, QStringLiteral("1002"));
    ASSERT_GT(rowsOf(mailAnswer), 0);
    ASSERT_GT(rowsOf(phoneAnswer), 0);
    // Column 0 of every record in row order, so order counts in the comparison as well.
    const auto texts = [](const TfamListBase& AList) {
        QStringList all;
        for (int row = 0; row < AList.MemTable()->RecordCount(); ++row)
            all << AList.MemTable()->index(row, 0).data().toString();
        return all;
    };
    TfamListEmailTelephone expectedMails(Services());
    expectedMails.Render(mailAnswer, {});
    TfamListEmailTelephone expectedPhones(Services());
    expectedPhones.Render(phoneAnswer, {});
    EXPECT_EQ(texts(*mails->List()), texts(expectedMails));
    EXPECT_EQ(texts(*phones->List()), texts(expectedPhones));
    // Without this check, the two above would also pass if both requests returned the same rows.
    EXPECT_NE(texts(expectedMails), texts(expectedPhones));
}

// The opener shows the folder selection; ClickRow, unlike Enter's OpenRow, picks 8002 without
// descending, so Done returns that folder.
TEST_F(ContextSelection, TheFilingPlansChoiceOpensTheFolderSelectionAndGetsTheFolderEntered)
{
    std::vector<std::pair<int, QString>> chosen;
    Openers().ShowFolderSelection(
        nullptr, QStringLiteral("Aktenzeichen auswählen"), [&](int AResult, const TFolder& AFolder) {
            chosen.emplace_back(AResult, AFolder.Reference() + QLatin1Char('|') + AFolder.Name());
        });
    // The opener's result is not used; the dialog is found by its type.
    auto* dialog = WaitForDialog<TfrmDialogSelectFolders>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Aktenzeichen auswählen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOfBoldId(*dialog->List()->MemTable(), 8002) >= 0; }, cDialogWaitMs));
    ClickRow(dialog->List()->ListView(), RowOfBoldId(*dialog->List()->MemTable(), 8002));
    QTest::mouseClick(dialog->ButtonDone(), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1u);
    // mrOk with "02|Lieferanten" shows the callback got the TFolder of the row clicked.
    EXPECT_EQ(chosen[0], std::make_pair(mrOk, QStringLiteral("02|Lieferanten")));
}

// Escape closes the category selection, which calls back once with mrCancel.
TEST_F(ContextSelection, TheContactViewsChoiceOpensTheCategorySelection)
{
    std::vector<int> results;
    Openers().ShowCategorySelection(nullptr, QStringLiteral("Kategorie auswählen"),
                                    [&](int AResult, const TCategory&) { results.push_back(AResult); });
    auto* dialog = WaitForDialog<TfrmDialogSelectCategories>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(results, std::vector<int>{mrCancel});
}
} // namespace
