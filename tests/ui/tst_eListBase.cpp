// The list frame base: loading answers, selection, item heights, the stored sort order and the Bold_ID list.
#include "TestDatabases.h"
#include "TestListFrames.h"
#include "TestServices.h"
#include "TestSupport.h"

#include "app/uUiStateStore.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "net/uDatasetStream.h"
#include "secure/dDatabase.h"
#include "ui/lists/eListDocuments.h"
#include "ui/lists/eListFolderObjects.h"
#include "ui/lists/eListFolders.h"
#include "ui/lists/eListFollowups.h"
#include "ui/lists/eListWorkflows.h"

#include "uDemoData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QToolButton>

#include <cmath>

namespace {
QByteArray FolderObjectRows()
{
    // Names chosen so that the case-insensitive order differs from the order of the rows and of the codes.
    return MakeStream({IntColumn("Bold_ID"), IntColumn("Typ"), StrColumn("Name")}, {{10, 0, QStringLiteral("Emil")},
                                                                                    {20, 1, QStringLiteral("berta")},
                                                                                    {10, 0, QStringLiteral("Caesar")},
                                                                                    {30, 1, QStringLiteral("Dora")},
                                                                                    {40, 0, QStringLiteral("Anton")}});
}

using ListFrameBoldIds = TListFrameTest;
using ListFrameHeightsWidth = TListFrameTest;
using ListFrameRender = TListFrameTest;
using ListFrameSelection = TListFrameTest;
using ListFrameSortOffers = TListFrameTest;
using ListFrameUserAction = TListFrameTest;

// The follow-up frame is first filled from the demo answer, so the later checks show that an empty
// answer clears a list that really had rows.
TEST_F(ListFrameRender, EmptyAnswerEmptiesTheListAndDisablesTheEditAction)
{
    TfamListFollowups frame(Services());
    // The second argument of Render is left empty here; the empty-answer call below passes a
    // non-empty one and must still clear everything.
    frame.Render(DemoDataAnswer(cCmdFollowUpsOpen, {}), {});
    ASSERT_GT(frame.ListView()->model()->rowCount(), 0);
    EXPECT_TRUE(frame.EditCurrentObjectAction()->isEnabled());

    // An empty QByteArray is treated as an empty answer: rows go, the table is no longer active
    // and the edit action turns off, whatever the second argument holds.
    frame.Render(QByteArray(), QStringLiteral("GUID"));
    EXPECT_EQ(frame.ListView()->model()->rowCount(), 0);
    EXPECT_FALSE(frame.MemTable()->Active());
    EXPECT_FALSE(frame.EditCurrentObjectAction()->isEnabled());
}

// A stream the loader rejects must not leave the frame half-updated; the error still reaches the
// caller of Render.
TEST_F(ListFrameRender, BadStreamRaisesTheLoaderErrorAndLeavesTheListEmpty)
{
    TfamListFollowups frame(Services());
    frame.Render(DemoDataAnswer(cCmdFollowUpsOpen, {}), {});
    // The loader's EDatasetStreamError passes out of Render unchanged, and its German message is
    // checked word for word.
    EXPECT_THROW_MSG(frame.Render(QByteArray("QUENOR-DEMO 9"), {}), EDatasetStreamError,
                     "Ungültiges binäres Speicherformat");
    // After the throw the rows of the earlier answer are gone, the view takes updates again
    // instead of staying frozen, and the edit action is off.
    EXPECT_EQ(frame.ListView()->model()->rowCount(), 0);
    EXPECT_TRUE(frame.ListView()->updatesEnabled());
    EXPECT_FALSE(frame.EditCurrentObjectAction()->isEnabled());
}

// Without any Render the table already carries the frame's declared columns in declared order, so
// code that looks up columns works before the first answer.
TEST_F(ListFrameRender, BeforeTheFirstAnswerTheTableHasTheDeclaredColumns)
{
    TfamListFollowups frame(Services());
    ASSERT_EQ(frame.MemTable()->ColumnCount(), 3);
    EXPECT_EQ(frame.MemTable()->Column(0).Name, QStringLiteral("Bold_ID"));
    EXPECT_EQ(frame.MemTable()->Column(1).Name, QStringLiteral("Name"));
    EXPECT_EQ(frame.MemTable()->Column(2).Name, QStringLiteral("DueDate"));
    EXPECT_EQ(frame.MemTable()->RecordCount(), 0);
}

// The view's current row and the table's RecNo are expected to move together, both when the user
// picks a row and when the table is sorted again.
TEST_F(ListFrameSelection, SelectedItemAndCurrentRowStayOneAcrossSorting)
{
    TfamListFolderObjects frame(Services());
    frame.Render(FolderObjectRows(), {});
    // After a Render the first row is current.
    EXPECT_EQ(frame.ListView()->currentIndex().row(), 0);

    // Setting the view's current index moves the table cursor; row 3 holds Dora, so the selected
    // Bold_ID is 30.
    frame.ListView()->setCurrentIndex(frame.MemTable()->index(3, 0));
    EXPECT_EQ(frame.MemTable()->RecNo(), 3);
    EXPECT_EQ(frame.GetSelectedBoldId(), 30);

    // Sorting by Name keeps the selection on the record, not on its position: Dora stays selected,
    // and the view's current row follows her new RecNo.
    frame.MemTable()->SetIndexFieldNames(QStringLiteral("Name:N"));
    EXPECT_EQ(frame.GetSelectedBoldId(), 30);
    EXPECT_EQ(frame.ListView()->currentIndex().row(), frame.MemTable()->RecNo());
    EXPECT_EQ(frame.MemTable()->RecNo(), 3); // Anton, berta, Caesar, Dora, Emil
}

// The filter panel starts hidden, and each click of btnShowFilters flips it.
TEST_F(ListFrameSelection, FilterButtonTogglesTheSortLayout)
{
    TfamListWorkflows frame(Services());
    auto* filters = frame.findChild<QWidget*>(QStringLiteral("LayoutFilters"));
    auto* button = frame.findChild<QToolButton*>(QStringLiteral("btnShowFilters"));
    // Both widgets are found by object name; the ASSERT stops the test before a null pointer is
    // clicked.
    ASSERT_TRUE(filters && button);
    EXPECT_TRUE(filters->isHidden());
    button->click();
    EXPECT_FALSE(filters->isHidden());
    button->click();
    EXPECT_TRUE(filters->isHidden());
}

// GetBoldIdList reports the IDs in visible order, once each, and may filter on Typ without moving
// the table cursor or the view.
TEST_F(ListFrameBoldIds, VisibleOrderEachValueOnceWithAndWithoutTypeFilter)
{
    TfamListFolderObjects frame(Services());
    frame.Render(FolderObjectRows(), {});
    // After sorting by Name, row 2 is Caesar with Bold_ID 10.
    frame.MemTable()->SetIndexFieldNames(QStringLiteral("Name:N"));
    frame.ListView()->setCurrentIndex(frame.MemTable()->index(2, 0));

    // The list starts with 99, and that value is absent from every result, so each call replaces
    // the list instead of appending to it.
    QList<int32_t> list{99};
    frame.GetBoldIdList(&list);
    // The visible order is Anton 40, berta 20, Caesar 10, Dora 30, Emil 10; the second 10 is
    // dropped, which leaves four values.
    EXPECT_EQ(list, (QList<int32_t>{40, 20, 10, 30}));
    // The second argument filters on Typ. Typ 0 holds Anton, Caesar and Emil, giving 40 and 10,
    // with 10 reported once.
    frame.GetBoldIdList(&list, 0);
    EXPECT_EQ(list, (QList<int32_t>{40, 10}));
    // Typ 1 holds berta and Dora, giving 20 and 30.
    frame.GetBoldIdList(&list, 1);
    EXPECT_EQ(list, (QList<int32_t>{20, 30}));
    // No row has Typ 7, so the list comes back empty.
    frame.GetBoldIdList(&list, 7);
    EXPECT_TRUE(list.isEmpty());
    // The visible list did not move.
    EXPECT_EQ(frame.MemTable()->RecNo(), 2);
    EXPECT_EQ(frame.ListView()->currentIndex().row(), 2);
}

// A null list pointer raises EAssertionFailed, even on a frame that holds no data.
TEST_F(ListFrameBoldIds, MissingListIsAProgrammingError)
{
    TfamListFolderObjects frame(Services());
    EXPECT_THROW_MSG(frame.GetBoldIdList(nullptr), EAssertionFailed, "TfamListBase.GetBoldIdList: list missing");
}

// The third argument names the column to read the IDs from; a column the loaded stream lacks
// raises EFieldNotFound, and its message names the column.
TEST_F(ListFrameBoldIds, UnknownColumnRaisesTheTableError)
{
    TfamListFolderObjects frame(Services());
    frame.Render(FolderObjectRows(), {});
    QList<int32_t> list;
    EXPECT_THROW_MSG(frame.GetBoldIdList(&list, -1, QStringLiteral("Briefcase_Bold_ID")), EFieldNotFound,
                     "Feld 'Briefcase_Bold_ID' nicht gefunden");
}

// Heights: the name object (bold, 14 points, 50 high, indented 40) grows by what its wrapped lines need
// beyond 50; the texts below move down by the same amount.
class ListFrameHeights : public testing::TestWithParam<int>
{
protected:
    // The fixed width keeps NameWidth in step with the view. show() gives the viewport its real
    // geometry before anything is measured.
    void SetUp() override
    {
        FFrame.resize(520, 600);
        FFrame.show();
    }

