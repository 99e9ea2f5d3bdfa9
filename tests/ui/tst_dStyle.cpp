// The two styles, their switch, the looks chosen by styleLookup, and the screenshot files.
#include "TestSupport.h"

#include "widgets/dStyle.h"
#include "widgets/uScreenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Renders the widget off screen and reads its middle pixel; for a 120 × 40 button that is (60,
// 20).
QColor CentrePixel(QWidget& AWidget)
{
    const QImage image = AWidget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// SetUp keeps the desktop palette. TearDown returns to the default style and removes the
// screenshot variable, so no test leaves application-wide state behind.
class Style : public testing::Test
{
protected:
    void SetUp() override { FDesktop = QApplication::palette(); }
    void TearDown() override
    {
        // A null form is accepted; only the application sheet and palette change.
        FStyle.SetStyle(nullptr, false);
        qunsetenv("QUENOR_SCREENSHOT_DIR");
    }

    TdmStyle FStyle;
    QPalette FDesktop;
};

TEST_F(Style, SwitchesTheApplicationSheetAndPaletteBothWays)
{
    // A fresh TdmStyle reports Default. SetStyle with true gives Sterling and also stores the name
    // in the form's styleName property.
    EXPECT_EQ(FStyle.StyleName(), QStringLiteral("Default"));
    QWidget form;
    FStyle.SetStyle(&form, true);
    EXPECT_EQ(qApp->styleSheet(), TdmStyle::StyleSheet(true));
    EXPECT_EQ(FStyle.StyleName(), QStringLiteral("Sterling"));
    EXPECT_EQ(form.property("styleName").toString(), QStringLiteral("Sterling"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xF3, 0xF5, 0xF8));
    FStyle.SetStyle(&form, false);
    EXPECT_EQ(qApp->styleSheet(), TdmStyle::StyleSheet(false));
    EXPECT_EQ(form.property("styleName").toString(), QStringLiteral("Default"));
    // Switching back restores the desktop palette captured in SetUp, not a fixed one.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), FDesktop.color(QPalette::Window));
    EXPECT_NE(TdmStyle::StyleSheet(true), TdmStyle::StyleSheet(false));
    EXPECT_FALSE(TdmStyle::StyleSheet(false).isEmpty());
}

// The full style replaces the dark text colour. Switching back brings back whatever palette was in
// force before, here the dark one.
TEST_F(Style, ADarkDesktopPaletteStaysInForceUnderTheMinimalStyle)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    QApplication::setPalette(dark);
    TdmStyle style;
    style.SetStyle(nullptr, true);
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(0x1C, 0x27, 0x33));
    style.SetStyle(nullptr, false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(0xEE, 0xEE, 0xEE));
    // Restores the desktop palette so later tests start from it.
    QApplication::setPalette(FDesktop);
}

// Lookup is the styleLookup value under test; Sterling is the colour expected at the button's
// centre under the full style.
struct TLookCase
{
    const char* Label;
    const char* Lookup;
    bool Checked;
    QColor Sterling;
};

class StyleLooks : public Style, public testing::WithParamInterface<TLookCase>
{
};

TEST_P(StyleLooks, TheFullStyleDrawsTheLookOfTheProperty)
{
    const TLookCase& c = GetParam();
    FStyle.SetStyle(nullptr, true);
    QToolButton button;
    button.setCheckable(true);
    button.setChecked(c.Checked);
    button.resize(120, 40);
    // The lookup is set after the checked state, and the round trip through StyleLookup must
    // return the same text.
    TdmStyle::SetStyleLookup(&button, QString::fromLatin1(c.Lookup));
    EXPECT_EQ(TdmStyle::StyleLookup(&button), QString::fromLatin1(c.Lookup));
    EXPECT_EQ(CentrePixel(button), c.Sterling);
}

