#include "camera/FrameTimeline.h"

#include <gtest/gtest.h>

#include <vector>

using fw::camera::FrameTimeline;

namespace {

/// Feeds frames at the given times (ms) and stops at `stopMs`; returns the periods each frame
/// was written for, in order of the frames (0: dropped).
std::vector<std::int64_t> lay(int fps, const std::vector<int>& framesMs, int stopMs, std::int64_t* total = nullptr)
{
    const std::int64_t start = 1'000'000'000; // any clock origin
    FrameTimeline t(fps, start);
    std::vector<std::int64_t> counts;
    for (int ms : framesMs) {
        const std::int64_t c = t.arrive(start + std::int64_t(ms) * 1000);
        if (!counts.empty() || c != 0)
            counts.push_back(c);
    }
    counts.push_back(t.finish(start + std::int64_t(stopMs) * 1000));
    if (total)
        *total = t.periods();
    return counts;
}

} // namespace

TEST(FrameTimeline, FramesAreRepeatedOrDroppedToFollowTheClock)
{
    struct Case {
        const char* what;
        int fps;
        std::vector<int> frames;
        int stop;
        std::vector<std::int64_t> counts;
        std::int64_t total;
    };
    const Case cases[] = {
        {"the camera at the movie's rate", 10, {0, 100, 200, 300, 400}, 500, {1, 1, 1, 1, 1}, 5},
        {"a slow camera: frames repeated", 10, {0, 300, 600}, 1000, {3, 3, 4}, 10},
        {"a fast camera: several frames in one period keep the last", 10, {0, 30, 60, 100, 130, 160}, 200, {0, 0, 1, 0, 0, 1}, 2},
        {"the first frame late: it fills from the start", 10, {350, 400}, 500, {4, 1}, 5},
        {"stopped right after the last frame: it still shows once", 10, {0, 100}, 120, {1, 1}, 2},
        {"an uneven rate", 15, {0, 70, 140, 210}, 1000, {1, 1, 1, 12}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t total = 0;
        // The leading zeros of dropped first frames are not reported by lay(): compare the tail.
        std::vector<std::int64_t> got = lay(c.fps, c.frames, c.stop, &total);
        std::vector<std::int64_t> want = c.counts;
        while (!want.empty() && want.front() == 0)
            want.erase(want.begin());
        EXPECT_EQ(got, want);
        EXPECT_EQ(total, c.total) << "the movie lasts as long as the recording";
    }
}

TEST(FrameTimeline, SixtySecondsPlaySixtySeconds)
{
    // A camera at an irregular 24-31 frames a second recorded at 15: exactly 900 periods.
    const std::int64_t start = 5'000'000;
    FrameTimeline t(15, start);
    std::int64_t at = start + 20'000;
    std::int64_t total = 0;
    for (int i = 0; at < start + 60'000'000; ++i) {
        total += t.arrive(at);
        at += 1'000'000 / (24 + i % 8);
    }
    total += t.finish(start + 60'000'000);
    EXPECT_EQ(total, 900);
    EXPECT_EQ(t.periods(), 900);
    FrameTimeline none(15, 0);
    EXPECT_EQ(none.finish(1'000'000), 0) << "no frame, nothing to write";
}
