#include "camera/MotionDetector.h"

#include <gtest/gtest.h>

using namespace fw::camera;
using Mode = MotionDetector::Mode;

namespace {

/// A 5 s timer on a clock the test moves.
struct FakeTimer : MotionDetector::Timer {
    long long now = 0;
    long long startedAt = -1;
    int starts = 0;
    bool isActive() const override { return startedAt >= 0; }
    void start() override
    {
        startedAt = now;
        ++starts;
    }
    void stop() override { startedAt = -1; }
    bool due() const { return isActive() && now - startedAt >= 5000; }
};

/// A grey picture whose level sets its similarity to the grey-128 picture: level 128 - k
/// differs by k everywhere, so s = 1 - k / 255.
QImage grey(int level)
{
    QImage img(8, 8, QImage::Format_BGR888);
    img.fill(QColor(level, level, level));
    return img;
}

struct DetectorRun {
    FakeTimer timer;
    MotionDetector detector{timer};
    std::vector<Mode> modes;
    int written = 0;

    /// One frame at time `ms`: the timer fires first if it is due, as the event loop would.
    MotionDetector::Step frame(long long ms, const QImage& picture)
    {
        timer.now = ms;
        if (timer.due())
            modes.push_back(detector.timerFired());
        const MotionDetector::Step s = detector.processFrame(picture);
        if (s.modeChanged)
            modes.push_back(s.mode);
        written += s.write ? 1 : 0;
        return s;
    }
};

} // namespace

TEST(MotionDetector, LearnsTheMeanFromTheSecondFrameIncludingTheFirstFramesOne)
{
    DetectorRun run;
    run.detector.reset();
    // Frames alternate between levels 128 and 127: s = 1 for the first, 1 - 1/255 after.
    auto s0 = run.frame(0, grey(128));
    EXPECT_DOUBLE_EQ(s0.similarity, 1.0);
    EXPECT_FALSE(run.timer.isActive()) << "the first frame is compared with itself";
    EXPECT_DOUBLE_EQ(run.detector.Threshold, 1.0);
    run.frame(100, grey(127));
    EXPECT_TRUE(run.timer.isActive()) << "the second frame starts the learning period";
    EXPECT_EQ(run.timer.startedAt, 100);
    int frames = 2;
    for (long long t = 200; t < 5100; t += 100, ++frames)
        run.frame(t, grey(frames % 2 ? 127 : 128));
    EXPECT_TRUE(run.detector.Learning);
    EXPECT_EQ(run.detector.LearnCount, 51);
    run.frame(5100, grey(127)); // the timer fires first: learning ends, this frame is tested
    EXPECT_FALSE(run.detector.Learning);
    EXPECT_NEAR(run.detector.Threshold, (1.0 + 50 * (1.0 - 1.0 / 255.0)) / 51.0, 1e-12);
    EXPECT_EQ(run.modes.front(), Mode::Learning);
    EXPECT_EQ(run.written, 1) << "steady noise is below a mean that counts the first 1: specified";
    EXPECT_EQ(run.modes.back(), Mode::Recording);
}

TEST(MotionDetector, ARecordingLastsFiveSecondsAndMotionDoesNotExtendIt)
{
    DetectorRun run;
    run.detector.reset();
    for (long long t = 0; t <= 5000; t += 100)
        run.frame(t, grey(128)); // a perfectly still scene: threshold 1
    run.frame(5100, grey(128));
    EXPECT_FALSE(run.detector.Learning);
    EXPECT_DOUBLE_EQ(run.detector.Threshold, 1.0);
    EXPECT_EQ(run.timer.starts, 1);
    run.frame(5200, grey(128));
    EXPECT_EQ(run.written, 0) << "no change, no recording";
    run.frame(6000, grey(100)); // motion: s < 1
    EXPECT_EQ(run.modes.back(), Mode::Recording);
    EXPECT_EQ(run.timer.startedAt, 6000);
    for (long long t = 6100; t < 11000; t += 100)
        run.frame(t, grey(t % 200 ? 60 : 200)); // motion all along
    EXPECT_EQ(run.timer.startedAt, 6000) << "not restarted by motion during the recording";
    EXPECT_EQ(run.written, 50) << "the first frame and every frame within the 5 s";
    run.frame(11000, grey(60)); // fires: back to watching; this frame is still (60 -> 60)
    EXPECT_EQ(run.modes.back(), Mode::Pause);
    EXPECT_EQ(run.written, 50);
    run.frame(11100, grey(10)); // the next change starts the next recording
    EXPECT_EQ(run.modes.back(), Mode::Recording);
    EXPECT_EQ(run.written, 51);
}

TEST(MotionDetector, AQuickRePressEndsTheNewLearningWhenTheOldTimerFires)
{
    DetectorRun run;
    run.detector.reset();
    run.frame(0, grey(128));
    run.frame(100, grey(126)); // timer started at 100
    // Released and pressed again at 2 s: the old timer keeps running.
    run.detector.reset();
    run.frame(2000, grey(128));
    run.frame(2100, grey(127));
    EXPECT_EQ(run.timer.startedAt, 100);
    run.frame(5100, grey(128)); // fires at 5100: learning ends after 3 s
    EXPECT_FALSE(run.detector.Learning);
    EXPECT_DOUBLE_EQ(run.detector.Threshold, (1.0 + 1.0 - 1.0 / 255.0) / 2.0);

    // A timer that fires before the new run learned any frame keeps it learning (no 0 / 0).
    DetectorRun early;
    early.detector.reset();
    early.frame(0, grey(128));
    early.frame(100, grey(120));
    early.detector.reset();
    early.timer.now = 5100;
    EXPECT_EQ(early.detector.timerFired(), Mode::Pause);
    EXPECT_TRUE(early.detector.Learning);
    EXPECT_EQ(early.detector.LearnCount, 0);
    EXPECT_FALSE(early.timer.isActive());
    early.frame(5200, grey(128));
    early.frame(5300, grey(120));
    EXPECT_TRUE(early.timer.isActive()) << "a full learning period starts at its second frame";
    EXPECT_TRUE(std::isfinite(early.detector.Threshold));
}

TEST(MotionDetector, FramesWithoutPixelsAreSkippedAndTheBuffersHoldTheLastTwo)
{
    DetectorRun run;
    run.detector.reset();
    EXPECT_TRUE(run.frame(0, QImage()).skipped);
    EXPECT_EQ(run.detector.FrameSlot, -1);
    EXPECT_EQ(run.detector.LearnCount, 0);
    const QImage a = grey(10), b = grey(20), c = grey(30);
    run.frame(10, a);
    EXPECT_EQ(run.detector.FrameA, a);
    EXPECT_EQ(run.detector.FrameB, a);
    run.frame(20, b);
    EXPECT_EQ(run.detector.FrameSlot, 1);
    EXPECT_EQ(run.detector.FrameA, b);
    run.frame(30, c);
    EXPECT_EQ(run.detector.FrameSlot, 0);
    EXPECT_EQ(run.detector.FrameB, c);
    EXPECT_EQ(run.detector.FrameA, b);
}