// The same button draws differently by lookup and checked state: toolbuttonleft released and
// toolbuttonmiddle checked give different centre colours.
INSTANTIATE_TEST_SUITE_P(
    Looks, StyleLooks,
    testing::Values(TLookCase{"SegmentReleased", "toolbuttonleft", false, QColor(0x2A, 0x4A, 0x6B)},
                    TLookCase{"SegmentPressed", "toolbuttonmiddle", true, QColor(0xFF, 0xFF, 0xFF)},
                    TLookCase{"AddButton", "addtoolbutton", false, QColor(0xE4, 0xE9, 0xEF)}),
    [](const testing::TestParamInfo<TLookCase>& AInfo) { return AInfo.param.Label; });

// The controls whose focus marking is checked. ToolButton and SegmentButton are both QToolButtons
// that differ only in auto-raise and lookup.
enum class TControl
{
    ToolButton,
    SegmentButton,
    PushButton,
    CheckBox,
    Switch,
    List,
    LineEdit,
    ComboBox,
};

struct TFocusCase
{
    const char* Label;
    TControl Control;
    bool Sterling;
};

// Each control is parented to AParent, which owns and deletes it.
QWidget* MakeControl(TControl AControl, QWidget* AParent)
{
    switch (AControl) {
    case TControl::ToolButton:
    case TControl::SegmentButton: {
        auto* button = new QToolButton(AParent);
        button->setText(QStringLiteral("Suchen"));
        button->setAutoRaise(AControl == TControl::ToolButton);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // StrongFocus lets Tab reach the tool button.
        button->setFocusPolicy(Qt::StrongFocus);
        TdmStyle::SetStyleLookup(button, AControl == TControl::ToolButton ? QStringLiteral("detailstoolbutton")
                                                                          : QStringLiteral("toolbuttonleft"));
        return button;
    }
    case TControl::PushButton:
        return new QPushButton(QStringLiteral("Verbindung testen"), AParent);
    case TControl::CheckBox:
        return new QCheckBox(QStringLiteral("Absteigend"), AParent);
    case TControl::Switch: {
        auto* box = new QCheckBox(AParent);
        TdmStyle::SetStyleLookup(box, QStringLiteral("switchstyle"));
        return box;
    }
    case TControl::List: {
        auto* list = new QListWidget(AParent);
        list->addItems({QStringLiteral("Posteingang"), QStringLiteral("In Bearbeitung")});
        list->setCurrentRow(0);
        return list;
    }
    case TControl::LineEdit:
        return new QLineEdit(QStringLiteral("Rechnung"), AParent);
    case TControl::ComboBox: {
        auto* box = new QComboBox(AParent);
        box->addItems({QStringLiteral("Unsortiert"), QStringLiteral("Name")});
        return box;
    }
    }
    // Reached only by a value outside the enumerators, since every case returns.
    return nullptr;
}

class StyleFocus : public Style, public testing::WithParamInterface<TFocusCase>
{
};

// After a Tab the control with the keyboard focus looks different from how it looks without it, in both styles.
TEST_P(StyleFocus, TheControlWithTheKeyboardFocusIsMarked)
{
    const TFocusCase& c = GetParam();
    QWidget form;
    FStyle.SetStyle(&form, c.Sterling);
    auto* layout = new QVBoxLayout(&form);
    auto* before = new QLineEdit(&form);
    QWidget* control = MakeControl(c.Control, &form);
    layout->addWidget(before);
    layout->addWidget(control);
    form.resize(300, 200);
    form.show();
    // The form must be the active window, or keyboard focus and Tab do not reach its widgets.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    before->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }));
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }));
    // The focused image is grabbed while the control holds the focus from the Tab.
    const QImage focused = control->grab().toImage();
    // Back with Shift+Tab: the keyboard moved the focus both times, only where it stands differs.
    QTest::keyClick(control, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }));
    const QImage unfocused = control->grab().toImage();
    // Any pixel difference between the two grabs counts as a visible focus mark.
    EXPECT_NE(focused, unfocused);
}

