/*
 * Checks the player's pure time helpers. FormatHMS gives H:MM:SS and FormatStamp gives H.MM.SS,hh,
 * and both truncate to the hundredth rather than round. RangePlan decides whether an IN..OUT span
 * with a sample interval fits a clip, and where its samples fall. frameTime and frameAt convert
 * between frame numbers and times, and the range-name helpers build sample file names. Each test
 * is a table or a list of single expectations, so a new case is one more row.
 */
#include "platform/media/player/MediaTime.h"

#include <gtest/gtest.h>

using namespace fw::media;

// Hours are neither wrapped at 24 nor limited to one digit: 36 hours prints as 36:00:00.
TEST(MediaTime, FormatsHoursMinutesSecondsAndStamps)
{
    struct Case {
        MediaTime t;
        const char* hms;
        const char* stamp;
    } cases[] = {
        {0, "0:00:00", "0.00.00,00"},
        {3725 * kUnitsPerSecond, "1:02:05", "1.02.05,00"},
        {834'500'000, "0:01:23", "0.01.23,45"},
        {37'255'000'000, "1:02:05", "1.02.05,50"},
        {99'999, "0:00:00", "0.00.00,00"}, // below one hundredth
        {36 * 3600 * kUnitsPerSecond + 9'999'999, "36:00:00", "36.00.00,99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHMS(c.t).toStdString(), c.hms) << c.t;
        EXPECT_EQ(FormatStamp(c.t).toStdString(), c.stamp) << c.t;
    }
}

#include "platform/media/player/RangePlan.h"

// The rows match a count of (OUT - IN) / interval + 1, with samples from IN that never pass OUT.
// For example, 10..15 s by 1 s gives 6, and 0..10 s by 3 s gives 0, 3, 6 and 9: four samples
// ending at 9 s.
TEST(RangePlan, SamplesAndCountsFollowTheInterval)
{
    const MediaTime s = kUnitsPerSecond;
    struct Case {
        RangePlan plan;
        MediaTime duration;
        bool valid;
        std::int64_t count;
        MediaTime last;
    } cases[] = {
        {{10 * s, 15 * s, s}, 60 * s, true, 6, 15 * s},
        {{0, s, s / 2}, 60 * s, true, 3, s},
        {{7 * s, 7 * s, s}, 60 * s, true, 1, 7 * s},                        // IN == OUT
        {{300 * s, 360 * s, s}, 600 * s, true, 61, 360 * s},                // 64-bit arithmetic
        {{0, 60 * s + 1, s}, 60 * s, false, 61, 60 * s},                    // OUT beyond the end
        {{5 * s, 4 * s, s}, 60 * s, false, 0, 5 * s},                       // OUT before IN
        {{0, s, 0}, 60 * s, false, 0, 0},                                   // no progress
        {{0, 10 * s, 3 * s}, 60 * s, true, 4, 9 * s},                       // last not beyond OUT
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.plan.valid(c.duration), c.valid) << c.plan.in << ".." << c.plan.out;
        // count() and at() are checked only for a positive interval with OUT not before IN; the
        // other rows test valid() alone.
        if (c.plan.interval > 0 && c.plan.out >= c.plan.in) {
            EXPECT_EQ(c.plan.count(), c.count);
            EXPECT_EQ(c.plan.at(c.plan.count() - 1), c.last);
        }
    }
}

TEST(RangePlan, FrameNumbersAndNames)
{
    const MediaTime d = 60 * kUnitsPerSecond;
    // frameTime is the frame number times the duration per frame, frameAt maps a time back to its
    // frame, and a frame count of zero gives frame 0.
    EXPECT_EQ(frameTime(3, d, 1500), 3 * (d / 1500));
    EXPECT_EQ(frameAt(frameTime(750, d, 1500), d, 1500), 750);
    EXPECT_EQ(frameAt(0, d, 1500), 0);
    EXPECT_EQ(frameAt(123, d, 0), 0);
    // The expected value is computed in 128-bit arithmetic, multiplying before dividing, so
    // frameTime must keep the full product of a large frame number and a 40-hour duration.
    EXPECT_EQ(frameTime(9'000'000, 40LL * 3600 * kUnitsPerSecond, 9'999'999), MediaTime(static_cast<__int128>(9'000'000) * 40LL * 3600 * kUnitsPerSecond / 9'999'999));

    // Only the last dot becomes an underscore, and a name without a dot is kept as it is.
    EXPECT_EQ(proposedRangeName("/v/clip.avi"), "clip_avi");
    EXPECT_EQ(proposedRangeName("/v/holiday.2019.mpg"), "holiday.2019_mpg");
    EXPECT_EQ(proposedRangeName("/v/noext"), "noext");
    EXPECT_EQ(rangeSampleFileName("/out", "clip_avi", "0.01.23,45", ".bmp"), "/out/clip_avi[0.01.23,45].bmp");
}
