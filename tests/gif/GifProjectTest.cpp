/*
 * Tests GifProject, which keeps one list of file numbers plus parallel lists of captions and X/Y
 * offsets, one item per entry. Each list operation is checked against the numbers() helper below.
 * The tests also cover the counter that hands out file numbers, the clamping of sizes and offsets,
 * the parsing of the frame delay and the backward play order. The free helpers sixDigitNumber and
 * grownWindowSize are tested here as well.
 */
#include "gif/GifProject.h"

#include <gtest/gtest.h>

using namespace fw::gif;

namespace {

/// Checks the invariant every list operation keeps and returns the file numbers in order.
QStringList numbers(const GifProject& p)
{
    // Captions are positional ("Image 1" to "Image n"), so they never travel with an entry. Only
    // numbers and offsets move, and all three lists must always match count().
    EXPECT_EQ(p.captions().size(), p.count());
    EXPECT_EQ(p.OffX().size(), p.count());
    EXPECT_EQ(p.OffY().size(), p.count());
    for (int i = 0; i < p.captions().size(); ++i)
        EXPECT_EQ(p.captions().at(i), QStringLiteral("Image %1").arg(i + 1));
    return p.NumGif();
}

} // namespace

TEST(GifProject, StartsEmptyWithItsDefaults)
{
    GifProject p(QStringLiteral("/w/"));
    EXPECT_TRUE(p.isEmpty());
    EXPECT_EQ(p.selected(), -1);
    EXPECT_EQ(p.GifCounter, 0);
    EXPECT_EQ(p.FrameDelay, 500);
    EXPECT_EQ(p.globalSize(), QSize(0, 0));
    EXPECT_EQ(p.background, QColor(Qt::white));
    EXPECT_EQ(p.order, ImagesOrder::Forward);
    EXPECT_TRUE(p.GifFileName.isEmpty());
    EXPECT_TRUE(p.GifSourceName.isEmpty());
    // The working folder is used as given, trailing slash included: folder "/w/" and number 17
    // give "/w/g17.orbek".
    EXPECT_EQ(p.imagePath(17), QStringLiteral("/w/g17.orbek"));
}

TEST(GifProject, InsertsInFrontOfAPositionAndKeepsTheCaptionsInOrder)
{
    GifProject p;
    for (int n = 0; n < 4; ++n)
        p.appendEntry(p.takeFileNumber());
    // The offsets go on the entry at position 3 (file number 3). After the insert they are found
    // at position 4, so offsets move with their entry, while the new entry starts at "0".
    p.setOffsets(3, -5, 7);
    p.insertEntry(1, p.takeFileNumber());
    EXPECT_EQ(numbers(p), (QStringList{"0", "4", "1", "2", "3"}));
    EXPECT_EQ(p.OffX().at(4), QStringLiteral("-5"));
    EXPECT_EQ(p.OffY().at(4), QStringLiteral("7"));
    EXPECT_EQ(p.OffX().at(1), QStringLiteral("0"));
    // takeFileNumber hands out 0, 1, 2, ... in turn, and the counter equals how many numbers have
    // been taken: four appends plus one insert give 5.
    EXPECT_EQ(p.GifCounter, 5);
}

TEST(GifProject, MovesSwapNumbersAndOffsetsButNotCaptions)
{
    GifProject p;
    for (int n = 0; n < 3; ++n)
        p.appendEntry(p.takeFileNumber());
    p.setOffsets(0, 1, 2);
    p.setOffsets(1, 3, 4);
    // moveUp(1) swaps positions 0 and 1 and moves the selection with the entry. At the top
    // (moveUp(0)) or the bottom (moveDown(2)) it returns false and leaves the lists unchanged.
    EXPECT_TRUE(p.moveUp(1));
    EXPECT_EQ(numbers(p), (QStringList{"1", "0", "2"}));
    EXPECT_EQ(p.OffX(), (QStringList{"3", "1", "0"}));
    EXPECT_EQ(p.OffY(), (QStringList{"4", "2", "0"}));
    EXPECT_EQ(p.selected(), 0);
    EXPECT_FALSE(p.moveUp(0));
    EXPECT_TRUE(p.moveDown(1));
    EXPECT_EQ(numbers(p), (QStringList{"1", "2", "0"}));
    EXPECT_EQ(p.selected(), 2);
    EXPECT_FALSE(p.moveDown(2));
    EXPECT_EQ(numbers(p), (QStringList{"1", "2", "0"}));
}

