/*
 * Checks the icon table behind TdmResources. Every listed index maps to itself and draws a square
 * tile that is mostly opaque and has some near-white pixels. The indices toolbars ask for exist,
 * unknown indices give null pictures, and the device pixel ratio scales the pixmap.
 */
#include "TestSupport.h"

#include "widgets/dResources.h"

#include <QImage>

#include <functional>

namespace {
// Converts the pixmap once to a QImage and counts the pixels for which the predicate holds.
int CountPixels(const QPixmap& APixmap, const std::function<bool(QRgb)>& APredicate)
{
    const QImage image = APixmap.toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += APredicate(image.pixel(x, y)) ? 1 : 0;
    return count;
}

TEST(TdmResources, EveryIndexOfTheTableHasAPicture)
{
    EXPECT_EQ(TdmResources::IconIndices().size(), 33u);
    for (const int index : TdmResources::IconIndices()) {
        EXPECT_EQ(TdmResources::ImageIndex(index), index);
        const QPixmap pixmap = TdmResources::Pixmap(index, 32);
        ASSERT_EQ(pixmap.size(), QSize(32, 32)) << index;
        // A coloured tile with a white glyph on it.
        EXPECT_GT(CountPixels(pixmap, [](QRgb APixel) { return qAlpha(APixel) > 0; }), 32 * 32 / 2) << index;
        EXPECT_GT(CountPixels(pixmap, [](QRgb APixel) { return qGray(APixel) > 220 && qAlpha(APixel) > 200; }), 20)
            << index;
        EXPECT_FALSE(TdmResources::Icon(index).isNull()) << index;
    }
}

TEST(TdmResources, ToolbarsAndTabsFindTheirIcons)
{
    // Preview, linked objects, print, open, done and cancel: the buttons and tabs that draw them.
    for (const int index : {13, 15, 33, 47, 64, 65})
        EXPECT_TRUE(TdmResources::HasIcon(index)) << index;
}

TEST(TdmResources, NoIconIndexAndUnknownIndicesHaveNoPicture)
{
    EXPECT_TRUE(TdmResources::Pixmap(-1).isNull());
    EXPECT_TRUE(TdmResources::Pixmap(3).isNull());
    EXPECT_TRUE(TdmResources::Icon(88).isNull());
}

TEST(TdmResources, PicturesFollowTheDevicePixelRatio)
{
    // 32 logical pixels at ratio 2.0 give a pixmap of 64 × 64 device pixels.
    const QPixmap pixmap = TdmResources::Pixmap(78, 32, 2.0);
    EXPECT_EQ(pixmap.size(), QSize(64, 64));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
}
} // namespace
