// The control mover's algorithm with synthetic keyboard rectangles on a real form, and the popup menu.
#include "TestSupport.h"

#include "widgets/uControlMover.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>

namespace {
// Upper bound for each polling wait; qWaitFor returns as soon as its condition holds, so the bound
// only lengthens a failing run.
constexpr int cWaitMs = 5000;
// With the keyboard height below, the keyboard's top edge sits at 600 - 250 = 350 in form
// coordinates, the line every expectation here is measured against.
constexpr int cFormHeight = 600;
constexpr int cKeyboardHeight = 250;

/// A form with a tab control; its tab holds a panel with two edits at the bottom and a memo at the top.
class ControlMover : public testing::Test
{
protected:
    // Builds a fixed layout: a 300-pixel memo at the top, a stretch, and a 120-pixel panel at the
    // bottom of the tab page, so the panel's edits lie below y 350 and under the keyboard. The
    // form is shown and exposed before the mover is made, so the layout has placed every widget
    // and mapToGlobal returns real screen positions.
    void SetUp() override
    {
        FForm.setObjectName(QStringLiteral("frmTest"));
        FForm.resize(400, cFormHeight);
        auto* formBox = new QVBoxLayout(&FForm);
        // Zero margins keep the tab widget flush with the form, so form y values match the
        // keyboard line without an extra offset.
        formBox->setContentsMargins(0, 0, 0, 0);
        FTabs = new QTabWidget(&FForm);
        formBox->addWidget(FTabs);
        FTab = new QWidget();
        FTab->setObjectName(QStringLiteral("tabItem"));
        FTabs->addTab(FTab, QStringLiteral("Seite"));
        auto* tabBox = new QVBoxLayout(FTab);
        tabBox->setContentsMargins(0, 0, 0, 0);
        FMemo = new QPlainTextEdit(FTab);
        FMemo->setObjectName(QStringLiteral("memoTop"));
        FMemo->setFixedHeight(300);
        tabBox->addWidget(FMemo);
        tabBox->addStretch(1);
        FPanel = new QFrame(FTab);
        FPanel->setObjectName(QStringLiteral("panelBottom"));
        FPanel->setFixedHeight(120);
        auto* panelBox = new QVBoxLayout(FPanel);
        FEditA = new QLineEdit(FPanel);
        FEditA->setObjectName(QStringLiteral("editA"));
        FEditB = new QLineEdit(FPanel);
        FEditB->setObjectName(QStringLiteral("editB"));
        panelBox->addWidget(FEditA);
        panelBox->addWidget(FEditB);
        tabBox->addWidget(FPanel);
        FForm.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FForm));
        FMover = new TControlMover(&FForm);
    }

    /// A keyboard over the bottom of the form, in screen coordinates.
    QRect Keyboard() const
    {
        // The keyboard is given in screen coordinates. The form point (0, 350) is mapped to the
        // screen, and the rectangle spans the form's width and the keyboard's 250 pixels.
        const QPoint topLeft = FForm.mapToGlobal(QPoint(0, cFormHeight - cKeyboardHeight));
        return {topLeft, QSize(FForm.width(), cKeyboardHeight)};
    }

    // Form y of the widget's top edge plus its height. For example, an edit placed at 540 with
    // height 24 gives 564.
    int BottomOf(QWidget* AWidget) const { return AWidget->mapTo(&FForm, QPoint(0, 0)).y() + AWidget->height(); }

    // Held by value, so it is destroyed with the fixture, and Qt's parent ownership takes every
    // child widget created in SetUp with it.
    QWidget FForm;
    QTabWidget* FTabs = nullptr;
    QWidget* FTab = nullptr;
    QPlainTextEdit* FMemo = nullptr;
    QFrame* FPanel = nullptr;
    QLineEdit* FEditA = nullptr;
    QLineEdit* FEditB = nullptr;
    TControlMover* FMover = nullptr;
};

