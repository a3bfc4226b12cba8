/*
 * Checks the helpers that grow a frame to the next multiple of a block size. The source pixels
 * stay at the top left, the added columns on the right and rows at the bottom take the fill
 * colour, and the result comes back as 24-bit BGR even from a 32-bit input.
 */
#include "platform/media/avi/FramePadding.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace fw::media;
using namespace fw::test;

TEST(FramePadding, GrowsRightAndBottomWithTheFillColour)
{
    struct Case {
        QSize in;
        QSize out;
    };
    // Each case rounds both sides up to a multiple of 4: 322 x 241 becomes 324 x 244 and 1 x 1
    // becomes 4 x 4, while the aligned 320 x 240 stays unchanged.
    for (const Case c : {Case{{322, 241}, {324, 244}}, Case{{320, 240}, {320, 240}}, Case{{1, 1}, {4, 4}}, Case{{5, 8}, {8, 8}}}) {
        SCOPED_TRACE(c.in.width());
        const QImage source = makeTestImage(c.in.width(), c.in.height());
        const QImage padded = padToMultipleOf4(source, QColor(10, 200, 30));
        ASSERT_EQ(padded.size(), c.out);
        EXPECT_EQ(padded.format(), QImage::Format_BGR888);
        EXPECT_TRUE(samePixels(padded.copy(0, 0, c.in.width(), c.in.height()), source));
        int wrong = 0;
        // Counts added pixels that differ from the fill; the bottom-right corner lies in both the
        // added columns and the added rows and must be filled too.
        for (int y = 0; y < c.out.height(); ++y)
            for (int x = 0; x < c.out.width(); ++x)
                if (x >= c.in.width() || y >= c.in.height())
                    wrong += padded.pixel(x, y) != qRgb(10, 200, 30);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(FramePadding, OtherFormatsComeBackAs24BitAndSizesRoundUp)
{
    const QImage argb = makeTestImage(6, 6).convertToFormat(QImage::Format_RGB32);
    const QImage padded = padToMultiple(argb, 4, Qt::black);
    EXPECT_EQ(padded.format(), QImage::Format_BGR888);
    EXPECT_EQ(padded.size(), QSize(8, 8));
    EXPECT_EQ(padded.pixel(7, 7), qRgb(0, 0, 0));
    EXPECT_EQ(padded.pixel(2, 3), argb.pixel(2, 3));
    // The second argument is the multiple: with 2 the odd height 241 rounds to 242, and with 1
    // nothing changes.
    EXPECT_EQ(paddedSize(QSize(322, 241), 2), QSize(322, 242));
    EXPECT_EQ(paddedSize(QSize(322, 241), 1), QSize(322, 241));
    EXPECT_TRUE(padToMultipleOf4(QImage(), Qt::black).isNull());
}