    // Rebuilds the name object's font from the view's font: 14 pixels and bold.
    QFont NameFont() const
    {
        QFont font = FFrame.ListView()->font();
        font.setPixelSize(14);
        font.setBold(true);
        return font;
    }

    // The width left for the name is the viewport minus spacing on both sides, minus 15, minus the
    // 40 indent; a 500-pixel viewport with spacing 2 leaves 500 - 4 - 15 - 40 = 441.
    int NameWidth() const
    {
        const TListItemView* view = FFrame.ListView();
        return view->viewport()->width() - 2 * view->spacing() - 15 - 40;
    }

    /// Lines of the text at the name's width, and their height.
    std::pair<int, qreal> Lines(const QString& AText) const
    {
        // Wraps at word boundaries, or inside a word that is too long for a line, with every line
        // set to NameWidth. It counts the lines and adds up their heights.
        QTextLayout layout(AText, NameFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(NameWidth());
            height += line.height();
            ++lines;
        }
        layout.endLayout();
        return {lines, height};
    }

    int LineCount(const QString& AText) const { return Lines(AText).first; }

    /// The shortest run of words that takes exactly ALines lines.
    QString NameOfLines(int ALines) const
    {
        // Adds one word at a time, so the result is the first length that reaches ALines. The
        // test's ASSERT catches a step that jumps past it.
        QString text = QStringLiteral("Rechnung");
        while (LineCount(text) < ALines)
            text += QStringLiteral(" Rechnung");
        return text;
    }

