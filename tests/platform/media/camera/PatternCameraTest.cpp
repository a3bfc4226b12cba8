/*
 * Tests the synthetic pattern camera and the V4L2 helper functions. Pattern frames are rendered
 * from a script of scenes and a frame number alone, with the number drawn into the picture so that
 * patternFrameNumber can read it back. PatternCamera serves these frames through the camera
 * interface, either on demand, where deliver produces them on the calling thread under an injected
 * clock, or in real time on a thread of its own. The V4L2 part checks node listing, capability
 * bits, text formatting and size choice through free functions and a scratch directory.
 */
#include "platform/media/camera/PatternCamera.h"
#include "platform/media/camera/V4l2Device.h"
#include "support/TestImages.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace fw::media;
using namespace fw::test;
using Kind = PatternScene::Kind;

TEST(PatternCamera, FramesAreDeterministicAndCarryTheirNumber)
{
    PatternScript script;
    script.size = {320, 240};
    // The scenes run back to back: noisy still picture for frames 0 to 4, a moving square for 5 to
    // 9, then a brightness step that, with length -1, covers every later frame, so frame 65535
    // still renders.
    script.scenes = {{Kind::StillNoise, 5, 6, 7, 0, 0}, {Kind::MovingSquare, 5}, {Kind::BrightnessStep, -1, 0, 1, 2, 40}};
    // The numbers cover the first and last frame of each scene and large values, so the drawn
    // number must carry at least 16 bits.
    for (std::uint64_t n : {0u, 3u, 4u, 5u, 9u, 10u, 11u, 12u, 13u, 1000u, 65535u}) {
        SCOPED_TRACE(n);
        const QImage a = renderPatternFrame(script, n);
        ASSERT_EQ(a.size(), QSize(320, 240));
        EXPECT_EQ(a.format(), QImage::Format_BGR888);
        EXPECT_TRUE(samePixels(a, renderPatternFrame(script, n))) << "same number, same picture";
        EXPECT_EQ(patternFrameNumber(a), int(n));
    }
    // Noise changes every frame but stays within its amplitude around the still scene.
    const QImage n0 = renderPatternFrame(script, 0), n1 = renderPatternFrame(script, 1);
    // Only the top 200 of 240 rows are compared: frames 10 and 11 are identical there yet read
    // back different numbers, so the number lies in the bottom 40 rows.
    EXPECT_FALSE(samePixels(n0.copy(0, 0, 320, 200), n1.copy(0, 0, 320, 200)));
    EXPECT_LE(maxArgbDifference(n0.copy(0, 0, 320, 200), n1.copy(0, 0, 320, 200)), 12);
    // The square moves 8 pixels a frame.
    const QImage s0 = renderPatternFrame(script, 5), s1 = renderPatternFrame(script, 6);
    EXPECT_FALSE(samePixels(s0.copy(0, 0, 320, 200), s1.copy(0, 0, 320, 200)));
    // The brightness step: the same still scene before frame 2 of the scene, 40 brighter after.
    const QImage b0 = renderPatternFrame(script, 10), b1 = renderPatternFrame(script, 11), b2 = renderPatternFrame(script, 12);
    EXPECT_TRUE(samePixels(b0.copy(0, 0, 320, 200), b1.copy(0, 0, 320, 200)));
    // The rise saturates: a red channel already above 215 ends at 255.
    EXPECT_EQ(qRed(b2.pixel(100, 10)), std::min(255, qRed(b1.pixel(100, 10)) + 40));

    PatternScript empty;
    empty.scenes = {{Kind::NoPixels, -1}};
    // A NoPixels scene renders a null image rather than a blank one.
    EXPECT_TRUE(renderPatternFrame(empty, 3).isNull());
    EXPECT_EQ(patternFrameNumber(QImage()), -1);
    EXPECT_EQ(patternFrameNumber(makeTestImage(320, 240)), -1) << "a picture without bar code";
}

