/*
 * Tests ImageSimilarity and luminance. Over the common top-left area of two 24-bit images in
 * either channel order, the expected values equal 1 minus the mean luminance difference divided by
 * 255. So a uniform difference of Y costs Y/255, and a full-scale difference over part of the area
 * costs that fraction. Every case is checked in both argument orders.
 */
#include "camera/ImageSimilarity.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace fw::camera;

namespace {

// Images are BGR888 unless a case asks for another format.
QImage filled(int w, int h, QColor c, QImage::Format format = QImage::Format_BGR888)
{
    QImage img(w, h, format);
    img.fill(c);
    return img;
}

} // namespace

TEST(ImageSimilarity, ClosedFormCases)
{
    // Black is the reference that most cases compare against.
    const QImage black = filled(64, 48, Qt::black);
    struct Case {
        const char* what;
        QImage a;
        QImage b;
        double expected;
    };
    // A non-24-bit image scores 0 whatever its pixels, and images with no common pixel score 1.
    const Case cases[] = {
        {"identical", fw::test::makeTestImage(64, 48), fw::test::makeTestImage(64, 48), 1.0},
        {"black and white", black, filled(64, 48, Qt::white), 0.0},
        {"pure red against black (Y = 53)", filled(64, 48, QColor(255, 0, 0)), black, 1.0 - 53.0 / 255.0},
        {"pure blue against black (Y = 20)", filled(64, 48, QColor(0, 0, 255)), black, 1.0 - 20.0 / 255.0},
        {"pure green against black (Y = 181)", filled(64, 48, QColor(0, 255, 0)), black, 1.0 - 181.0 / 255.0},
        {"red in RGB888 against black BGR888", filled(64, 48, QColor(255, 0, 0), QImage::Format_RGB888), black, 1.0 - 53.0 / 255.0},
        {"blue in both orders", filled(64, 48, QColor(0, 0, 255), QImage::Format_RGB888), filled(64, 48, QColor(0, 0, 255)), 1.0},
        // Different sizes: only the common top-left 32 x 24 counts, where both are black.
        {"two sizes, common area equal", filled(32, 24, Qt::black), [] {
             QImage big = filled(64, 48, Qt::white);
             // The top-left 32 x 24 of the big image becomes black, matching the small image
             // exactly.
             for (int y = 0; y < 24; ++y)
                 for (int x = 0; x < 32; ++x)
                     big.setPixel(x, y, qRgb(0, 0, 0));
             return big;
         }(), 1.0},
        {"two sizes, common area half white", filled(32, 24, Qt::black), [] {
             QImage big = filled(64, 48, Qt::black);
             // 12 of the 24 common rows turn white, so half of the common area differs by 255,
             // which gives 0.5.
             for (int y = 0; y < 12; ++y)
                 for (int x = 0; x < 64; ++x)
                     big.setPixel(x, y, qRgb(255, 255, 255));
             return big;
         }(), 0.5},
        {"not 24-bit", filled(8, 8, Qt::black, QImage::Format_ARGB32), black, 0.0},
        {"no common pixel", QImage(), black, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so results computed in different
        // ways can still match.
        EXPECT_DOUBLE_EQ(ImageSimilarity(c.a, c.b), c.expected);
        EXPECT_DOUBLE_EQ(ImageSimilarity(c.b, c.a), c.expected) << "symmetric";
    }
}

TEST(ImageSimilarity, AMovedSquareCostsItsTwoUncoveredAreas)
{
    // A 16 x 16 white square on black moved 4 pixels right: 2 strips of 4 x 16 differ by 255.
    auto scene = [](int x) {
        QImage img = filled(100, 50, Qt::black);
        for (int y = 10; y < 26; ++y)
            for (int i = 0; i < 16; ++i)
                img.setPixel(x + i, y, qRgb(255, 255, 255));
        return img;
    };
    // The two strips of 4 x 16 make 128 of the 5000 pixels differ fully: 1 - 128/5000 = 0.9744.
    EXPECT_DOUBLE_EQ(ImageSimilarity(scene(20), scene(24)), 1.0 - (2.0 * 4 * 16) / (100.0 * 50));
    // Equal channels give that same level back, so grey keeps its value.
    EXPECT_EQ(luminance(255, 255, 255), 255);
    EXPECT_EQ(luminance(1, 1, 1), 1);
    EXPECT_EQ(luminance(10, 10, 10), 10);
    EXPECT_EQ(luminance(99, 0, 0), 20) << "2079 / 100, remainder dropped";
}