TEST_F(ControlMover, ThePanelAroundTheFocusedEditMovesUpWithRoomForTheNextControl)
{
    FMover->SetShowNextControl(true);
    FEditB->setFocus();
    const int panelY = FPanel->y();
    // The test's own formula: the edit's bottom, a 2-pixel gap and room for two more edits of the
    // same height, minus the keyboard line. With bottom 564 and height 24 this gives 564 + 2 + 48
    // - 350 = 264 pixels of lift.
    const int expected = BottomOf(FEditB) + 2 + 2 * FEditB->height() - (cFormHeight - cKeyboardHeight);
    // A positive value proves that the edit really reaches into the keyboard area, so a move is
    // due at all.
    ASSERT_GT(expected, 0);
    FMover->FormVirtualKeyboardShown(true, Keyboard());
    // The focused edit's panel, not the edit itself, is the control that is expected to move.
    EXPECT_EQ(FMover->SavedControl(), FPanel);
    // The move is polled rather than read once, and the actual y is printed on failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FPanel->y() == panelY - expected; }, cWaitMs)) << FPanel->y();
}

TEST_F(ControlMover, AControlWellAboveTheKeyboardStays)
{
    // A 40-pixel panel together with the 300-pixel memo leaves the new top edit far above y 350.
    FPanel->setFixedHeight(40);
    auto* top = new QLineEdit(FTab);
    top->setObjectName(QStringLiteral("editTop"));
    static_cast<QBoxLayout*>(FTab->layout())->insertWidget(0, top);
    // Lets the layout place the inserted edit before its position is read.
    QCoreApplication::processEvents();
    top->setFocus();
    // This rectangle is in form coordinates, unlike Keyboard(); an offset of 0 means nothing needs
    // to move.
    EXPECT_EQ(FMover->GetFocusedControlOffset(QRectF(0, cFormHeight - cKeyboardHeight, 400, cKeyboardHeight)), 0);
    const QPoint before = top->pos();
    FMover->FormVirtualKeyboardShown(true, Keyboard());
    // There is no condition to poll for, so a fixed pause gives any move time to begin.
    QTest::qWait(150);
    EXPECT_EQ(top->pos(), before);
}

TEST_F(ControlMover, AMemoNearTheTopIsShrunkToEndAtTheKeyboard)
{
    // The fixed 420 is applied first so that the memo runs past y 350. The limits are then lifted,
    // because a fixed height would stop the mover from shrinking it.
    FMemo->setFixedHeight(420);
    QCoreApplication::processEvents();
    FMemo->setMinimumHeight(0);
    FMemo->setMaximumHeight(QWIDGETSIZE_MAX);
    FMemo->setFocus();
    FMover->FormVirtualKeyboardShown(true, Keyboard());
    EXPECT_EQ(FMover->SavedControl(), FMemo);
    // The memo must end exactly on the keyboard line, neither above nor below it.
    EXPECT_EQ(BottomOf(FMemo), cFormHeight - cKeyboardHeight);
}

struct TCaretCase
{
    // Used as the name of each test instance.
    const char* Name;
    /// The line of the caret, counted from the end of the text.
    int LinesFromTheEnd;
};

class ControlMoverCaret : public ControlMover, public testing::WithParamInterface<TCaretCase>
{
};