TEST(PatternCamera, DeliversOnDemandThroughTheCameraInterface)
{
    PatternScript script;
    script.size = {160, 120};
    PatternCamera camera(PatternCamera::singleDevice(script));
    // The clock reads a local variable, so frame times are exact: frames delivered while it reads
    // 1000 carry 1000, and after it is set to 2000 the next frame carries 2000.
    std::int64_t now = 1000;
    camera.setClock([&] { return now; });
    const auto devices = camera.devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].label(), QStringLiteral("Framewell test pattern 1.0"));
    // deliver returns how many frames it produced; before open and start it produces none.
    EXPECT_EQ(camera.deliver(), 0) << "nothing before start";
    ASSERT_TRUE(camera.open(devices[0]));
    EXPECT_TRUE(camera.controls().empty());
    EXPECT_EQ(camera.inputs(), QStringList{QStringLiteral("Pattern")});
    ASSERT_EQ(camera.formats().size(), 1u);
    EXPECT_EQ(camera.formats()[0].minimum, QSize(160, 120));
    EXPECT_EQ(camera.formats()[0].maximum, QSize(1920, 1080));
    EXPECT_TRUE(camera.setCaptureSize({600, 400}));
    // 600 x 400 is not offered, so the nearest size, 640 x 480, is used, and later frames come at
    // that size rather than the script's 160 x 120.
    EXPECT_EQ(camera.captureMode().size, QSize(640, 480)) << "the nearest offered size";
    EXPECT_EQ(camera.captureMode().formatName, QStringLiteral("24-bit RGB"));

    std::vector<CameraFrame> tapped;
    camera.setFrameTap([&](const CameraFrame& f) { tapped.push_back(f); });
    QSignalSpy frames(&camera, &CameraSource::newFrame);
    ASSERT_TRUE(camera.start());
    // deliver(n) renders n frames synchronously on this thread.
    EXPECT_EQ(camera.deliver(3), 3);
    now = 2000;
    EXPECT_EQ(camera.deliver(), 1);
    EXPECT_EQ(frames.count(), 0) << "announced through the event queue";
    QCoreApplication::processEvents();
    EXPECT_EQ(frames.count(), 1) << "one announcement stands for all frames not yet seen";
    // The tap ran inside each deliver call, so it saw all four frames, sequences 0 to 3, even
    // though only one signal arrived.
    ASSERT_EQ(tapped.size(), 4u);
    EXPECT_EQ(tapped[3].timeUs, 2000);
    // frame() holds only the newest frame; its sequence and its drawn number agree at 3.
    EXPECT_EQ(camera.frame().sequence, 3u);
    EXPECT_EQ(patternFrameNumber(camera.frame().image), 3);
    EXPECT_EQ(camera.frame().image.size(), QSize(640, 480));
    EXPECT_EQ(camera.preview({320, 320}).size(), QSize(320, 240));
    camera.stop();
    // After stop, deliver produces nothing again.
    EXPECT_EQ(camera.deliver(), 0);
}

TEST(PatternCamera, OpenFailuresAndLostDevicesSayWhy)
{
    // Without a script singleDevice yields one default device; the copy gets its own id and label
    // plus an openError, so opening it fails with that text.
    auto devices = PatternCamera::singleDevice();
    devices.push_back(devices[0]);
    devices[1].info = {QStringLiteral("pattern:busy"), QStringLiteral("Busy cam"), QStringLiteral("2.0")};
    devices[1].openError = QStringLiteral("the device is busy");
    // The first device is lost after two frames, so deliver(5) returns 2 and the camera stops
    // running.
    devices[0].loseAfterFrames = 2;
    PatternCamera camera(devices);
    EXPECT_FALSE(camera.open(camera.devices()[1]));
    // The message joins the device label and its openError.
    EXPECT_EQ(camera.lastError(), QStringLiteral("Cannot use the camera \"Busy cam\": the device is busy."));
    // A device whose id is not in the list cannot be opened.
    EXPECT_FALSE(camera.open({QStringLiteral("pattern:none"), QStringLiteral("Gone"), {}}));

    ASSERT_TRUE(camera.open(camera.devices()[0]));
    QSignalSpy lost(&camera, &CameraSource::deviceLost);
    ASSERT_TRUE(camera.start());
    EXPECT_EQ(camera.deliver(5), 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(lost.count(), 1);
    // deviceLost also travels through the event queue, hence processEvents first; its first
    // argument is the reason text.
    EXPECT_TRUE(lost[0][0].toString().contains(QLatin1String("disconnected")));
    EXPECT_FALSE(camera.isRunning());
}

TEST(PatternCamera, RunsInRealTimeOnAThreadOfItsOwn)
{
    PatternScript script;
    script.size = {320, 240};
    script.rate = 50;
    PatternCamera camera(PatternCamera::singleDevice(script));
    // In real-time mode frames come from the camera's own thread at the script rate, 50 a second
    // here, so ten frames take about 0.2 s.
    camera.setRealTime(true);
    ASSERT_TRUE(camera.open(camera.devices()[0]));
    ASSERT_TRUE(camera.start());
    // The spy connects after start, so frames announced before that are missed; only at least one
    // signal is required.
    QSignalSpy frames(&camera, &CameraSource::newFrame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.framesProduced() >= 10; }, 10000));
    EXPECT_GE(frames.count(), 1);
    camera.stop();
    const auto after = camera.framesProduced();
    // 60 ms is three frame periods at 50 a second, long enough for a running thread to add frames.
    QTest::qWait(60);
    EXPECT_EQ(camera.framesProduced(), after) << "stop ends the thread";
}

