/*
 * Tests the date stamp helpers. stampText joins a date text and a time text according to two
 * flags, and drawStamp paints a text onto an image in place. The drawing check compares the result
 * with an untouched copy, so every changed pixel must be pure white and lie in one font line at
 * the top left. A null image and an empty text must leave everything as it was.
 */
#include "camera/DateStamp.h"
#include "support/TestImages.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace fw::camera;

TEST(DateStamp, TextFollowsTheTwoBoxes)
{
    const QString d = QStringLiteral("05.07.24"), t = QStringLiteral("13.02.03");
    // With both boxes on, the date comes first and a single space separates it from the time.
    EXPECT_EQ(stampText(d, t, true, true), QStringLiteral("05.07.24 13.02.03"));
    EXPECT_EQ(stampText(d, t, true, false), d);
    EXPECT_EQ(stampText(d, t, false, true), t);
    EXPECT_TRUE(stampText(d, t, false, false).isEmpty());
}

TEST(DateStamp, DrawsPureWhiteDejaVuSansElevenPixelsAtTheTopLeft)
{
    EXPECT_EQ(QFontInfo(stampFont()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(stampFont().pixelSize(), 11);

    // Both 24-bit channel orders are drawn into, and each must keep its format afterwards.
    for (const QImage::Format format : {QImage::Format_BGR888, QImage::Format_RGB888}) {
        QImage before(200, 60, format);
        before.fill(QColor(40, 90, 160));
        // before keeps the original pixels as the reference for the comparison below.
        QImage image = before;
        drawStamp(image, QStringLiteral("05.07.24 13.02.03"));
        EXPECT_EQ(image.format(), format);
        QRect changed;
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != before.pixel(x, y)) {
                    ++count;
                    // changed grows into the bounding box of all pixels that differ.
                    changed |= QRect(x, y, 1, 1);
                    ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << "not antialiased: every changed pixel is white, at " << x << "," << y;
                }
        // More than 60 changed pixels shows that the text was really drawn.
        EXPECT_GT(count, 60);
        // The text box starts at (0, 0): the glyphs begin within a pixel or two of the corner
        // and the line is one 11-pixel line high.
        EXPECT_LE(changed.left(), 2);
        EXPECT_LE(changed.top(), 4);
        EXPECT_LE(changed.bottom(), QFontMetrics(stampFont()).height());
        EXPECT_LE(changed.right(), QFontMetrics(stampFont()).horizontalAdvance(QStringLiteral("05.07.24 13.02.03")) + 1);
    }
    QImage none;
    drawStamp(none, QStringLiteral("x")); // no picture: nothing to do, no crash
    QImage untouched = fw::test::makeTestImage(40, 20);
    const QImage copy = untouched.copy();
    // An empty text must be a no-op, checked against a separate copy of the pixels.
    drawStamp(untouched, QString());
    EXPECT_TRUE(fw::test::samePixels(untouched, copy));
}
