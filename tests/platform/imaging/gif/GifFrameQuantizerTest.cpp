#include "platform/imaging/gif/GifFrameQuantizer.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace fw::imaging;
using namespace fw::test;

namespace {

/// The frame as a viewer shows it: the indices through the table, laid over `under` (the
/// frame before) where they are transparent.
QImage decode(const GifFramePixels& p, const QImage& under)
{
    QImage out = under.isNull() ? QImage(p.rect.size(), QImage::Format_RGB32) : under.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < p.rect.height(); ++y)
        for (int x = 0; x < p.rect.width(); ++x) {
            const int i = p.indices[std::size_t(y * p.rect.width() + x)];
            if (i != p.transparentIndex)
                out.setPixel(p.rect.left() + x, p.rect.top() + y, p.palette[std::size_t(i)]);
        }
    return out;
}

/// A frame with exactly `colours` distinct colours, none of them a system colour.
QImage frameWithColours(int w, int h, int colours)
{
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = (y * w + x) % colours;
            image.setPixel(x, y, qRgb(3 + c, 7 + (c * 37) % 200, 11 + (c * 91) % 230));
        }
    return image;
}

} // namespace

TEST(GifFrameQuantizer, EveryTableHoldsTheSystemColoursAtTheirFixedEntries)
{
    const QImage photo = makePhoto(64, 48);
    for (const QImage& frame : {photo, frameWithColours(20, 20, 5)}) {
        const GifFramePixels p = quantizeGifFrame(frame);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(p.palette[std::size_t(i)], kSystemColours[std::size_t(i)]) << i;
            EXPECT_EQ(p.palette[std::size_t(246 + i)], kSystemColours[std::size_t(10 + i)]) << 246 + i;
        }
        EXPECT_EQ(p.rect, frame.rect());
        EXPECT_EQ(p.transparentIndex, -1);
    }
    EXPECT_EQ(kSystemColours[10], qRgb(255, 251, 240));
    EXPECT_EQ(kSystemColours[19], qRgb(255, 255, 255));
}

TEST(GifFrameQuantizer, FramesWithFewColoursComeOutExact)
{
    // 200 and 236 colours of the frame's own; 236 own colours plus all 20 system colours.
    QImage withSystem = frameWithColours(40, 30, 236);
    for (int i = 0; i < 20; ++i)
        withSystem.setPixel(i, 29, kSystemColours[std::size_t(i)]);
    for (const QImage& frame : {frameWithColours(50, 40, 200), frameWithColours(50, 40, 236), withSystem}) {
        const GifFramePixels p = quantizeGifFrame(frame);
        EXPECT_TRUE(samePixels(decode(p, {}), frame));
    }
}

TEST(GifFrameQuantizer, ManyColoursAreDitheredCloselyAndPaletteColoursStayClean)
{
    // A photograph-like picture with a pure red block: the block stays exactly red (red is a
    // system colour and nothing diffuses into a flat area of it from inside).
    QImage frame = makePhoto(160, 120);
    for (int y = 40; y < 80; ++y)
        for (int x = 40; x < 100; ++x)
            frame.setPixel(x, y, qRgb(255, 0, 0));
    const GifFramePixels p = quantizeGifFrame(frame);
    const QImage shown = decode(p, {});
    EXPECT_GT(psnr(shown, frame), 30.0);
    int red = 0;
    for (int y = 45; y < 75; ++y)
        for (int x = 45; x < 95; ++x)
            red += shown.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_EQ(red, 30 * 50);
    std::set<int> used(p.indices.begin(), p.indices.end());
    EXPECT_GT(used.size(), 200u);
}

TEST(GifFrameQuantizer, AgainstTheFrameBeforeOnlyTheChangedRectangleIsCoded)
{
    const QImage before = makeTestImage(80, 60, 3);
    QImage after = before.copy();
    // Two changed pixels span the rectangle (10, 5) - (30, 20); the rest of it is unchanged.
    after.setPixel(10, 5, qRgb(1, 2, 3));
    after.setPixel(30, 20, qRgb(250, 2, 3));
    const GifFramePixels p = quantizeGifFrame(after, before);
    EXPECT_EQ(p.rect, QRect(QPoint(10, 5), QPoint(30, 20)));
    ASSERT_GE(p.transparentIndex, 0);
    EXPECT_TRUE(samePixels(decode(p, before), after));
    const auto transparent = std::count(p.indices.begin(), p.indices.end(), std::uint8_t(p.transparentIndex));
    EXPECT_EQ(transparent, 21 * 16 - 2);

    // Nothing changed: an empty rectangle.
    EXPECT_TRUE(quantizeGifFrame(after, after.copy()).rect.isEmpty());
}

TEST(GifFrameQuantizer, ChangedAreasWithManyColoursKeepAnEntryForTransparency)
{
    QImage base(96, 64, QImage::Format_BGR888);
    base.fill(qRgb(20, 40, 60));
    QImage after = base.copy();
    const QImage patch = makePhoto(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x + y) % 3)
                after.setPixel(20 + x, 10 + y, patch.pixel(x, y));
    const GifFramePixels p = quantizeGifFrame(after, base);
    EXPECT_EQ(p.rect, QRect(20, 10, 40, 30));
    EXPECT_EQ(p.transparentIndex, 245);
    const QImage shown = decode(p, base);
    EXPECT_GT(psnr(shown, after), 30.0);
    // Unchanged pixels inside the rectangle show the frame before exactly.
    for (int y = 10; y < 40; ++y)
        for (int x = 20; x < 60; ++x) {
            if ((x - 20 + y - 10) % 3 == 0) {
                ASSERT_EQ(shown.pixel(x, y), base.pixel(x, y)) << x << "," << y;
            }
        }
}