TEST(V4l2Device, ListsCaptureNodesInNumberOrderAndReadsTheirBits)
{
    TempDir dir;
    // Only "video" followed by digits counts, so videoX and media0 are left out, and sorting is
    // numeric, so video10 follows video2.
    for (const char* name : {"video10", "video2", "video0", "videoX", "media0", "video1"})
        writeAll(dir.path(QString::fromLatin1(name)), "x");
    EXPECT_EQ(videoNodes(dir.root()), (QStringList{dir.path(QStringLiteral("video0")), dir.path(QStringLiteral("video1")),
                                                    dir.path(QStringLiteral("video2")), dir.path(QStringLiteral("video10"))}));

    // The standard V4L2 capability bits: video capture, metadata capture, streaming I/O, and the
    // flag saying the node's device caps are filled in.
    constexpr std::uint32_t capture = 0x1, meta = 0x00800000, streaming = 0x04000000, deviceCaps = 0x80000000;
    // The driver's capabilities come first and the node's device caps second; when device caps are
    // given they decide alone, so a metadata node of a capture driver is rejected.
    EXPECT_TRUE(capturesVideo(capture | streaming | meta | deviceCaps, capture | streaming));
    EXPECT_FALSE(capturesVideo(capture | streaming | meta | deviceCaps, meta | streaming)) << "a metadata node";
    // With device caps 0 the driver capabilities decide; capture without streaming is not enough.
    EXPECT_TRUE(capturesVideo(capture | streaming, 0)) << "old drivers without device caps";
    EXPECT_FALSE(capturesVideo(capture, 0)) << "no way to read frames";
    // The packed version 0x060100 splits into 6, 1, 0; a fourcc is read with its lowest byte as
    // the first character.
    EXPECT_EQ(versionText(0x060100), QStringLiteral("6.1.0"));
    EXPECT_EQ(fourccText(0x47504a4d), QStringLiteral("MJPG"));

    CameraFormat discrete;
    discrete.sizes = {{{160, 120}, {}}, {{640, 480}, {}}, {{1280, 720}, {}}};
    // Discrete sizes give the smallest offered size covering the request, or the largest when none
    // does; 0 x 0 thus gives 160 x 120.
    EXPECT_EQ(nearestSize(discrete, {320, 240}), QSize(640, 480));
    EXPECT_EQ(nearestSize(discrete, {640, 480}), QSize(640, 480));
    EXPECT_EQ(nearestSize(discrete, {4000, 3000}), QSize(1280, 720));
    EXPECT_EQ(nearestSize(discrete, {0, 0}), QSize(160, 120));
    CameraFormat stepwise;
    stepwise.minimum = {48, 32};
    stepwise.maximum = {1920, 1080};
    // A stepwise range clamps each side separately: 800 x 5000 keeps its width and is cut to
    // height 1080.
    EXPECT_EQ(nearestSize(stepwise, {0, 0}), QSize(48, 32));
    EXPECT_EQ(nearestSize(stepwise, {800, 5000}), QSize(800, 1080));
}

TEST(V4l2Camera, ListsNoCameraWhereThereIsNone)
{
    // This machine has no /dev/video nodes; the list is then empty and nothing opens.
    auto camera = createV4l2Camera();
    // On a machine with cameras the list may be non-empty, and each listed id must then be a
    // /dev/video path.
    for (const CameraDevice& d : camera->devices())
        EXPECT_TRUE(d.id.startsWith(QLatin1String("/dev/video")));
    EXPECT_FALSE(camera->open({QStringLiteral("/dev/video-none"), QStringLiteral("None"), {}}));
    // The error text carries the system's reason for the missing node.
    EXPECT_TRUE(camera->lastError().contains(QLatin1String("No such file"), Qt::CaseInsensitive)) << camera->lastError().toStdString();
    // start fails while no device is open.
    EXPECT_FALSE(camera->start());
}
