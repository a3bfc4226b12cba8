/*
 * Checks that the recorder turns timed camera frames, and optional 16-bit PCM sound, into an AVI
 * whose contents the probe and decode helpers can read back. Every test frame is a pattern picture
 * that carries its own number, so a decoded picture tells which captured frame landed in which
 * output period. The tests cover mapping frame times onto the chosen rate, size padding and frame
 * repetition for a slow camera, failures on a path that cannot be made or a full disk, and the two
 * paces of a motion recording.
 */
#include "camera/MotionRecording.h"
#include "camera/MovieRecorder.h"
#include "platform/media/camera/PatternCamera.h"
#include "support/ExternalTools.h"
#include "support/TestImages.h"
#include "support/VideoProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <csignal>
#include <sys/resource.h>

using namespace fw::camera;
using namespace fw::test;
using fw::media::AviCodec;
using fw::media::CameraFrame;
using fw::media::patternFrameNumber;

namespace {

// Renders one moving-square pattern frame whose number can later be read back from the picture
// with patternFrameNumber; the time is in microseconds and the number is also stored in the frame
// itself.
CameraFrame frameAt(int number, std::int64_t timeUs, QSize size = {320, 240})
{
    fw::media::PatternScript script;
    script.size = size;
    script.scenes = {{fw::media::PatternScene::Kind::MovingSquare, -1}};
    return {fw::media::renderPatternFrame(script, std::uint64_t(number)), timeUs, std::uint64_t(number)};
}

/// Makes files larger than `bytes` fail to write (EFBIG) for as long as it lives: a full disk.
struct FileSizeLimit {
    // The limit in force before, which the destructor puts back.
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Without this, a write past the soft limit would raise SIGXFSZ and end the test process;
        // ignored, the write fails with EFBIG instead, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        // Only the soft limit changes, which stays within the hard one.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

} // namespace

// The camera runs at 30 frames a second and the file at 15, so each output period of 1/15 s
// receives two camera frames and must keep the later one.
TEST(MovieRecorder, LaysFramesOnTheRateByTheirTimesWithSound)
{
    TempDir dir;
    // A start time other than zero shows that frame times are measured from the time given to
    // start().
    const std::int64_t start = 7'000'000;
    MovieRecorder recorder;
    MovieRecorder::Settings s;
    s.path = dir.path(QStringLiteral("movie.avi"));
    s.framesPerSecond = 15;
    s.codec = AviCodec::Mjpeg;
    s.sampleRate = 44100;
    s.channels = 2;
    s.queueLimit = 100; // the loop below delivers faster than a camera: let every frame wait
    QString error;
    ASSERT_TRUE(recorder.start(s, start, error)) << error.toStdString();
    EXPECT_TRUE(recorder.isRecording());
    // A camera at 30 frames a second for 3 s, and 3 s of a 440 Hz tone in 100 ms pieces.
    std::vector<std::int16_t> tone(4410 * 2);
    // Thirty 100 ms pieces make 3 s: each delivers 4410 stereo sample frames, then the three
    // camera frames of those 100 ms.
    for (int k = 0; k < 30; ++k) {
        for (int i = 0; i < 4410; ++i)
            tone[std::size_t(2 * i)] = tone[std::size_t(2 * i + 1)] =
                std::int16_t(8000 * std::sin(2 * M_PI * 440 * (k * 4410 + i) / 44100.0));
        recorder.addAudio(tone.data(), 4410);
        for (int j = 0; j < 3; ++j) {
            const int n = 3 * k + j;
            // Frame n lies 1 ms after n/30 s; frame 3, for example, is at start + 101000 µs.
            recorder.addFrame(frameAt(n, start + 1000 + std::int64_t(n) * 1'000'000 / 30)); // 1 ms into each slot
        }
    }
    // Stopping 3 s after the start gives 3 × 15 = 45 periods, each written once.
    ASSERT_TRUE(recorder.stop(start + 3'000'000, error)) << error.toStdString();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.framesWritten(), 45);
    EXPECT_EQ(recorder.framesSkipped(), 0);

    const StreamProbe video = probeStream(s.path, QStringLiteral("v"), true);
    ASSERT_TRUE(video.ok) << video.error.toStdString();
    EXPECT_EQ(video.codecName, QStringLiteral("mjpeg"));
    EXPECT_EQ(video.frameRate, QStringLiteral("15/1"));
    EXPECT_EQ(video.packets, 45) << "3 s at 15 frames a second";
    const StreamProbe sound = probeStream(s.path, QStringLiteral("a"));
    ASSERT_TRUE(sound.ok) << sound.error.toStdString();
    EXPECT_EQ(sound.codecName, QStringLiteral("pcm_s16le"));
    EXPECT_EQ(sound.sampleRate, 44100);
    EXPECT_EQ(sound.channels, 2);
    // The sound as long as the pictures: its raw bytes, 4 a sample frame.
    const QString raw = dir.path(QStringLiteral("sound.raw"));
    const ToolResult r = runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), s.path,
                                                             QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c"),
                                                             QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("s16le"), raw});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    // 3 s × 44100 sample frames × 2 channels × 2 bytes = 529200 bytes, exactly as long as the
    // pictures.
    EXPECT_EQ(readAll(raw).size(), 3 * 44100 * 4);

    // Period k (from k/15 s) shows the last frame captured in it: frame 2k + 1.
    QString why;
    const std::vector<QImage> frames = decodeVideoFrames(s.path, &why);
    ASSERT_EQ(frames.size(), 45u) << why.toStdString();
    // Period k runs from 2k/30 s to (2k + 2)/30 s and holds frames 2k and 2k + 1; every seventh
    // period is checked, from frame 1 for period 0 to frame 85 for period 42.
    for (int k = 0; k < 45; k += 7)
        EXPECT_EQ(patternFrameNumber(frames[std::size_t(k)]), 2 * k + 1) << "period " << k;
}