    TTestWindowServices FServices;
    TfamListDocuments FFrame{FServices.Services};
};

TEST_P(ListFrameHeights, WrappedNameGrowsTheItemByItsExtraLines)
{
    const int lines = GetParam();
    const QString name = NameOfLines(lines);
    ASSERT_EQ(LineCount(name), lines);
    // Row 0 has a short name and serves as the reference at the designed height; row 1 carries the
    // wrapped name.
    FFrame.Render(MakeStream({IntColumn("Bold_ID"), StrColumn("Name"), StrColumn("FolderReference", 40)},
                             {{1, QStringLiteral("Kurz"), QStringLiteral("01")}, {2, name, QStringLiteral("01")}}),
                  {});
    // Each line is as high as the font's line spacing, rounded up to whole pixels.
    const qreal textHeight = Lines(name).second;
    ASSERT_EQ(textHeight, lines * std::ceil(QFontMetricsF(NameFont()).lineSpacing()));
    // The extra height is the rounded text height plus 5, minus the 50 the name object is designed
    // to have, and it is never negative. With a 17-pixel line, 3 lines give 51 + 5 - 50 = 6, while
    // 1 line gives 17 + 5 - 50, so 0.
    const int extra = std::max(0, static_cast<int>(std::lround(textHeight)) + 5 - 50);
    // From three lines on, the text must outgrow the 50-pixel object. With one or two lines the
    // result depends on the font, so no sign is required.
    if (lines >= 3) {
        ASSERT_GT(extra, 0);
    }

    // The short row keeps the designed 100.
    EXPECT_EQ(ItemHeight(FFrame, 0), 100);
    EXPECT_EQ(ItemHeight(FFrame, 1), 100 + extra);
    // The view's visualRect agrees with the item height, so the view lays the row out at the grown
    // height as well.
    EXPECT_EQ(FFrame.ListView()->visualRect(FFrame.MemTable()->index(1, 0)).height(), 100 + extra);
    TListItemContent content;
    // RowGeometry gives the rectangles of the layout objects. Detail2 is designed to start at 75
    // and is pushed down by exactly the extra height.
    const TListItemGeometry geometry = FFrame.ListView()->ItemDelegate()->RowGeometry(1, content);
    const int detail2 = FFrame.ItemLayout().IndexOf(QStringLiteral("Detail2"));
    EXPECT_EQ(geometry.TextRects[static_cast<size_t>(detail2)].top(), 75 + extra);
    SaveScreenshot(FFrame, QStringLiteral("_lines%1").arg(lines));
}

// Runs the heights test for 1 to 4 lines; each case is named after its count, such as "3Lines".
INSTANTIATE_TEST_SUITE_P(Name, ListFrameHeights, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int>& AInfo) {
                             return std::to_string(AInfo.param) + "Lines";
                         });

