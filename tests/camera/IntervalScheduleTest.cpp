/*
 * Tests IntervalSchedule, a table of ten interval choices and a tick counter shared by a capture
 * cycle and a save cycle. An entry is a tick length times a tick count: the three shortest tick
 * every 250 ms, and the rest every second. One timer drives both cycles, so only the first start
 * reports that the timer must be started, and stop clears both cycles and the count. Each tick
 * returns the progress-bar position and whether the interval has just ended.
 */
#include "camera/IntervalSchedule.h"

#include <gtest/gtest.h>

using namespace fw::camera;

TEST(IntervalSchedule, TheTenEntries)
{
    const char* texts[] = {"1 sec.", "2 sec.", "3 sec.", "5 sec.", "10 sec.", "20 sec.", "30 sec.", "1 min.", "5 min.", "10 min."};
    const int seconds[] = {1, 2, 3, 5, 10, 20, 30, 60, 300, 600};
    ASSERT_EQ(intervalEntries().size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(texts[i]);
        const IntervalEntry& e = intervalEntries()[i];
        EXPECT_STREQ(e.text, texts[i]);
        EXPECT_EQ(e.tickMs, i < 3 ? 250 : 1000);
        // "1 sec." is 4 ticks of 250 ms, and "10 min." is 600 ticks of 1000 ms.
        EXPECT_EQ(e.tickMs * e.ticks, seconds[i] * 1000);
        IntervalSchedule s;
        s.choose(int(i));
        EXPECT_EQ(s.TicksPerInterval, e.ticks);
        EXPECT_EQ(s.progressMaximum(), e.ticks);
        EXPECT_EQ(s.tickMs(), e.tickMs);
    }
    IntervalSchedule fresh;
    // A fresh schedule sits at entry 4: 10 ticks of 1000 ms.
    EXPECT_EQ(fresh.position(), 4) << "\"10 sec.\" by default";
    EXPECT_EQ(fresh.TicksPerInterval, 10);
    EXPECT_EQ(fresh.tickMs(), 1000);
}

TEST(IntervalSchedule, RequestsOnEveryFourthTickOfOneSecond)
{
    IntervalSchedule s;
    s.choose(0);
    // true tells the caller to start the timer, and false means one is already running.
    EXPECT_TRUE(s.startCapture()) << "the timer starts";
    EXPECT_FALSE(s.startSave()) << "the second cycle shares the running timer";
    std::vector<int> bar;
    std::vector<int> ends;
    for (int i = 1; i <= 12; ++i) {
        const IntervalSchedule::Tick t = s.tick();
        bar.push_back(t.barPosition);
        if (t.intervalEnded)
            ends.push_back(i);
    }
    // The count wraps after each fourth tick, so the bar runs 1 to 4 and starts again.
    EXPECT_EQ(bar, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(ends, (std::vector<int>{4, 8, 12}));
    s.choose(3);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(s.tick().intervalEnded, i == 5) << "\"5 sec.\": every fifth tick";
}

TEST(IntervalSchedule, SwitchingToAShorterIntervalEndsTheCurrentOneAtTheNextTick)
{
    IntervalSchedule s;
    s.choose(9);
    s.startCapture();
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(s.tick().intervalEnded);
    // TickCount holds the ticks since the last interval ended.
    EXPECT_EQ(s.TickCount, 7);
    s.choose(0);
    EXPECT_EQ(s.TickCount, 7) << "choosing does not reset the count";
    const IntervalSchedule::Tick t = s.tick();
    EXPECT_TRUE(t.intervalEnded);
    // After 8 ticks against the new maximum of 4, the interval ends at once and the count drops to
    // 0.
    EXPECT_EQ(t.barPosition, -1) << "8 is past the new maximum of 4: the bar stays";
    EXPECT_EQ(s.TickCount, 0);

    s.stop();
    EXPECT_FALSE(s.running());
    EXPECT_FALSE(s.CaptureCycleOn);
    EXPECT_FALSE(s.SaveCycleOn);
    EXPECT_EQ(s.TickCount, 0);
    // After stop, running() is false, so the next start reports again that the timer must be
    // started.
    EXPECT_TRUE(s.startSave()) << "after Stop the timer must be started again";
}