// A camera at 4 frames a second recorded at 10: the 20 periods of 2 s must all be filled, so
// frames are repeated.
TEST(MovieRecorder, MsvcPadsTheSizeAndASlowCameraIsRepeated)
{
    TempDir dir;
    MovieRecorder recorder;
    MovieRecorder::Settings s;
    s.path = dir.path(QStringLiteral("slow.avi"));
    s.framesPerSecond = 10;
    s.codec = AviCodec::Msvc;
    QString error;
    ASSERT_TRUE(recorder.start(s, 0, error)) << error.toStdString();
    for (int n = 0; n < 8; ++n) // 4 frames a second for 2 s
        recorder.addFrame(frameAt(n, std::int64_t(n) * 250'000, {322, 242}));
    ASSERT_TRUE(recorder.stop(2'000'000, error)) << error.toStdString();
    const StreamProbe video = probeStream(s.path, QStringLiteral("v"), true);
    ASSERT_TRUE(video.ok);
    EXPECT_EQ(video.codecTag, QStringLiteral("msvc"));
    // The odd 322 × 242 picture comes back as 324 × 244 in the file.
    EXPECT_EQ(QSize(video.width, video.height), QSize(324, 244));
    EXPECT_EQ(video.packets, 20);
    // The settings name no sample rate or channels, so the file has a video stream only.
    EXPECT_FALSE(probeStream(s.path, QStringLiteral("a")).ok) << "no sound stream when none was asked";
}

// Two failures: a folder that does not exist, reported by start(), and a disk that fills while
// recording, reported through the failed callback.
TEST(MovieRecorder, AFileThatCannotBeMadeOrFillsTheDiskIsReportedAndStaysReadable)
{
    TempDir dir;
    {
        MovieRecorder recorder;
        MovieRecorder::Settings s;
        s.path = dir.path(QStringLiteral("missing/x.avi"));
        QString error;
        EXPECT_FALSE(recorder.start(s, 0, error));
        EXPECT_TRUE(error.contains(s.path)) << error.toStdString();
        EXPECT_FALSE(recorder.isRecording());
    }
    MovieRecorder recorder;
    MovieRecorder::Settings s;
    s.path = dir.path(QStringLiteral("full.avi"));
    s.codec = AviCodec::Uncompressed;
    s.framesPerSecond = 10;
    std::atomic<int> failures{0};
    // Atomic because the failure is met while the test thread only sleeps and polls, so the
    // callback may come from elsewhere.
    recorder.failed = [&](const QString&) { ++failures; };
    QString error;
    ASSERT_TRUE(recorder.start(s, 0, error)) << error.toStdString();
    {
        // An uncompressed 320 × 240 frame takes 230400 bytes at 3 bytes a pixel, so 2,000,000
        // bytes hold about eight; the limit is lifted when this block ends, before stop().
        const FileSizeLimit full(2'000'000); // room for about eight 320 x 240 frames
        for (int n = 0; n < 60; ++n)
            recorder.addFrame(frameAt(n, std::int64_t(n) * 100'000));
        // Give the recorder time to meet the full disk while the limit holds.
        for (int i = 0; i < 400 && failures.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Many later frames fail too, but the callback fires a single time.
    EXPECT_EQ(failures.load(), 1) << "reported once";
    // After a write failure, stop() reports failure and names the file.
    EXPECT_FALSE(recorder.stop(6'000'000, error));
    EXPECT_TRUE(error.contains(s.path)) << error.toStdString();
    const StreamProbe video = probeStream(s.path, QStringLiteral("v"), true);
    ASSERT_TRUE(video.ok) << "what was written stays a readable AVI: " << video.error.toStdString();
    EXPECT_GT(video.packets, 0);
    EXPECT_LT(video.packets, 60);
}

// Each pace gets its own file at 10 frames a second; append() takes pictures alone, so the frame
// time given to frameAt plays no part here.
TEST(MotionRecording, WritesBackToBackAndCountsWhatALiveSourceCouldNotWrite)
{
    TempDir dir;
    for (const MotionRecording::Pace pace : {MotionRecording::Pace::Wait, MotionRecording::Pace::Live}) {
        MotionRecording rec;
        const QString path = dir.path(pace == MotionRecording::Pace::Wait ? QStringLiteral("wait.avi") : QStringLiteral("live.avi"));
        QString error;
        ASSERT_TRUE(rec.create(path, 10, error, pace)) << error.toStdString();
        const int total = 20;
        for (int n = 0; n < total; ++n)
            ASSERT_TRUE(rec.append(frameAt(n, 0, {640, 480}).image, error)) << error.toStdString();
        ASSERT_TRUE(rec.close(error)) << error.toStdString();
        // Live may drop frames it cannot keep up with, but each of the 20 is either written or
        // counted as dropped.
        EXPECT_EQ(rec.framesAppended() + rec.framesDropped(), total) << "every frame written or counted";
        if (pace == MotionRecording::Pace::Wait)
            EXPECT_EQ(rec.framesDropped(), 0) << "waiting never drops";
        const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
        ASSERT_TRUE(probe.ok);
        // The file holds exactly the frames counted as appended, in the msvc format.
        EXPECT_EQ(probe.packets, rec.framesAppended());
        EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));
    }
}