TEST_F(ListFrameHeightsWidth, LineBreaksInTheTextAreKept)
{
    TfamListFolders frame(Services());
    frame.resize(800, 600);
    frame.show();
    frame.Render(
        MakeStream(
            {IntColumn("Bold_ID"), StrColumn("Name"), StrColumn("Reference", 40), StrColumn("Description", 2000)},
            {{1, QStringLiteral("Kunden"), QStringLiteral("01"), QStringLiteral("eine Zeile")},
             {2, QStringLiteral("Lieferanten"), QStringLiteral("02"), QStringLiteral("erste\r\nzweite")}}),
        {});
    // One line in whole pixels, rounded up as in the name heights test.
    const int line = static_cast<int>(std::ceil(QFontMetricsF(frame.ListView()->font()).lineSpacing()));
    // The one-line description keeps the designed 75. With a 17-pixel line, row 1 becomes 75 + 34
    // + 5 - 25 = 89, so the CR LF pair counts as one break.
    EXPECT_EQ(ItemHeight(frame, 0), 75);
    // The detail object is 25 high: two lines need their height plus 5.
    EXPECT_EQ(ItemHeight(frame, 1), 75 + 2 * line + 5 - 25);
}

// At 1400 pixels the twelve words fit the designed height. At 200 pixels the same row must grow
// after the resize alone, without a new Render.
TEST_F(ListFrameHeightsWidth, NarrowerListMeasuresAgain)
{
    TfamListDocuments frame(Services());
    frame.resize(1400, 600);
    frame.show();
    const QString name = QStringLiteral("Rechnung ").repeated(12).trimmed();
    frame.Render(MakeStream({IntColumn("Bold_ID"), StrColumn("Name")}, {{1, name}}), {});
    EXPECT_EQ(ItemHeight(frame, 0), 100);
    frame.resize(200, 600);
    EXPECT_GT(ItemHeight(frame, 0), 100);
}

// The stored sort order in a real data database.
class ListFrameSort : public testing::Test
{
protected:
    // Qt's test mode moves the standard paths to test locations for the whole suite.
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }

    // Builds a data database in a temporary folder from the template and connects it with the test
    // key. The UI state store and window services are layered on top, so frames read and write
    // their sort orders there.
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        ASSERT_FALSE(TemplateDataDatabase().isEmpty());
        TDatabaseConfig config = DefaultDatabaseConfig();
        config.DataFolder = FFolder.path() + QLatin1Char('/');
        FDatabase = std::make_unique<TdmDatabase>(config);
        CopyTemplateDataDatabase(*FDatabase);
        FDatabase->DataDB().Connect(cTestDataKey);
        FStore = std::make_unique<TDbUiStateStore>(FDatabase.get());
        FServices = std::make_unique<TTestWindowServices>(FStore.get());
    }

    // Frees in reverse order: the services before the store they use, and the store before the
    // database.
    void TearDown() override
    {
        FServices.reset();
        FStore.reset();
        FDatabase.reset();
    }

    TDataDB& Data() { return FDatabase->DataDB(); }
    [[nodiscard]] const TWindowServices& Services() const { return FServices->Services; }

    QTemporaryDir FFolder;
    std::unique_ptr<TdmDatabase> FDatabase;
    std::unique_ptr<TDbUiStateStore> FStore;
    std::unique_ptr<TTestWindowServices> FServices;
};

