#include "gif/FrameDelayRules.h"

#include <gtest/gtest.h>

using namespace fw::gif;

TEST(FrameDelayRules, BoundsOfTheGifAndAviChecks)
{
    struct Case {
        int delay;
        bool gif, avi;
    };
    for (const Case c : {Case{39, false, false}, Case{40, true, true}, Case{1000, true, true}, Case{1001, true, false},
                         Case{90000, true, false}, Case{90001, false, false}, Case{-500, false, false}, Case{0, false, false}}) {
        EXPECT_EQ(gifDelayValid(c.delay), c.gif) << c.delay;
        EXPECT_EQ(aviDelayValid(c.delay), c.avi) << c.delay;
    }
    EXPECT_EQ(gifDelayWarning(), QStringLiteral("The frame delay should be 40...90000 millisecond.\r\nPut the correct value."));
    EXPECT_EQ(aviDelayMessage(), QStringLiteral("The frame delay value must be\r\nbetween 40 and 1000 milliseconds."));
}

TEST(FrameDelayRules, GifDelayAviRateAndImportedDelay)
{
    for (const auto& [delay, cs] : {std::pair{505, 50}, {45, 4}, {40, 4}, {500, 50}, {90000, 9000}})
        EXPECT_EQ(gifDelayCentiseconds(delay), cs) << delay;
    for (const auto& [delay, rate] :
         {std::pair{40, 25}, {100, 10}, {150, 6}, {300, 3}, {400, 2}, {500, 2}, {501, 1}, {999, 1}, {1000, 1}})
        EXPECT_EQ(aviFrameRate(delay), rate) << delay;
    EXPECT_EQ(importedFrameDelay(3), std::nullopt);
    EXPECT_EQ(importedFrameDelay(4), 40);
    EXPECT_EQ(importedFrameDelay(500), 5000);
    EXPECT_EQ(importedFrameDelay(501), std::nullopt);
    EXPECT_EQ(importedFrameDelay(0), std::nullopt);
}
