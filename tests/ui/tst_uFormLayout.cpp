/*
 * Checks the form-layout helpers against real Qt widgets. They cover the height and text width of
 * list views, creating and centring a toolbar title label, the width-dependent formatting of
 * list-box rows and their controls, moving a form's children into another widget, tab fonts and
 * the screen size. Each test builds its own widgets, calls one helper and reads back sizes,
 * margins, alignments or parents.
 */
#include "TestSupport.h"

#include "core/uExceptions.h"
#include "ui/lists/eListItemView.h"
#include "widgets/uFormLayout.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>

namespace {
/// A list view with items of fixed heights and the list's own item, header and footer heights.
class TSizedList : public QListView
{
public:
    // Sets the ItemHeight, HeaderHeight and FooterHeight properties that GetListViewHeight counts,
    // and gives each item its own size hint and purpose role.
    explicit TSizedList(const QList<std::pair<int, TListItemPurpose>>& AItems, int AItemHeight = 44)
    {
        setProperty("ItemHeight", AItemHeight);
        setProperty("HeaderHeight", 30);
        setProperty("FooterHeight", 24);
        for (const auto& [height, purpose] : AItems) {
            auto* item = new QStandardItem(QStringLiteral("Eintrag"));
            item->setSizeHint(QSize(100, height));
            item->setData(static_cast<int>(purpose), cListItemPurposeRole);
            FModel.appendRow(item);
        }
        setModel(&FModel);
    }

private:
    // Held as a member so that the model lives as long as the view that shows it.
    QStandardItemModel FModel;
};

struct THeightCase
{
    const char* Label;
    QList<std::pair<int, TListItemPurpose>> Items;
    int Minimum;
    int Maximum;
    int Expected;
};

class ListViewHeight : public testing::TestWithParam<THeightCase>
{
};

TEST_P(ListViewHeight, SumsItemsWithinTheBounds)
{
    const THeightCase& c = GetParam();
    TSizedList list(c.Items);
    EXPECT_EQ(GetListViewHeight(&list, c.Minimum, c.Maximum), c.Expected);
}

// A plain item, neither header nor footer.
constexpr auto cItem = TListItemPurpose::None;
// Each plain item counts the larger of its own height and ItemHeight 44; header and footer count
// 30 and 24 whatever their hints. So 30+30 gives 44+44=88, 60+30 gives 60+44=104, and 60+60=120 is
// capped at 100. A bound of zero imposes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListViewHeight,
    testing::Values(THeightCase{"EmptyTakesTheMinimum", {}, 20, 0, 20},
                    THeightCase{"SmallItemsCountTheListItemHeight", {{30, cItem}, {30, cItem}}, 0, 0, 88},
                    THeightCase{"TallItemsCountTheirOwn", {{60, cItem}, {30, cItem}}, 0, 0, 104},
                    THeightCase{"HeaderAndFooterCountTheListsHeights",
                                {{99, TListItemPurpose::Header}, {30, cItem}, {99, TListItemPurpose::Footer}},
                                0,
                                0,
                                30 + 44 + 24},
                    THeightCase{"MaximumCaps", {{60, cItem}, {60, cItem}}, 0, 100, 100},
                    THeightCase{"ZeroBoundsAreNoBounds", {{60, cItem}}, 0, 0, 60}),
    [](const testing::TestParamInfo<THeightCase>& AInfo) { return std::string(AInfo.param.Label); });

// The result is the pixel advance of the widest item text in the list's font, raised to the
// minimum if that is wider.
TEST(ListViewTextWidth, WidestItemTextAtLeastTheMinimum)
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("kurz")));
    model.appendRow(new QStandardItem(QStringLiteral("ein deutlich längerer Eintrag")));
    QListView list;
    list.setModel(&model);
    const int widest = list.fontMetrics().horizontalAdvance(QStringLiteral("ein deutlich längerer Eintrag"));
    EXPECT_EQ(GetListViewTextWidth(&list, 10), widest);
    EXPECT_EQ(GetListViewTextWidth(&list, widest + 50), widest + 50);
}