TEST_P(ControlMoverCaret, StaysInSightWhenTheMemoIsShrunk)
{
    // 200 lines give far more text than the memo shows, so the view has to scroll.
    constexpr int cLines = 200;
    QStringList lines;
    for (int i = 1; i <= cLines; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    FMemo->setPlainText(lines.join(u'\n'));
    FMemo->setFixedHeight(420);
    QCoreApplication::processEvents();
    FMemo->setMinimumHeight(0);
    FMemo->setMaximumHeight(QWIDGETSIZE_MAX);
    FMemo->setFocus();
    QTextCursor cursor = FMemo->textCursor();
    cursor.movePosition(QTextCursor::End);
    // Moves the caret up N lines from the last one; with 0 it stays on the last line.
    cursor.movePosition(QTextCursor::Up, QTextCursor::MoveAnchor, GetParam().LinesFromTheEnd);
    FMemo->setTextCursor(cursor);
    FMemo->ensureCursorVisible();
    // Low in the memo: below the part that stays above the keyboard.
    ASSERT_TRUE(FMemo->viewport()->rect().contains(FMemo->cursorRect()));
    // Precondition: the caret is visible now but lies below y 350, so only scrolling after the
    // shrink can keep it in sight.
    ASSERT_GT(FMemo->cursorRect().bottom() + FMemo->mapTo(&FForm, QPoint(0, 0)).y(), cFormHeight - cKeyboardHeight);

    FMover->FormVirtualKeyboardShown(true, Keyboard());

    ASSERT_EQ(FMover->SavedControl(), FMemo);
    ASSERT_EQ(BottomOf(FMemo), cFormHeight - cKeyboardHeight);
    const QRect caret = FMemo->cursorRect();
    // After the shrink the caret must still fit inside the now smaller viewport.
    EXPECT_TRUE(FMemo->viewport()->rect().contains(caret))
        << "caret " << caret.top() << ".." << caret.bottom() << ", viewport " << FMemo->viewport()->height();
}

// The name generator turns each case's Name into the test suffix, for example "/AtTheEnd".
INSTANTIATE_TEST_SUITE_P(Carets, ControlMoverCaret,
                         testing::Values(TCaretCase{"AtTheEnd", 0}, TCaretCase{"AboveMuchMoreText", 100}),
                         [](const testing::TestParamInfo<TCaretCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ControlMover, HidingTheKeyboardPutsThePanelBackIntoItsLayout)
{
    FMover->SetShowNextControl(true);
    FEditB->setFocus();
    const int panelY = FPanel->y();
    // The panel's slot is recorded so the test can check that it returns to the same place in the
    // layout.
    const int index = FTab->layout()->indexOf(FPanel);
    FMover->FormVirtualKeyboardShown(true, Keyboard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return FPanel->y() < panelY; }, cWaitMs));
    // A negative index shows that the panel was taken out of its layout while lifted, so the
    // layout could not pull it back.
    EXPECT_LT(FTab->layout()->indexOf(FPanel), 0) << "moved freely, out of its layout";
    FMover->FormVirtualKeyboardHidden(false, QRect());
    // Hiding clears the saved state.
    EXPECT_EQ(FMover->SavedControl(), nullptr);
    EXPECT_EQ(FTab->layout()->indexOf(FPanel), index);
    EXPECT_TRUE(QTest::qWaitFor([&] { return FPanel->y() == panelY; }, cWaitMs)) << FPanel->y();
}

TEST_F(ControlMover, AnotherFieldOfTheMovedPanelKeepsTheSavedState)
{
    FMover->SetShowNextControl(true);
    FEditB->setFocus();
    const int index = FTab->layout()->indexOf(FPanel);
    FMover->FormVirtualKeyboardShown(true, Keyboard());
    ASSERT_EQ(FMover->SavedControl(), FPanel);
    // The panel's y as it was before the first move.
    const int savedY = FMover->SaveProps().PositionY;
    FEditA->setFocus();
    // A second show for another edit of the same lifted panel must not save the already moved
    // position. Otherwise hiding would restore the panel to its lifted y.
    FMover->FormVirtualKeyboardShown(true, Keyboard());
    EXPECT_EQ(FMover->SavedControl(), FPanel);
    EXPECT_EQ(FMover->SaveProps().AlignIndex, index);
    EXPECT_EQ(FMover->SaveProps().PositionY, savedY);
}

TEST_F(ControlMover, AHiddenKeyboardThatWasNeverShownChangesNothing)
{
    FEditB->setFocus();
    const QRect before = FPanel->geometry();
    // A hide that has no earlier show in front of it must leave geometry and state untouched.
    FMover->FormVirtualKeyboardHidden(false, QRect());
    EXPECT_EQ(FPanel->geometry(), before);
    EXPECT_EQ(FMover->SavedControl(), nullptr);
}

TEST_F(ControlMover, APresetControlIsMovedInsteadOfThePanel)
{
    // The added mover is given the tab page as its control. The fixture's mover is detached from
    // the form, so this test sees only the added one.
    auto* mover = AddControlMover(&FForm, FTab);
    FMover->SetForm(nullptr);
    FEditB->setFocus();
    EXPECT_TRUE(mover->ShowNextControl());
    mover->FormVirtualKeyboardShown(true, Keyboard());
    // The preset tab page is expected in place of the panel that holds the edit.
    EXPECT_EQ(mover->SavedControl(), FTab);
}

TEST(ControlMoverDesktop, WithoutAVirtualKeyboardNothingMoves)
{
    QWidget form;
    auto* box = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    box->addWidget(edit);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // On the desktop no keyboard event reaches the mover, so focus and typing alone must leave
    // both the state and the geometry unchanged.
    TControlMover* mover = AddControlMover(&form, edit);
    edit->setFocus();
    const QRect before = edit->geometry();
    // Focus changes and typing raise no keyboard on the desktop.
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QCoreApplication::processEvents();
    EXPECT_EQ(mover->SavedControl(), nullptr);
    EXPECT_EQ(edit->geometry(), before);
}
} // namespace