TEST(GifProject, RemovalTakesTheEntryAndTheLastCaption)
{
    GifProject p;
    for (int n = 0; n < 3; ++n)
        p.appendEntry(p.takeFileNumber());
    p.setSelected(2);
    p.removeEntry(0);
    EXPECT_EQ(numbers(p), (QStringList{"1", "2"}));
    // Removing position 0 shifts a selection at 2 down to 1, so it stays on the same entry.
    EXPECT_EQ(p.selected(), 1);
    p.clear();
    EXPECT_TRUE(numbers(p).isEmpty());
    EXPECT_EQ(p.selected(), -1);
    // clear() keeps the counter at 3, so numbers handed out later never reuse an old file name.
    EXPECT_EQ(p.GifCounter, 3);
}

TEST(GifProject, GlobalSizeAndOffsetsStayWithinTheirControlsRanges)
{
    GifProject p;
    p.setGlobalSize(12000, -3);
    // Width 12000 is clamped to 9999 and height -3 is clamped to 0.
    EXPECT_EQ(p.globalSize(), QSize(9999, 0));
    p.setGlobalSize(0, 0);
    p.growGlobalSize({320, 100});
    p.growGlobalSize({200, 240});
    // growGlobalSize takes the maximum of each side separately: 320x100 and then 200x240 give
    // 320x240.
    EXPECT_EQ(p.globalSize(), QSize(320, 240));
    p.appendEntry(0);
    p.setOffsets(0, 1500, -1500);
    // Offsets are clamped to -999..999, so 1500 becomes 999 and -1500 becomes -999.
    EXPECT_EQ(p.offsetX(0), 999);
    EXPECT_EQ(p.offsetY(0), -999);
}

TEST(GifProject, FrameDelayFollowsItsTextOr500)
{
    const struct {
        const char* text;
        int delay;
    } cases[] = {{"250", 250}, {"abc", 500}, {"", 500}, {"90000", 90000}, {"-40", -40}, {"12.5", 500}, {"39", 39}};
    GifProject p;
    for (const auto& c : cases) {
        p.setFrameDelayText(QString::fromLatin1(c.text));
        EXPECT_EQ(p.FrameDelay, c.delay) << c.text;
    }
}

TEST(GifProject, PlayOrderRunsBackwardWhenAsked)
{
    GifProject p;
    for (int n = 0; n < 3; ++n)
        p.appendEntry(n);
    EXPECT_EQ(p.playPosition(0), 0);
    p.order = ImagesOrder::Backward;
    // Backward maps position i to count - 1 - i: with 3 entries, 0 plays 2 and 2 plays 0.
    EXPECT_EQ(p.playPosition(0), 2);
    EXPECT_EQ(p.playPosition(2), 0);
}

TEST(GifProject, SixDigitPositionNumbers)
{
    const struct {
        int m;
        const char* text;
    } cases[] = {{1, "000001"}, {9, "000009"}, {10, "000010"}, {999, "000999"}, {1000, "001000"},
                 {99999, "099999"}, {100000, "100000"}, {1234567, "1234567"}, {0, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(sixDigitNumber(c.m), QString::fromLatin1(c.text)) << c.m;
}

TEST(GifProject, TheWindowGrowsToFitButNeverShrinks)
{
    // The height grows to bitmap height + 335 only if that is more than the window height and less
    // than the screen height. The width follows the same rule with + 260. Example: 744 + 335 =
    // 1079 < 1080 gives 1079.
    const QSize screen(1920, 1080);
    const struct {
        QSize window, bitmap, expected;
    } cases[] = {
        {{800, 500}, {100, 166}, {800, 501}},   // 166 + 335
        {{800, 500}, {100, 165}, {800, 500}},   // 165 never grows it
        {{800, 600}, {100, 166}, {800, 600}},   // already higher
        {{800, 500}, {100, 745}, {800, 500}},   // 1080 is not more than 745 + 335
        {{800, 500}, {100, 744}, {800, 1079}},
        {{800, 500}, {541, 10}, {801, 500}},    // 541 + 260
        {{800, 500}, {540, 10}, {800, 500}},
        {{800, 500}, {1660, 10}, {800, 500}},   // 1920 is not more than 1660 + 260
        {{900, 900}, {600, 400}, {900, 900}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grownWindowSize(c.window, c.bitmap, screen), c.expected) << c.bitmap.width() << "x" << c.bitmap.height();
}