// A second call must find the existing label named lblTitle and change its text, not add a second
// label.
TEST(ToolbarTitle, SecondCallReusesTheLabelAndTheToolbarIs36High)
{
    QWidget toolbar;
    auto* layout = new QHBoxLayout(&toolbar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QPushButton(QStringLiteral("Zurück")));
    toolbar.resize(600, 40);
    SetToolbarTitle(&toolbar, QStringLiteral("Erster"));
    SetToolbarTitle(&toolbar, QStringLiteral("Zweiter"));
    const QList<QLabel*> labels = toolbar.findChildren<QLabel*>(QStringLiteral("lblTitle"));
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Zweiter"));
    EXPECT_EQ(toolbar.height(), 36);
    // The label ignores mouse events, so clicks on its area reach the toolbar below it.
    EXPECT_TRUE(labels[0]->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(labels[0]->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF808080));
}

// The label sits beside the button, so only uneven margins can put its text in the toolbar's
// middle.
TEST(ToolbarTitle, CentredOnTheWholeToolbarDespiteAButtonOnOneSide)
{
    QWidget toolbar;
    auto* layout = new QHBoxLayout(&toolbar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* button = new QPushButton(QStringLiteral("Zurück"));
    button->setFixedWidth(100);
    layout->addWidget(button);
    toolbar.resize(600, 40);
    SetToolbarTitle(&toolbar, QStringLiteral("Titel"));
    const auto* label = toolbar.findChild<QLabel*>(QStringLiteral("lblTitle"));
    ASSERT_NE(label, nullptr);
    // The label spans 100..600; the free room is on the left, so its right margin grows by that room.
    EXPECT_EQ(label->x(), 100);
    EXPECT_EQ(label->width(), 500);
    const QMargins margins = label->contentsMargins();
    // Each side starts with 20, and the right side gets the button's 100 more; the content is then
    // 500-20-120=360 wide and centred at 100+20+180=300, half of 600.
    EXPECT_EQ(margins.left(), 20);
    EXPECT_EQ(margins.right(), 120);
    EXPECT_EQ(label->x() + margins.left() + (label->width() - margins.left() - margins.right()) / 2, 300);
}

// CenterToolbarTitle needs the label that SetToolbarTitle creates; called first on a bare widget,
// it fails with EAssertionFailed.
TEST(ToolbarTitle, CentringWithoutTheLabelIsAnAssertion)
{
    QWidget toolbar;
    EXPECT_THROW_MSG(CenterToolbarTitle(&toolbar), EAssertionFailed, "Label nicht gefunden");
}

struct TListBoxCase
{
    const char* Label;
    int Width;
    bool Memo;
    int Expected;
};

class ListBoxFormat : public testing::TestWithParam<TListBoxCase>
{
};

// Widths below 640 count as narrow, and 640 itself as wide. A narrow row is 100 high with a button
// and 175 with a memo; a wide row is 50 and 125, so a memo adds 75 either way. Headers are always
// 40 and footers 20.
TEST_P(ListBoxFormat, ItemHeightsFollowTheWidth)
{
    const TListBoxCase& c = GetParam();
    QListWidget box;
    box.resize(c.Width, 400);
    auto* header = new QListWidgetItem(QStringLiteral("Kopf"), &box);
    header->setData(cListItemPurposeRole, static_cast<int>(TListItemPurpose::Header));
    auto* item = new QListWidgetItem(QStringLiteral("Server"), &box);
    auto* footer = new QListWidgetItem(QString(), &box);
    footer->setData(cListItemPurposeRole, static_cast<int>(TListItemPurpose::Footer));
    // The row's item widget, whose layout FormatListBox walks to reach the control.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    QWidget* child = c.Memo ? static_cast<QWidget*>(new QPlainTextEdit) : new QPushButton(QStringLiteral("…"));
    layout->addWidget(child, 0, Qt::AlignRight);
    box.setItemWidget(item, holder);

    FormatListBox(&box);
    EXPECT_EQ(header->sizeHint().height(), 40);
    EXPECT_EQ(footer->sizeHint().height(), 20);
    EXPECT_EQ(item->sizeHint().height(), c.Expected);
    const bool narrow = c.Width < 640;
    // In narrow rows the control moves to the left with a top margin of 32, presumably below the
    // text; wide rows keep it right with a margin of 7.
    EXPECT_EQ(layout->itemAt(0)->alignment(), narrow ? Qt::AlignLeft : Qt::AlignRight);
    EXPECT_EQ(child->contentsMargins().top(), narrow ? 32 : 7);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ListBoxFormat,
    testing::Values(TListBoxCase{"Narrow639", 639, false, 100}, TListBoxCase{"Wide640", 640, false, 50},
                    TListBoxCase{"NarrowMemo", 639, true, 175}, TListBoxCase{"WideMemo", 640, true, 125}),
    [](const testing::TestParamInfo<TListBoxCase>& AInfo) { return std::string(AInfo.param.Label); });

// The control in the inner layout is reached, and so is a child of the row widget that is in no
// layout; both get the narrow top margin of 32.
TEST(FormLayout, FormatListBoxReachesControlsInNestedLayouts)
{
    QListWidget box;
    box.resize(639, 400);
    auto* item = new QListWidgetItem(QStringLiteral("Server"), &box);
    auto* holder = new QWidget;
    auto* outer = new QHBoxLayout(holder);
    auto* inner = new QVBoxLayout;
    outer->addLayout(inner);
    auto* nested = new QPushButton(QStringLiteral("…"));
    inner->addWidget(nested, 0, Qt::AlignRight);
    auto* loose = new QLabel(QStringLiteral("ohne Layout"), holder);
    box.setItemWidget(item, holder);

    FormatListBox(&box);
    EXPECT_EQ(item->sizeHint().height(), 100);
    EXPECT_EQ(inner->itemAt(0)->alignment(), Qt::AlignLeft);
    EXPECT_EQ(nested->contentsMargins().top(), 32);
    EXPECT_EQ(loose->contentsMargins().top(), 32);
}

TEST(FormLayout, ToolButtonWidthIsAlways40)
{
    // The width is 40 whatever the argument.
    EXPECT_EQ(ToolButtonWidth(0), 40);
    EXPECT_EQ(ToolButtonWidth(120), 40);
}

// Children are moved into the target's layout in their old order, each keeps its hidden state, and
// the form is left with no child widgets.
TEST(FormLayout, EmbedFormMovesEveryChildIntoTheTarget)
{
    QWidget target;
    QWidget form;
    auto* layout = new QHBoxLayout(&form);
    auto* first = new QLabel(QStringLiteral("eins"));
    auto* second = new QLabel(QStringLiteral("zwei"));
    layout->addWidget(first);
    layout->addWidget(second);
    second->hide();
    EmbedForm(&target, &form);
    EXPECT_EQ(first->parentWidget(), &target);
    EXPECT_EQ(second->parentWidget(), &target);
    EXPECT_TRUE(form.findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(target.layout()->indexOf(first), 0);
    EXPECT_EQ(target.layout()->indexOf(second), 1);
    EXPECT_TRUE(second->isHidden());
    EXPECT_FALSE(first->isHidden());
}

// Besides the tab bar font of 12 pixels, each page is set to fill its own background.
TEST(FormLayout, TabControlFontSize12)
{
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("Allgemein"));
    FormatTabControl(&tabs);
    EXPECT_EQ(tabs.tabBar()->font().pixelSize(), 12);
    EXPECT_TRUE(tabs.widget(0)->autoFillBackground());
}

TEST(FormLayout, ScreenSizeIsThePrimaryScreens)
{
    EXPECT_EQ(GetScreenSize(), QGuiApplication::primaryScreen()->size());
}
} // namespace