INSTANTIATE_TEST_SUITE_P(Controls, StyleFocus,
                         testing::Values(TFocusCase{"ToolButtonDefault", TControl::ToolButton, false},
                                         TFocusCase{"ToolButtonSterling", TControl::ToolButton, true},
                                         TFocusCase{"SegmentButtonDefault", TControl::SegmentButton, false},
                                         TFocusCase{"SegmentButtonSterling", TControl::SegmentButton, true},
                                         TFocusCase{"PushButtonDefault", TControl::PushButton, false},
                                         TFocusCase{"PushButtonSterling", TControl::PushButton, true},
                                         TFocusCase{"CheckBoxDefault", TControl::CheckBox, false},
                                         TFocusCase{"CheckBoxSterling", TControl::CheckBox, true},
                                         TFocusCase{"SwitchDefault", TControl::Switch, false},
                                         TFocusCase{"SwitchSterling", TControl::Switch, true},
                                         TFocusCase{"ListDefault", TControl::List, false},
                                         TFocusCase{"ListSterling", TControl::List, true},
                                         TFocusCase{"LineEditDefault", TControl::LineEdit, false},
                                         TFocusCase{"LineEditSterling", TControl::LineEdit, true},
                                         TFocusCase{"ComboBoxDefault", TControl::ComboBox, false},
                                         TFocusCase{"ComboBoxSterling", TControl::ComboBox, true}),
                         [](const testing::TestParamInfo<TFocusCase>& AInfo) { return AInfo.param.Label; });

// Changing the lookup on a widget that is already drawn must show the new look on the next grab,
// with no separate polish call.
TEST_F(Style, ChangingTheLookRepolishesAtOnce)
{
    FStyle.SetStyle(nullptr, true);
    QToolButton button;
    button.resize(120, 40);
    TdmStyle::SetStyleLookup(&button, QStringLiteral("toolbuttonleft"));
    EXPECT_EQ(CentrePixel(button), QColor(0x2A, 0x4A, 0x6B));
    TdmStyle::SetStyleLookup(&button, QStringLiteral("addtoolbutton"));
    EXPECT_EQ(CentrePixel(button), QColor(0xE4, 0xE9, 0xEF));
}

TEST_F(Style, ScreenshotsAreWrittenOnlyInScreenshotModeNamedByStyle)
{
    QWidget form;
    form.resize(200, 100);
    // Without QUENOR_SCREENSHOT_DIR, SaveScreenshot writes nothing and returns false.
    EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("frmTest")));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The shots subfolder does not exist yet; the saves below must create it.
    qputenv("QUENOR_SCREENSHOT_DIR", dir.filePath(QStringLiteral("shots")).toUtf8());
    FStyle.SetStyle(&form, true);
    ASSERT_TRUE(SaveScreenshot(&form, QStringLiteral("frmTest")));
    FStyle.SetStyle(&form, false);
    // The "../" part does not leave the screenshot folder: the file still lands in shots as
    // frmTest-Default.png, and nothing appears in the parent.
    ASSERT_TRUE(SaveScreenshot(&form, QStringLiteral("../frmTest")));
    // Files are named form name, dash, style name, .png.
    const QImage sterling(dir.filePath(QStringLiteral("shots/frmTest-Sterling.png")));
    EXPECT_EQ(sterling.size(), QSize(200, 100));
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("shots/frmTest-Default.png"))).isNull());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("frmTest-Default.png"))));
}
TEST_F(Style, AScreenshotNamesItsVariantAndShowsTheOpenPopupOverTheWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("QUENOR_SCREENSHOT_DIR", dir.path().toUtf8());
    FStyle.SetStyle(nullptr, false);
    QWidget form;
    form.setAutoFillBackground(true);
    form.setPalette(QPalette(Qt::white));
    form.resize(200, 100);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QFrame popup(&form, Qt::Popup);
    popup.setAutoFillBackground(true);
    popup.setPalette(QPalette(Qt::red));
    popup.resize(40, 30);
    // The popup covers 150..189 × 60..89 in form coordinates, so (160, 70) lies on it and (20, 20)
    // does not.
    popup.move(form.mapToGlobal(QPoint(150, 60)));
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    // The variant is added after the style name: frmTest-Default-200x100-dark.png.
    ASSERT_TRUE(SaveScreenshot(&form, QStringLiteral("frmTest"), QStringLiteral("200x100-dark")));
    const QImage image(dir.filePath(QStringLiteral("frmTest-Default-200x100-dark.png")));
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(image.pixelColor(160, 70), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
}
} // namespace