TEST_F(ListFrameSort, StoredDescendingSelectsTheColumnAndTicksDescending)
{
    // The key is SORTORDER followed by the frame's component name. "Name:DN" means Name
    // descending, and the frame reads it while it is being constructed.
    Data().SetMetaFieldValue(QStringLiteral("SORTORDERfamListFollowups"), QStringLiteral("Name:DN"));
    TfamListFollowups frame(Services());
    EXPECT_EQ(frame.SortOrderBox()->currentText(), QStringLiteral("Name"));
    EXPECT_TRUE(frame.OrderByDescBox()->isChecked());
    // The stored order is already applied to the table before any data arrives.
    EXPECT_EQ(frame.MemTable()->IndexFieldNames(), QStringLiteral("Name:DN"));

    frame.Render(DemoDataAnswer(cCmdFollowUpsOpen, {}), {});
    const int name = frame.MemTable()->ColumnIndex(QStringLiteral("Name"));
    ASSERT_GE(frame.MemTable()->RecordCount(), 2);
    // Each row's Name must not compare below the next one, ignoring case, which shows the
    // descending order held through loading.
    for (int row = 1; row < frame.MemTable()->RecordCount(); ++row)
        EXPECT_GE(frame.MemTable()
                      ->AsString(row - 1, name)
                      .compare(frame.MemTable()->AsString(row, name), Qt::CaseInsensitive),
                  0);
}

// A stored column the frame does not offer falls back to entry 0, "Unsortiert", with no index on
// the table.
TEST_F(ListFrameSort, UnknownStoredColumnLeavesUnsorted)
{
    Data().SetMetaFieldValue(QStringLiteral("SORTORDERfamListFollowups"), QStringLiteral("Unbekannt:N"));
    TfamListFollowups frame(Services());
    EXPECT_EQ(frame.SortOrderBox()->currentIndex(), 0);
    EXPECT_EQ(frame.SortOrderBox()->currentText(), QStringLiteral("Unsortiert"));
    EXPECT_TRUE(frame.MemTable()->IndexFieldNames().isEmpty());
}

// A choice is written as soon as it is made and outlives the frame. Another frame of the same kind
// restores it, while a frame of another kind reads its own key.
TEST_F(ListFrameSort, ChoicePersistsAcrossFramesOfTheSameKind)
{
    {
        TfamListFollowups first(Services());
        // "Ablaufdatum" is the label shown for the DueDate column.
        first.SortOrderBox()->setCurrentIndex(first.SortOrderBox()->findText(QStringLiteral("Ablaufdatum")));
        EXPECT_EQ(Data().GetMetaFieldValue(QStringLiteral("SORTORDERfamListFollowups")), QStringLiteral("DueDate:N"));
        first.OrderByDescBox()->setChecked(true);
        EXPECT_EQ(first.MemTable()->IndexFieldNames(), QStringLiteral("DueDate:DN"));
    }
    EXPECT_EQ(Data().GetMetaFieldValue(QStringLiteral("SORTORDERfamListFollowups")), QStringLiteral("DueDate:DN"));
    TfamListFollowups second(Services());
    EXPECT_EQ(second.SortOrderBox()->currentText(), QStringLiteral("Ablaufdatum"));
    EXPECT_TRUE(second.OrderByDescBox()->isChecked());
    TfamListWorkflows otherKind(Services());
    EXPECT_EQ(otherKind.SortOrderBox()->currentText(), QStringLiteral("Unsortiert"));
}

// Choosing "Unsortiert" and then ticking descending gives no index on the table and an empty
// stored value.
TEST_F(ListFrameSort, DescendingWithUnsortedStoresAnEmptyValue)
{
    Data().SetMetaFieldValue(QStringLiteral("SORTORDERfamListFollowups"), QStringLiteral("Name:N"));
    TfamListFollowups frame(Services());
    frame.SortOrderBox()->setCurrentIndex(0);
    frame.OrderByDescBox()->setChecked(true);
    EXPECT_TRUE(frame.MemTable()->IndexFieldNames().isEmpty());
    EXPECT_EQ(Data().GetMetaFieldValue(QStringLiteral("SORTORDERfamListFollowups"), QStringLiteral("x")), QString());
}

