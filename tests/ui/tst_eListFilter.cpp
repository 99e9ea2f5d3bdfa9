// Find as you type in the list frames: typed words against the texts the items show, the counter, the line
// for no hit, the marks in the items, the keys that lead into the field, and sorting, opening and a new
// answer on the rows that are left; a long list is worked through between events.
#include "TestListFrames.h"
#include "TestSupport.h"

#include "ui/lists/eListWorkflows.h"
#include "ui/lists/uListFilter.h"
#include "ui/lists/uListFilterField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
// Minutes and hours default to zero, so At(2026, 12, 24) is midnight; the DateWithoutMidnight case
// relies on this when its typed text puts a comma directly after "24.12.2026".
QDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0)
{
    return QDateTime(QDate(AYear, AMonth, ADay), QTime(AHour, AMinute));
}

// Built once as a function-local static and shared by every MakeStream call in these tests, so
// each row's values must follow this column order: id, name, sender, recipient, subject, type,
// received, due.
const QList<TWriterColumn>& InboxColumns()
{
    static const QList<TWriterColumn> columns = {
        IntColumn("Bold_ID"), StrColumn("Workflowname"), StrColumn("Absender"),       StrColumn("Empfaenger", 4000),
        StrColumn("Betreff"), StrColumn("WorkflowTyp"),  DateTimeColumn("Empfangen"), DateTimeColumn("Faelligkeit")};
    return columns;
}

// The row texts are picked for the filter cases. "Meier" is row 11's sender and part of row 13's
// name. Müller is written three ways: "Max Müller" (12), "Max Mueller" (14) and "MÜLLER, Max"
// (15). "Straße" is in row 14. Rows 11 and 15 are both received on 17.12.2026, and rows 12, 14 and
// 15 have no due date.
QByteArray Inbox()
{
    return MakeStream(
        InboxColumns(),
        {{11, QStringLiteral("Rechnung 2024-117"), QStringLiteral("Anna Meier"), QStringLiteral("Buchhaltung"),
          QStringLiteral("Maschinenbau Nord"), QStringLiteral("Freigabe"), At(2026, 12, 17, 9, 30), At(2026, 12, 24)},
         {12, QStringLiteral("Vertragsprüfung"), QStringLiteral("Jürgen Weiß"), QStringLiteral("Max Müller"),
          QStringLiteral("Wartung Ofenanlage"), QStringLiteral("Prüfung"), At(2026, 12, 16, 14, 0), QVariant()},
         {13, QStringLiteral("Urlaubsantrag Meier"), QStringLiteral("Sophie Köhler"),
          QStringLiteral("Personalabteilung"), QStringLiteral("Urlaub"), QStringLiteral("Antrag"),
          At(2026, 12, 1, 7, 30), At(2026, 12, 31, 18, 0)},
         {14, QStringLiteral("Angebot Straße"), QStringLiteral("Max Mueller"), QStringLiteral("Vertrieb"),
          QStringLiteral("Fernwärme"), QStringLiteral("Angebot"), At(2026, 11, 29, 16, 5), QVariant()},
         {15, QStringLiteral("Bestellung Büromaterial"), QStringLiteral("MÜLLER, Max"), QStringLiteral("Einkauf"),
          QStringLiteral("Papier"), QStringLiteral("Bestellung"), At(2026, 12, 17, 11, 11), QVariant()}});
}

// The order ShownIds yields when nothing narrows the rows; it is the order of the rows in Inbox.
const QList<int32_t> cAllIds = {11, 12, 13, 14, 15};

