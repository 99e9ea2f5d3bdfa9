// The popup menu: items from actions, grey disabled items that run nothing, header clicks.
#include "TestSupport.h"

#include "widgets/uHamburgerMenu.h"

#include <QAction>
#include <QListWidget>
#include <QTest>

namespace {
class HamburgerMenu : public testing::Test
{
protected:
    void SetUp() override
    {
        // The owner is shown and exposed before the menu is built, so that clicks reach a mapped
        // window and the anchor's global position is known.
        FOwner.resize(400, 300);
        FOwner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FOwner));
        FMenu = new THamburgerMenu(&FOwner);
        FOpen.setObjectName(QStringLiteral("actOpen"));
        FOpen.setText(QStringLiteral("Öffnen"));
        FPrint.setObjectName(QStringLiteral("actPrint"));
        FPrint.setText(QStringLiteral("Drucken"));
        // FRan records, in order, which of the two actions was triggered; the tests compare it
        // with the names they expect.
        QObject::connect(&FOpen, &QAction::triggered, [this] { FRan << QStringLiteral("open"); });
        QObject::connect(&FPrint, &QAction::triggered, [this] { FRan << QStringLiteral("print"); });
        // The header goes in first, so the list rows are 0 header, 1 FOpen and 2 FPrint; ClickItem
        // and every case below count on this order.
        FMenu->AddHeader(QStringLiteral("Dokument"));
        FMenu->AddItem(&FOpen);
        FMenu->AddItem(&FPrint);
    }

    // Clicks the centre of the row's rectangle on the list's viewport, which is the widget that
    // takes the list's mouse input.
    void ClickItem(int ARow)
    {
        QListWidget* list = FMenu->ListView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(ARow)).center());
    }

    QWidget FOwner;
    THamburgerMenu* FMenu = nullptr;
    QAction FOpen;
    QAction FPrint;
    QStringList FRan;
};

// Label names the test, Row is the row clicked, PrintEnabled is set on FPrint before the menu
// opens, and Ran holds the action names expected to run.
struct TMenuCase
{
    const char* Label;
    int Row;
    bool PrintEnabled;
    QStringList Ran;
};

class HamburgerMenuClicks : public HamburgerMenu, public testing::WithParamInterface<TMenuCase>
{
};

// Every click, whether on the header, an enabled item or a disabled one, closes the menu; only an
// enabled item adds its action's name to FRan.
TEST_P(HamburgerMenuClicks, ClosesAndRunsOnlyEnabledActions)
{
    const TMenuCase& c = GetParam();
    FPrint.setEnabled(c.PrintEnabled);
    FMenu->ShowMenu();
    ASSERT_TRUE(FMenu->IsOpen());
    ClickItem(c.Row);
    EXPECT_FALSE(FMenu->IsOpen());
    EXPECT_EQ(FRan, c.Ran);
}

INSTANTIATE_TEST_SUITE_P(Items, HamburgerMenuClicks,
                         testing::Values(TMenuCase{"Header", 0, true, {}},
                                         TMenuCase{"Enabled", 1, true, {QStringLiteral("open")}},
                                         TMenuCase{"EnabledPrint", 2, true, {QStringLiteral("print")}},
                                         TMenuCase{"Disabled", 2, false, {}}),
                         [](const testing::TestParamInfo<TMenuCase>& AInfo) { return std::string(AInfo.param.Label); });

TEST_F(HamburgerMenu, EachShowTakesTextsAndEnabledLooksFromTheActions)
{
    FMenu->ShowMenu();
    QListWidget* list = FMenu->ListView();
    EXPECT_EQ(list->item(2)->foreground().color().rgba(), THamburgerMenu::cEnabledColor);
    FMenu->close();
    FPrint.setEnabled(false);
    FPrint.setText(QStringLiteral("Drucken (kein Drucker eingerichtet)"));
    // The width is read while the menu still holds the shorter text, so the check below sees the
    // longer text widen the menu.
    const int width = FMenu->width();
    FMenu->ShowMenu();
    EXPECT_EQ(list->item(2)->foreground().color().rgba(), THamburgerMenu::cDisabledColor);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Drucken (kein Drucker eingerichtet)"));
    EXPECT_GT(FMenu->width(), width) << "the menu grows with its longest text";
    EXPECT_EQ(list->item(1)->foreground().color().rgba(), THamburgerMenu::cEnabledColor);
}

// A current row is set before each show: without poShowSelection the menu opens with nothing
// selected, and with it row 1 stays selected; the menu's top edge sits at the anchor's bottom edge
// in global coordinates.
TEST_F(HamburgerMenu, OpensBelowItsAnchorWithoutASelection)
{
    FMenu->ListView()->setCurrentRow(1);
    FMenu->ShowMenu(&FOwner);
    EXPECT_TRUE(FMenu->ListView()->selectedItems().isEmpty());
    EXPECT_EQ(FMenu->geometry().top(), FOwner.mapToGlobal(QPoint(0, FOwner.height())).y());
    FMenu->close();
    FMenu->SetOptions(TPopupMenuOption::poShowSelection);
    FMenu->ListView()->setCurrentRow(1);
    FMenu->ShowMenu(&FOwner);
    ASSERT_EQ(FMenu->ListView()->selectedItems().size(), 1);
    EXPECT_EQ(FMenu->ListView()->row(FMenu->ListView()->selectedItems().first()), 1);
}
} // namespace