// With the data database disconnected, the frame ignores the stored value and still sorts on a
// choice, but does not write it. After reconnecting, the old "Name:DN" is still there.
TEST_F(ListFrameSort, AClosedDatabaseNeitherGivesNorTakesSortOrders)
{
    Data().SetMetaFieldValue(QStringLiteral("SORTORDERfamListFollowups"), QStringLiteral("Name:DN"));
    Data().Disconnect();
    {
        TfamListFollowups frame(Services());
        EXPECT_EQ(frame.SortOrderBox()->currentText(), QStringLiteral("Unsortiert"));
        frame.SortOrderBox()->setCurrentIndex(frame.SortOrderBox()->findText(QStringLiteral("Ablaufdatum")));
        EXPECT_EQ(frame.MemTable()->IndexFieldNames(), QStringLiteral("DueDate:N"));
    }
    Data().Connect(cTestDataKey);
    EXPECT_EQ(Data().GetMetaFieldValue(QStringLiteral("SORTORDERfamListFollowups")), QStringLiteral("Name:DN"));
}

// Frames share remembered choices only through the same services. A second TTestWindowServices
// starts without any stored choice.
TEST_F(ListFrameSortOffers, AFrameRemembersInItsOwnStoreOnly)
{
    TfamListFollowups first(Services());
    first.SortOrderBox()->setCurrentIndex(first.SortOrderBox()->findText(QStringLiteral("Ablaufdatum")));
    EXPECT_EQ(first.MemTable()->IndexFieldNames(), QStringLiteral("DueDate:N"));
    // A temporary frame on the same services already shows the choice the first frame made.
    EXPECT_EQ(TfamListFollowups(Services()).SortOrderBox()->currentText(), QStringLiteral("Ablaufdatum"));
    const TTestWindowServices other;
    TfamListFollowups second(other.Services);
    EXPECT_EQ(second.SortOrderBox()->currentText(), QStringLiteral("Unsortiert"));
}

// The single declared column has false as its last field. With it the frame hides toolbarList and
// offers only the unsorted entry.
TEST_F(ListFrameSortOffers, FrameWithoutSortableColumnsShowsNoToolbar)
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListNothingToSort");
    def.Columns = {{QStringLiteral("Name"), TFieldType::dtWideString, 255, QString(), false}};
    def.ItemLayout = BaseItemLayout();
    TfamListBase frame(Services(), nullptr, def);
    EXPECT_TRUE(frame.findChild<QWidget*>(QStringLiteral("toolbarList"))->isHidden());
    EXPECT_EQ(frame.SortOrderBox()->count(), 1);
}
/// Gives the test the frame's guard around user actions.
class TUserActionFrame : public TfamListBase
{
public:
    // Builds the base frame from a definition with no columns and makes the protected
    // RunUserAction callable from the tests.
    explicit TUserActionFrame(const TWindowServices& AServices)
        : TfamListBase(AServices, nullptr, BareDef())
    {}
    using TfamListBase::RunUserAction;

private:
    static TListFrameDef BareDef()
    {
        TListFrameDef def;
        def.ComponentName = QStringLiteral("famListUserAction");
        def.ItemLayout = BaseItemLayout();
        return def;
    }
};

// An Exception thrown inside RunUserAction is caught and its message is reported once through the
// dispatcher's ErrorReported signal; nothing reaches the caller.
TEST_F(ListFrameUserAction, AFailureIsShownAndTheEventLoopGoesOn)
{
    QStringList shown;
    QObject::connect(&FServices.Dispatcher, &TdmMain::ErrorReported,
                     [&shown](const QString& AMessage) { shown << AMessage; });
    const TUserActionFrame frame(Services());
    EXPECT_NO_THROW(frame.RunUserAction([] { throw Exception(QStringLiteral("Datei fehlt.")); }));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Datei fehlt.")});
}

// An assertion failure passes through RunUserAction to the caller, and no message is shown to the
// user.
TEST_F(ListFrameUserAction, AProgrammingErrorIsNoUserMessage)
{
    QStringList shown;
    QObject::connect(&FServices.Dispatcher, &TdmMain::ErrorReported,
                     [&shown](const QString& AMessage) { shown << AMessage; });
    const TUserActionFrame frame(Services());
    EXPECT_THROW(frame.RunUserAction([] { QuenorAssert(false, "Test", "object missing"); }), EAssertionFailed);
    EXPECT_TRUE(shown.isEmpty());
}
} // namespace
