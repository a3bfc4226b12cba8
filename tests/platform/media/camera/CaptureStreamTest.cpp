// The camera's read, decode and convert path. There is no V4L2 device on the test machines;
// libavdevice's lavfi input goes through the same demuxer API as its v4l2 input, so the live
// case runs on a real-time test source, and files stand in for the encodings cameras send.
#include "platform/media/camera/CaptureStream.h"
#include "support/ExternalTools.h"
#include "support/MediaFixtures.h"
#include "support/TestImages.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace fw::media;
using namespace fw::test;

namespace {

/// What a stream's callbacks saw.
struct Seen {
    // Guards tapped and reason, which the stream's thread writes while the test thread reads them.
    std::mutex mutex;
    std::vector<CameraFrame> tapped;
    // Counts frameReady calls; it is atomic because those calls come from the stream's thread.
    std::atomic<int> ready{0};
    std::atomic<bool> ended{false};
    QString reason;

    // The callbacks capture this object, so a Seen must outlive its stream; with tap false no tap
    // is set and only readiness and the end are recorded.
    CaptureStream::Callbacks callbacks(bool tap)
    {
        CaptureStream::Callbacks c;
        c.frameReady = [this] { ++ready; };
        if (tap)
            c.tap = [this](const CameraFrame& f) {
                std::lock_guard lock(mutex);
                tapped.push_back(f);
            };
        // The reason is stored under the lock before ended is raised, so a test that waits on
        // ended and then reads reason finds the message.
        c.ended = [this](const QString& why) {
            {
                std::lock_guard lock(mutex);
                reason = why;
            }
            ended = true;
        };
        return c;
    }
    // Takes the lock so qWaitFor can poll the count while frames are still being appended.
    std::size_t tappedCount()
    {
        std::lock_guard lock(mutex);
        return tapped.size();
    }
};

} // namespace

TEST(CaptureStream, ReadsDecodesAndConvertsALiveSourceThroughLibavdevice)
{
    Seen seen; // outlives the stream, whose thread calls it
    CaptureStream stream;
    QString error;
    // The realtime filter paces the lavfi test source at 30 frames a second, so frames arrive as
    // they would from a live camera rather than as fast as they can be generated.
    ASSERT_TRUE(stream.start({QStringLiteral("lavfi"), QStringLiteral("testsrc2=size=640x480:rate=30,realtime"), {}, false},
                             seen.callbacks(true), error))
        << error.toStdString();
    EXPECT_TRUE(stream.isRunning());
    EXPECT_EQ(stream.size(), QSize(640, 480));
    EXPECT_NEAR(stream.rate(), 30.0, 0.01);
    // Six frames at 30 a second need about 0.2 s; the 10 s limit only guards against a stalled
    // stream.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.tappedCount() >= 6; }, 10000));

    // The first frame is the source's first picture, in the right channel order: compare
    // with the ffmpeg program's own rendering of it.
    TempDir dir;
    // Renders the first picture of the same source to PNG without the realtime filter, which only
    // paces frames, giving a reference for tapped frame 0.
    const ToolResult r = runTool(QStringLiteral("ffmpeg"),
                                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                  QStringLiteral("-i"), QStringLiteral("testsrc2=size=640x480:rate=30"), QStringLiteral("-frames:v"),
                                  QStringLiteral("1"), dir.path(QStringLiteral("first.png"))});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    CameraFrame first;
    std::vector<CameraFrame> tapped;
    {
        std::lock_guard lock(seen.mutex);
        tapped = seen.tapped;
    }
    first = tapped.front();
    EXPECT_EQ(first.sequence, 0u);
    EXPECT_EQ(first.image.format(), QImage::Format_BGR888);
    // A PSNR above 30 dB allows for colour-conversion rounding, but swapped red and blue or a
    // flipped picture would fall far below it.
    EXPECT_GT(psnr(first.image, QImage(dir.path(QStringLiteral("first.png")))), 30.0);
    for (std::size_t i = 1; i < tapped.size(); ++i) {
        EXPECT_EQ(tapped[i].sequence, i) << "the tap sees every frame in order";
        EXPECT_GE(tapped[i].timeUs, tapped[i - 1].timeUs);
    }
    // Real time: six frames at 30 a second take at least 5/30 s.
    EXPECT_GE(tapped[5].timeUs - tapped[0].timeUs, 5 * 1000000 / 30 - 20000);

    // frame() gives the newest converted frame; at least six were tapped by now, so its sequence
    // is at least 5.
    const CameraFrame newest = stream.frame();
    ASSERT_FALSE(newest.isNull());
    EXPECT_EQ(newest.image.size(), QSize(640, 480));
    EXPECT_GE(newest.sequence, 5u);
    const QImage small = stream.preview(QSize(320, 320));
    // A 640 x 480 frame fitted into a 320 x 320 box scales by the smaller ratio, 0.5, giving 320 x
    // 240.
    EXPECT_EQ(small.size(), QSize(320, 240)) << "the preview fits the box, aspect kept";
    EXPECT_EQ(small.format(), QImage::Format_BGR888);
    EXPECT_EQ(stream.preview(QSize(2000, 2000)).size(), QSize(640, 480)) << "never enlarged";
    EXPECT_GE(seen.ready.load(), 6);

    stream.stop();
    EXPECT_FALSE(stream.isRunning());
    EXPECT_FALSE(seen.ended.load()) << "a stop asked for is not a lost stream";
    // After stop, frame() returns a null frame.
    EXPECT_TRUE(stream.frame().isNull());
}