/// Key presses with the characters of the text, umlauts too (QTest's own typing knows ASCII only).
void TypeKeys(QWidget* AWidget, const QString& AText)
{
    // Each character goes out as a press and a release with Key_unknown, carrying the character as
    // the event text. The field therefore receives ü or ß, which no ASCII key code covers.
    for (const QChar c : AText) {
        QTest::sendKeyEvent(QTest::Press, AWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, AWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

/// The inbox list with the fixture rows, shown in a window of its own.
class ListFilter : public TListFrameTest
{
protected:
    // The frame is shown before Render. Otherwise isVisible would be false for the counter and the
    // no-hit line whatever the filter did, since Qt reports children of a hidden window as
    // invisible.
    void SetUp() override
    {
        FFrame.resize(700, 900);
        FFrame.show();
        FFrame.Render(Inbox(), {});
        ASSERT_NE(Edit(), nullptr);
        ASSERT_NE(Counter(), nullptr);
    }

    // Each of these looks the child up by object name on every call and returns null if the frame
    // has none; SetUp asserts that the field and the counter exist.
    [[nodiscard]] QLineEdit* Edit() const { return FFrame.findChild<QLineEdit*>(QStringLiteral("edtListFilter")); }
    [[nodiscard]] QLabel* Counter() const { return FFrame.findChild<QLabel*>(QStringLiteral("lblListFilterCount")); }
    [[nodiscard]] QLabel* NoHit() const { return FFrame.findChild<QLabel*>(QStringLiteral("lblListNoHit")); }

    /// The Bold IDs of the rows shown, in their order: what an opened dialog steps through.
    [[nodiscard]] QList<int32_t> ShownIds() const
    {
        QList<int32_t> ids;
        FFrame.GetBoldIdList(&ids);
        return ids;
    }

    /// Types the text into the field key by key as the user does and waits until the list shows its rows.
    void Type(const QString& AText)
    {
        TypeKeys(Edit(), AText);
        // qWaitFor keeps processing events until the filter has no work pending, and the test
        // fails if that does not happen before Qt's timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !FFrame.FilterField()->Filter().Pending(); }));
    }

    // Focus changes and shortcut handling in the key tests need an active window; this returns
    // false if the platform never activates it.
    [[nodiscard]] bool Activate()
    {
        FFrame.activateWindow();
        return QTest::qWaitForWindowActive(&FFrame);
    }

    // Members are constructed in declaration order, so FGerman exists before FFrame is built and
    // is destroyed after it.
    TGermanLocale FGerman;
    TfamListWorkflows FFrame{Services()};
};

// Name becomes the test name and the screenshot suffix. Shown holds the expected ids in the order
// they are displayed.
struct TTypedCase
{
    const char* Name;
    QString Typed;
    QList<int32_t> Shown;
};

// googletest calls this when printing a failing parameter, so only the case name appears instead
// of the raw bytes of the struct.
void PrintTo(const TTypedCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class ListFilterTyped : public ListFilter, public testing::WithParamInterface<TTypedCase>
{
};

TEST_P(ListFilterTyped, ShowsTheRowsWhoseShownTextsHoldEveryWord)
{
    const TTypedCase& c = GetParam();
    Type(c.Typed);
    EXPECT_EQ(ShownIds(), c.Shown);
    EXPECT_EQ(FFrame.MemTable()->RecordCount(), c.Shown.size());
    // Blanks alone count as no filter: OnlyBlanks expects all rows and a hidden counter.
    const bool filtered = !c.Typed.trimmed().isEmpty();
    EXPECT_EQ(Counter()->isVisible(), filtered);
    if (filtered) {
        // The total is Inbox's five rows, e.g. "meier" gives "2 von 5".
        EXPECT_EQ(Counter()->text(), QStringLiteral("%1 von 5").arg(c.Shown.size()));
    }
    EXPECT_EQ(NoHit()->isVisible(), c.Shown.isEmpty());
    if (c.Shown.isEmpty()) {
        // The typed text is quoted as it was typed, e.g. "Keine Treffer für „meier xyz“".
        EXPECT_EQ(NoHit()->text(), QStringLiteral("Keine Treffer für „%1“").arg(c.Typed));
    }
    // Editing is possible only while at least one row is shown.
    EXPECT_EQ(FFrame.EditCurrentObjectAction()->isEnabled(), !c.Shown.isEmpty());
    // The selected item is one of the rows shown.
    EXPECT_EQ(FFrame.ListView()->currentIndex().isValid(), !c.Shown.isEmpty());
    if (!c.Shown.isEmpty()) {
        // The selection falls on the first row left, e.g. 12 for "muller".
        EXPECT_EQ(FFrame.GetSelectedBoldId(), c.Shown.first());
    }
    SaveScreenshot(FFrame, QStringLiteral("-filter-") + QString::fromLatin1(c.Name));
}

// Every word must match. "meier xyz" shows nothing although "meier" alone matches, and "freigabe
// anna" combines row 11's type with its sender. "absender" hits all rows because the items show
// that label. Case and umlauts fold, so "MÜL" and "muller" both match Müller and MÜLLER, yet
// "muller" does not match "Mueller" in row 14.
INSTANTIATE_TEST_SUITE_P(Cases, ListFilterTyped,
                         testing::Values(TTypedCase{"OneWord", QStringLiteral("meier"), {11, 13}},
                                         TTypedCase{"UmlautTypedPlain", QStringLiteral("muller"), {12, 15}},
                                         TTypedCase{"UmlautTypedInCapitals", QStringLiteral("MÜL"), {12, 15}},
                                         TTypedCase{"SharpS", QStringLiteral("strasse"), {14}},
                                         TTypedCase{"SeveralWords", QStringLiteral("meier urlaub"), {13}},
                                         TTypedCase{"WordsInDifferentLines", QStringLiteral("freigabe anna"), {11}},
                                         TTypedCase{"DateAsShown", QStringLiteral("17.12.2026"), {11, 15}},
                                         TTypedCase{
                                             "DateWithoutMidnight", QStringLiteral("fälligkeit: 24.12.2026,"), {11}},
                                         TTypedCase{"TimeAsShown", QStringLiteral("09:30"), {11}},
                                         TTypedCase{"LabelOfTheItem", QStringLiteral("absender"), cAllIds},
                                         TTypedCase{"NoHit", QStringLiteral("xyz"), {}},
                                         TTypedCase{"NoHitForTheLastWord", QStringLiteral("meier xyz"), {}},
                                         TTypedCase{"OnlyBlanks", QStringLiteral("   "), cAllIds}),
                         [](const testing::TestParamInfo<TTypedCase>& AInfo) { return std::string(AInfo.param.Name); });

/// Pixels of the viewport in the colour that marks the typed words.
int MarkedPixels(QWidget* AViewport)
{
    // Converting to RGB32 lets pixel() be compared against an exact colour whatever format the
    // grab came in. Only exact matches count, which is enough because the tests check only zero
    // against more than zero.
    const QImage image = AViewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(0xFF, 0xD8, 0x4D))
                ++count;
    return count;
}

TEST_F(ListFilter, MarksTheWordsInTheItemsUntilTheFieldIsEmptied)
{
    QWidget* viewport = FFrame.ListView()->viewport();
    EXPECT_EQ(MarkedPixels(viewport), 0);
    Type(QStringLiteral("meier"));
    EXPECT_GT(MarkedPixels(viewport), 0);
    // The Escape goes through the focused field, so the window has to be active first.
    ASSERT_TRUE(Activate());
    Edit()->setFocus();
    QTest::keyClick(Edit(), Qt::Key_Escape);
    EXPECT_TRUE(Edit()->text().isEmpty());
    EXPECT_EQ(ShownIds(), cAllIds);
    EXPECT_FALSE(Counter()->isVisible());
    EXPECT_EQ(MarkedPixels(viewport), 0);
}

struct TKeyCase
{
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    /// The text the key event carries.
    QString Text;
    /// The text the field has afterwards; null: the key stays with the list.
    QString Typed;
};

// Prints only the case name in failure messages, as for TTypedCase.
void PrintTo(const TKeyCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class ListFilterKeys : public ListFilter, public testing::WithParamInterface<TKeyCase>
{
};

// Case names such as CapitalLetter or ControlA become the test names.
TEST_P(ListFilterKeys, APrintableKeyInTheListIsTypedIntoTheField)
{
    const TKeyCase& c = GetParam();
    ASSERT_TRUE(Activate());
    FFrame.ListView()->setFocus();
    // The release goes to whichever widget has focus after the press, because a printable press
    // moves focus into the field and the matching release should follow it.
    QTest::sendKeyEvent(QTest::Press, FFrame.ListView(), c.Key, c.Text, c.Modifiers);
    QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), c.Key, c.Text, c.Modifiers);
    // A null Typed means the field stays empty and focus stays on the list. Space, the arrows,
    // Alt+Right and Ctrl+A do this, even though Ctrl+A carries the text "a".
    EXPECT_EQ(Edit()->text(), c.Typed.isNull() ? QString() : c.Typed);
    EXPECT_EQ(QApplication::focusWidget(), c.Typed.isNull() ? static_cast<QWidget*>(FFrame.ListView()) : Edit());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListFilterKeys,
    testing::Values(TKeyCase{"Letter", Qt::Key_M, Qt::NoModifier, QStringLiteral("m"), QStringLiteral("m")},
                    TKeyCase{"CapitalLetter", Qt::Key_M, Qt::ShiftModifier, QStringLiteral("M"), QStringLiteral("M")},
                    TKeyCase{"Umlaut", Qt::Key_Udiaeresis, Qt::NoModifier, QStringLiteral("ü"), QStringLiteral("ü")},
                    TKeyCase{"Digit", Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), QStringLiteral("1")},
                    TKeyCase{"Space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), QString()},
                    TKeyCase{"ArrowDown", Qt::Key_Down, Qt::NoModifier, QString(), QString()},
                    TKeyCase{"AltRight", Qt::Key_Right, Qt::AltModifier, QString(), QString()},
                    TKeyCase{"ControlA", Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"), QString()}),
    [](const testing::TestParamInfo<TKeyCase>& AInfo) { return std::string(AInfo.param.Name); });

// Ctrl+F selects the whole text, so the next typing replaces "meier" instead of adding to it.
TEST_F(ListFilter, CtrlFLeadsIntoTheFieldWithItsTextSelectedAndDownLeadsBack)
{
    Type(QStringLiteral("meier"));
    ASSERT_TRUE(Activate());
    FFrame.ListView()->setFocus();
    QTest::keyClick(FFrame.ListView(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), Edit());
    EXPECT_EQ(Edit()->selectedText(), QStringLiteral("meier"));
    QTest::keyClick(Edit(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), FFrame.ListView());
}

// The action's Escape shortcut stands in for a window-level Escape handler and counts how often it
// fires. The first Escape empties the field and is used up there; the second, on an empty field,
// reaches the action.
TEST_F(ListFilter, EscapeEmptiesTheFieldAndOnlyAnEmptyFieldPassesItOn)
{
    ASSERT_TRUE(Activate());
    int passedOn = 0;
    auto* close = new QAction(&FFrame);
    close->setShortcut(Qt::Key_Escape);
    FFrame.addAction(close);
    QObject::connect(close, &QAction::triggered, &FFrame, [&] { ++passedOn; });
    Type(QStringLiteral("meier"));
    Edit()->setFocus();
    QTest::keyClick(Edit(), Qt::Key_Escape);
    EXPECT_TRUE(Edit()->text().isEmpty());
    EXPECT_EQ(passedOn, 0);
    QTest::keyClick(Edit(), Qt::Key_Escape);
    EXPECT_EQ(passedOn, 1);
}

// Sorting by name ascending puts "Rechnung…" (11) before "Urlaubsantrag…" (13), and descending
// reverses them. The counter is unaffected by sorting.
TEST_F(ListFilter, SortingOrdersTheRowsLeft)
{
    Type(QStringLiteral("meier"));
    auto* sort = FFrame.SortOrderBox();
    sort->setCurrentIndex(sort->findData(QStringLiteral("Workflowname")));
    EXPECT_EQ(ShownIds(), (QList<int32_t>{11, 13}));
    FFrame.OrderByDescBox()->setChecked(true);
    EXPECT_EQ(ShownIds(), (QList<int32_t>{13, 11}));
    EXPECT_EQ(Counter()->text(), QStringLiteral("2 von 5"));
    // All rows again, in the order chosen.
    Edit()->clear();
    // All five rows in descending name order: Vertragsprüfung, Urlaubsantrag, Rechnung,
    // Bestellung, Angebot.
    EXPECT_EQ(ShownIds(), (QList<int32_t>{12, 13, 11, 15, 14}));
}

TEST_F(ListFilter, EnterOpensTheRowChosenAmongTheRowsLeftWithThemToStepThrough)
{
    // "muller" leaves rows 12 and 15. Down leads from the field to the list on row 12, the second
    // Down moves to 15, and Return opens it with only the two rows left to step through.
    Type(QStringLiteral("muller"));
    ASSERT_TRUE(Activate());
    QTest::keyClick(Edit(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), FFrame.ListView());
    QTest::keyClick(FFrame.ListView(), Qt::Key_Down);
    QTest::keyClick(FFrame.ListView(), Qt::Key_Return);
    ASSERT_EQ(Openers().Openings.size(), 1);
    EXPECT_EQ(Openers().Openings.front().BoldId, 15);
    EXPECT_EQ(Openers().Openings.front().BoldIdList, (QList<int32_t>{12, 15}));
}

TEST_F(ListFilter, ANewAnswerIsNarrowedByTheWordsTyped)
{
    // The typed word stays in force across Render. Of the new rows, 21 matches by name and 23 by
    // sender, while 22 has no "Meier" and drops out.
    Type(QStringLiteral("meier"));
    FFrame.Render(
        MakeStream(InboxColumns(), {{21, QStringLiteral("Meier"), {}, {}, {}, {}, At(2026, 12, 1), {}},
                                    {22, QStringLiteral("Schulz"), {}, {}, {}, {}, At(2026, 12, 1), {}},
                                    {23, QStringLiteral("Schulz"), QStringLiteral("Meier"), {}, {}, {}, {}, {}}}),
        {});
    // Narrowed within Render, before the list is painted.
    EXPECT_EQ(ShownIds(), (QList<int32_t>{21, 23}));
    EXPECT_EQ(Counter()->text(), QStringLiteral("2 von 3"));

    // An empty answer yields no rows, but the text in the field is kept for the next answer.
    FFrame.Render(QByteArray(), {});
    EXPECT_EQ(Counter()->text(), QStringLiteral("0 von 0"));
    // An empty list has no hit to miss.
    EXPECT_FALSE(NoHit()->isVisible());
    EXPECT_EQ(Edit()->text(), QStringLiteral("meier"));
}

// cFoldSlice sets the row count, so the case stays valid whatever the slice size is; eight full
// slices plus seven rows cannot be finished within the five key presses of "meier".
TEST_F(ListFilter, ALongListIsWorkedThroughBetweenEventsWithoutHoldingUpTheTyping)
{
    // More rows than the key presses of the word fold between them.
    const int rows = 8 * TListFilter::cFoldSlice + 7;
    QList<QList<QVariant>> values;
    int meiers = 0;
    QList<int32_t> meiers97;
    for (int i = 0; i < rows; ++i) {
        // Every 97th row is a Meier, starting at row 0.
        const bool meier = i % 97 == 0;
        meiers += meier ? 1 : 0;
        // Ids whose digits contain "97", e.g. 97 and 970; row 194 is a Meier but does not qualify.
        // The ASSERT_GT below makes sure the row count yields at least three of them.
        if (meier && QString::number(i).contains(QStringLiteral("97")))
            meiers97.append(i);
        // The number is part of the name, so the second word " 97" can match it. No other text
        // holds those digits: the date shows as 01.01.2026.
        values.append({i,
                       meier ? QStringLiteral("Meier %1").arg(i) : QStringLiteral("Eintrag %1").arg(i),
                       QStringLiteral("Absender"),
                       {},
                       {},
                       {},
                       At(2026, 1, 1),
                       {}});
    }
    const QByteArray answer = MakeStream(InboxColumns(), values);
    FFrame.Render(answer, {});

    // keyClicks returns once the events are delivered, which is before the filter has looked at
    // every row, so the table still holds all of them.
    QTest::keyClicks(Edit(), QStringLiteral("meier"));
    // The key presses came back before all rows were looked at.
    EXPECT_TRUE(FFrame.FilterField()->Filter().Pending());
    EXPECT_EQ(FFrame.MemTable()->RecordCount(), rows);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FFrame.FilterField()->Filter().Pending(); }));
    EXPECT_EQ(FFrame.MemTable()->RecordCount(), meiers);
    EXPECT_EQ(Counter()->text(), QStringLiteral("%1 von %2").arg(meiers).arg(rows));

    // A word typed further is decided among the rows left, within the key press.
    QTest::keyClicks(Edit(), QStringLiteral(" 97"));
    EXPECT_FALSE(FFrame.FilterField()->Filter().Pending());
    ASSERT_GT(meiers97.size(), 2);
    EXPECT_EQ(ShownIds(), meiers97);

    // Between events after an answer its texts are folded ahead; then the words are decided at once.
    Edit()->clear();
    // The same answer is rendered again with an empty field, so the filter can fold its texts
    // between events before anything is typed.
    FFrame.Render(answer, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return FFrame.FilterField()->Filter().Folded(); }));
    QTest::keyClicks(Edit(), QStringLiteral("meier"));
    EXPECT_FALSE(FFrame.FilterField()->Filter().Pending());
    EXPECT_EQ(FFrame.MemTable()->RecordCount(), meiers);
}
} // namespace
