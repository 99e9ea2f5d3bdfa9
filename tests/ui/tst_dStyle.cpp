// The two styles, their switch, the looks chosen by styleLookup, and the screenshot files.
#include "TestSupport.h"

#include "widgets/dStyle.h"
#include "widgets/uScreenshot.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
QColor CentrePixel(QWidget& AWidget)
{
    const QImage image = AWidget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

class Style : public testing::Test
{
protected:
    void SetUp() override { FDesktop = QApplication::palette(); }
    void TearDown() override
    {
        FStyle.SetStyle(nullptr, false);
        qunsetenv("QUENOR_SCREENSHOT_DIR");
    }

    TdmStyle FStyle;
    QPalette FDesktop;
};

TEST_F(Style, SwitchesTheApplicationSheetAndPaletteBothWays)
{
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
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), FDesktop.color(QPalette::Window));
    EXPECT_NE(TdmStyle::StyleSheet(true), TdmStyle::StyleSheet(false));
    EXPECT_FALSE(TdmStyle::StyleSheet(false).isEmpty());
}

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
    QApplication::setPalette(FDesktop);
}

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
    TdmStyle::SetStyleLookup(&button, QString::fromLatin1(c.Lookup));
    EXPECT_EQ(TdmStyle::StyleLookup(&button), QString::fromLatin1(c.Lookup));
    EXPECT_EQ(CentrePixel(button), c.Sterling);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, StyleLooks,
    testing::Values(TLookCase{"SegmentReleased", "toolbuttonleft", false, QColor(0x2A, 0x4A, 0x6B)},
                    TLookCase{"SegmentPressed", "toolbuttonmiddle", true, QColor(0xFF, 0xFF, 0xFF)},
                    TLookCase{"AddButton", "addtoolbutton", false, QColor(0xE4, 0xE9, 0xEF)}),
    [](const testing::TestParamInfo<TLookCase>& AInfo) { return AInfo.param.Label; });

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
    EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("frmTest")));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("QUENOR_SCREENSHOT_DIR", dir.filePath(QStringLiteral("shots")).toUtf8());
    FStyle.SetStyle(&form, true);
    ASSERT_TRUE(SaveScreenshot(&form, QStringLiteral("frmTest")));
    FStyle.SetStyle(&form, false);
    ASSERT_TRUE(SaveScreenshot(&form, QStringLiteral("../frmTest")));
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
    popup.move(form.mapToGlobal(QPoint(150, 60)));
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    ASSERT_TRUE(SaveScreenshot(&form, QStringLiteral("frmTest"), QStringLiteral("200x100-dark")));
    const QImage image(dir.filePath(QStringLiteral("frmTest-Default-200x100-dark.png")));
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(image.pixelColor(160, 70), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
}
} // namespace