TEST(CaptureStream, DecodesMotionJpegAndSkipsDamagedPictures)
{
    // The damaged copy checks that a picture that fails to decode is skipped and decoding
    // continues with the next packet.
    for (const char* name : {"mjpeg.avi", "mjpeg-damaged.avi"}) {
        SCOPED_TRACE(name);
        const QString path = mediaFixture(QString::fromLatin1(name));
        ASSERT_FALSE(path.isEmpty());
        Seen seen;
        CaptureStream stream;
        QString error;
        // With no input format named, the file's own container is probed; the false flag lets the
        // file run as fast as it decodes.
        ASSERT_TRUE(stream.start({{}, path, {}, false}, seen.callbacks(true), error)) << error.toStdString();
        EXPECT_EQ(stream.codecName(), QStringLiteral("mjpeg"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.ended.load(); }, 20000));
        EXPECT_EQ(seen.reason, QStringLiteral("the stream ended")) << "the end of a file is reported once";
        const std::size_t frames = seen.tappedCount();
        // Each of the 60 packets is either decoded to a tapped frame or counted as skipped.
        EXPECT_EQ(frames + stream.packetsSkipped() >= 60, true) << frames << " decoded";
        if (QString::fromLatin1(name).contains(QLatin1String("damaged")))
            EXPECT_GE(frames, 40u) << "one bad picture costs that picture only";
        else
            EXPECT_EQ(frames, 60u);
        const CameraFrame last = stream.frame();
        EXPECT_EQ(last.image.size(), QSize(320, 240));
        stream.stop();
    }
}

TEST(CaptureStream, PacesAFileToRealTimeWhenAsked)
{
    const QString path = mediaFixture(QStringLiteral("mjpeg.avi"));
    ASSERT_FALSE(path.isEmpty());
    Seen seen; // outlives the stream, whose thread calls it
    CaptureStream stream;
    QString error;
    ASSERT_TRUE(stream.start({{}, path, {}, true}, seen.callbacks(true), error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.tappedCount() >= 10; }, 10000));
    // The lock is held while reading tapped so the stream's thread cannot grow the vector during
    // the check.
    std::lock_guard lock(seen.mutex);
    // With pacing, ten frames of a 30-per-second file span at least 9/30 s, 300000 us; the 20000
    // us slack absorbs timer jitter.
    EXPECT_GE(seen.tapped[9].timeUs - seen.tapped[0].timeUs, 9 * 1000000 / 30 - 20000);
}

TEST(CaptureStream, ReportsWhatCannotBeOpened)
{
    struct Case {
        CaptureStream::Options options;
        const char* expected;
    };
    // An unknown input format, a missing device node and a filter graph that does not exist each
    // make start fail; the empty expected text only requires some message, since every string
    // contains it.
    const Case cases[] = {
        {{QStringLiteral("nosuchdevice"), QStringLiteral("x"), {}, false}, "no \"nosuchdevice\" input"},
        {{QStringLiteral("v4l2"), QStringLiteral("/dev/video-none"), {}, false}, "no such file"},
        {{QStringLiteral("lavfi"), QStringLiteral("nosuchfilter"), {}, false}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.url.toStdString());
        Seen seen;
        CaptureStream stream;
        QString error;
        EXPECT_FALSE(stream.start(c.options, seen.callbacks(false), error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.expected))) << error.toStdString();
        EXPECT_FALSE(stream.isRunning());
        EXPECT_TRUE(stream.frame().isNull());
    }
}

TEST(CaptureStream, NamesTheInputFormatOfEachCameraEncoding)
{
    // Camera fourcc codes map to ffmpeg's raw or compressed input format names; an unknown code
    // gives an empty string.
    EXPECT_EQ(ffmpegInputFormatFor(QStringLiteral("MJPG")), QStringLiteral("mjpeg"));
    EXPECT_EQ(ffmpegInputFormatFor(QStringLiteral("YUYV")), QStringLiteral("yuyv422"));
    EXPECT_EQ(ffmpegInputFormatFor(QStringLiteral("H264")), QStringLiteral("h264"));
    EXPECT_EQ(ffmpegInputFormatFor(QStringLiteral("NV12")), QStringLiteral("nv12"));
    EXPECT_TRUE(ffmpegInputFormatFor(QStringLiteral("ZZZZ")).isEmpty());
}
