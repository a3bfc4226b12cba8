/*
 * Checks movie recording through the camera window. Each test builds a CameraWindowFixture on the
 * pattern camera, clicks Record and feeds frames stamped from the fixture's clock with run or
 * deliver. It then ends the recording by Stop, by closing, by device loss or by a write failure,
 * and inspects the written AVI with probeStream and decodeVideoFrames. Refusals, warnings and
 * errors are read back from the scripted prompts by kind, and expectIdle is the shared check that
 * nothing is recording.
 */
#include "CameraWindowFixture.h"

#include "camera/CameraDialogs.h"
#include "platform/widgets/Lamp.h"
#include "support/VideoProbe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMediaDevices>
#include <QAudioDevice>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace fw::test;
using fw::media::PatternCamera;
using fw::media::patternFrameNumber;

namespace {

// The lamp colour expected whenever no movie is being recorded; expectIdle compares the shown
// colour against it.
const QColor kGreen(0, 200, 0);

// The not-recording state, checked before a start, after a stop and after each refusal or failure:
// the button offers Record, the lamp is steady green and recording() is false.
void expectIdle(const fw::camera::CameraWindow& w)
{
    EXPECT_EQ(w.btRecord->text(), QStringLiteral("Record"));
    EXPECT_FALSE(w.LED1->blinking());
    EXPECT_EQ(w.LED1->shownColour(), kGreen) << "steady green";
    EXPECT_FALSE(w.recording());
}

} // namespace

// Expects 3 s of camera time to give 3 s of movie at the FrameEdit default of 15 frames a second,
// although the camera delivers 30.
TEST(CameraWindowMovie, ThreeSecondsRecordedPlayThreeSeconds)
{
    CameraWindowFixture f;
    auto& w = *f.window;
    f.showVideo();
    w.DirectoryEdit1->setText(f.dir.root());
    // The test feeds frames faster than a camera; let them all wait for the encoder, so a
    // machine starved for a moment leaves none out.
    w.movieQueueLimit = 100;
    expectIdle(w);
    w.btRecord->click();
    // ASSERT ends the test here if recording never started, since every later check assumes a
    // running recording.
    ASSERT_TRUE(w.recording());
    EXPECT_EQ(w.btRecord->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(w.LED1->blinking());
    // While recording, the lamp blinks with red as its off colour and a 300 ms period.
    EXPECT_EQ(w.LED1->offColour(), QColor(Qt::red));
    EXPECT_EQ(w.LED1->blinkPeriod(), 300);
    EXPECT_FALSE(w.ComboBox2->isEnabled()) << "one device for the whole movie";
    // 90 frames, frame i stamped at 1000 + i * 1000000 / 30 us, so frame 20 at 667666 us and frame
    // 21 at 701000 us; afterwards the clock is set to 3000000 us.
    f.run(3.0, 30);
    w.btRecord->click();
    expectIdle(w);
    EXPECT_TRUE(w.ComboBox2->isEnabled());
    // The picture was switched on before recording, so stopping the movie leaves the camera
    // running.
    EXPECT_TRUE(f.camera->isRunning()) << "the picture stays live";

    const QString path = f.path(QStringLiteral("Capture.avi"));
    const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codecName, QStringLiteral("mjpeg")) << "Motion JPEG unless Compression... chose otherwise";
    EXPECT_EQ(probe.frameRate, QStringLiteral("15/1"));
    // 3 s at 15 frames a second: one packet for each of the 45 movie periods.
    EXPECT_EQ(probe.packets, 45);
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(320, 240));
    QString error;
    const std::vector<QImage> frames = decodeVideoFrames(path, &error);
    ASSERT_EQ(frames.size(), 45u) << error.toStdString();
    // Period 10 covers 666667 to 733333 us. Frames 20 (667666 us) and 21 (701000 us) fall in it
    // and frame 22 (734333 us) falls in period 11, so decoded frame 10 shows pattern number 21.
    EXPECT_EQ(patternFrameNumber(frames[10]), 21) << "period 10 shows the last frame captured in it";
}

// The codec in movieCodec and the rate in FrameEdit decide the stream's codec tag, frame rate and
// packet count.
TEST(CameraWindowMovie, CompressionAndRateChooseTheStream)
{
    // The dialog lists Motion JPEG first, opens on the codec it is given and offers three choices.
    EXPECT_EQ(fw::camera::CompressionDialog::offered().front(), fw::media::AviCodec::Mjpeg);
    fw::camera::CompressionDialog dialog(fw::media::AviCodec::Msvc);
    EXPECT_EQ(dialog.codec(), fw::media::AviCodec::Msvc);
    EXPECT_EQ(dialog.codecBox->count(), 3);

    CameraWindowFixture f;
    auto& w = *f.window;
    w.DirectoryEdit1->setText(f.dir.root());
    w.Edit1->setText(QStringLiteral("slow.avi"));
    w.movieCodec = fw::media::AviCodec::Msvc;
    w.FrameEdit->setValue(10);
    w.btRecord->click(); // the picture is off: recording connects the camera itself
    ASSERT_TRUE(w.recording());
    EXPECT_TRUE(f.camera->isRunning());
    // Eight frames 250 ms apart against a 10 fps movie, so each camera frame spans two or three
    // movie periods, and the 2 s still give 20 packets.
    f.run(2.0, 4); // a slow camera: each frame repeated
    w.btRecord->click();
    // The picture was off, so stopping the movie closes the camera again.
    EXPECT_FALSE(f.camera->isOpen()) << "released when neither picture nor movie needs it";
    const StreamProbe probe = probeStream(f.path(QStringLiteral("slow.avi")), QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok);
    // Microsoft Video 1 is checked by its codec tag rather than by its codec name.
    EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));
    EXPECT_EQ(probe.frameRate, QStringLiteral("10/1"));
    EXPECT_EQ(probe.packets, 20);
}

// Each Record click here is answered by a prompt and must leave the window idle, the camera closed
// and any existing file untouched.
TEST(CameraWindowMovie, QuestionsAndRefusalsBeforeRecording)
{
    CameraWindowFixture f;
    auto& w = *f.window;
    // An empty folder box gives an info prompt and no start.
    w.btRecord->click();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("info")), QStringList{QStringLiteral("Choose an output directory.")});
    expectIdle(w);

    // A folder that does not exist raises the folder question; the test queues no answer and
    // expects the window to stay idle.
    w.DirectoryEdit1->setText(f.path(QStringLiteral("movies")));
    w.btRecord->click();
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("confirm")).last().startsWith(QStringLiteral("The folder:\r\n")));
    expectIdle(w);

    w.DirectoryEdit1->setText(f.dir.root());
    const QString existing = f.path(QStringLiteral("Capture.avi"));
    // A movie of the same name already exists, and declining the replace question must leave its
    // bytes as they were.
    writeAll(existing, "an older movie");
    w.btRecord->click();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")).last(), existing + QStringLiteral(" already exists.\r\nDo you want to replace it?"));
    expectIdle(w);
    EXPECT_EQ(readAll(existing), QByteArray("an older movie")) << "No starts nothing";
    EXPECT_FALSE(f.camera->isOpen());

    // A name that cannot be made: the error names the file; nothing records.
    w.Edit1->setText(QStringLiteral("no/such/Capture.avi"));
    // A relative name whose folders do not exist under the chosen folder: opening the file fails,
    // and exactly one error names the full path.
    w.btRecord->click();
    ASSERT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error"))[0].contains(f.path(QStringLiteral("no/such/Capture.avi"))));
    expectIdle(w);
    EXPECT_FALSE(f.camera->isOpen());
}

// Two ways a recording ends without Stop, closing the window and losing the device, and both must
// leave a readable file.
TEST(CameraWindowMovie, ClosingOrLosingTheDeviceFinalisesTheMovie)
{
    {
        CameraWindowFixture f;
        auto& w = *f.window;
        w.DirectoryEdit1->setText(f.dir.root());
        w.btRecord->click();
        // 1 s of camera time at 10 frames a second; the movie runs at the default 15, so the close
        // must leave 15 packets.
        f.run(1.0, 10);
        w.close();
        const StreamProbe probe = probeStream(f.path(QStringLiteral("Capture.avi")), QStringLiteral("v"), true);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        EXPECT_EQ(probe.packets, 15);
        // Closing also releases the camera.
        EXPECT_FALSE(f.camera->isOpen());
    }
    {
        auto devices = PatternCamera::singleDevice(CameraWindowFixture::script());
        // The device is lost after its tenth frame, which run(2.0, 10) delivers at 901000 us, so
        // about one second of movie is written.
        devices[0].loseAfterFrames = 10;
        CameraWindowFixture f(devices);
        auto& w = *f.window;
        f.showVideo();
        w.DirectoryEdit1->setText(f.dir.root());
        w.btRecord->click();
        f.run(2.0, 10); // lost after 1 s
        // One error mentions the disconnection; the recording ends, the picture goes off and the
        // button offers Show Video again.
        ASSERT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1);
        EXPECT_TRUE(f.prompts.texts(QStringLiteral("error"))[0].contains(QLatin1String("disconnected")));
        expectIdle(w);
        EXPECT_EQ(w.btnOnOff->text(), QStringLiteral("Show Video"));
        const StreamProbe probe = probeStream(f.path(QStringLiteral("Capture.avi")), QStringLiteral("v"), true);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        // A lower bound only: 15 packets for the second recorded before the loss.
        EXPECT_GE(probe.packets, 15);
    }
}

// CheckBox4 asks for sound, and the expected result depends on whether the machine has a default
// audio input.
TEST(CameraWindowMovie, AudioIsRecordedWhenThereIsAnInputAndOtherwiseSaysSo)
{
    CameraWindowFixture f;
    auto& w = *f.window;
    w.DirectoryEdit1->setText(f.dir.root());
    w.CheckBox4->setChecked(true);
    w.btRecord->click();
    ASSERT_TRUE(w.recording());
    f.run(1.0, 10);
    w.btRecord->click();
    const bool haveInput = !QMediaDevices::defaultAudioInput().isNull();
    const StreamProbe sound = probeStream(f.path(QStringLiteral("Capture.avi")), QStringLiteral("a"));
    if (haveInput) {
        EXPECT_TRUE(sound.ok);
        // With an input, the audio stream must be 16-bit little-endian PCM.
        EXPECT_EQ(sound.codecName, QStringLiteral("pcm_s16le"));
    } else {
        // Without one, a single warning is shown and the file has no audio stream.
        EXPECT_EQ(f.prompts.texts(QStringLiteral("warn")),
                  QStringList{QStringLiteral("The movie is recorded without sound: there is no sound input device.")});
        EXPECT_FALSE(sound.ok);
    }
    // Either way the file itself must probe as valid.
    EXPECT_TRUE(probeStream(f.path(QStringLiteral("Capture.avi"))).ok);
}

// Simulates a full disk with the per-process file size limit and expects the recording to end on
// its own with one error, leaving a readable file.
TEST(CameraWindowMovie, AFullDiskEndsTheRecordingWithAnErrorAndAReadableFile)
{
    CameraWindowFixture f;
    auto& w = *f.window;
    w.DirectoryEdit1->setText(f.dir.root());
    w.movieCodec = fw::media::AviCodec::Uncompressed; // 230 KB a frame
    const QString path = f.path(QStringLiteral("Capture.avi"));
    // The old limit is kept so it can be put back before any assertion can return from the test.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
    rlimit full = old;
    full.rlim_cur = 1500 * 1024; // the disk fills after about six frames
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    w.btRecord->click();
    ASSERT_TRUE(w.recording());
    // One frame period at a time, giving the writer's thread time to take each frame: on a
    // busy machine frames delivered in one go are left out once its queues are full, and the
    // file would never reach the limit. 200 frames are 46 MB, far past it.
    bool reported = false;
    // The loop ends as soon as the recording stops on its own; 200 passes bound it.
    for (int i = 0; i < 200 && !reported; ++i) {
        f.run(0.1, 10);
        reported = QTest::qWaitFor([&] { return !w.recording(); }, 100);
    }
    // One last, longer wait in case the failure is reported after the loop's frames.
    if (!reported)
        reported = QTest::qWaitFor([&] { return !w.recording(); }, 10000);
    // The limit and the signal handler are restored before the ASSERTs below, which would
    // otherwise return with both still in force for the rest of the run.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(reported) << "the failure ends the recording by itself";
    ASSERT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1);
    const QString error = f.prompts.texts(QStringLiteral("error"))[0];
    // The message must name the file and say that it is too large.
    EXPECT_TRUE(error.contains(path) && error.contains(QLatin1String("too large"), Qt::CaseInsensitive)) << error.toStdString();
    expectIdle(w);
    const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok) << "what was written stays readable: " << probe.error.toStdString();
    // 1536000 bytes hold about six 230400-byte frames (320 x 240 x 3); the kept file must still
    // decode with at least three packets.
    EXPECT_GE(probe.packets, 3);
}

// Expects one warning at stop giving the count of frames left out, no error, and a movie that
// still spans the camera's 30 s.
TEST(CameraWindowMovie, FramesTheEncoderCannotTakeAreLeftOutAndReportedAtStop)
{
    // 300 frames 100 ms apart on the camera's clock, made in one go: Microsoft Video 1 takes
    // far longer for each than the camera needs, so once the writer's queues are full the
    // rest are left out.
    CameraWindowFixture f(PatternCamera::singleDevice(CameraWindowFixture::script({640, 480})));
    auto& w = *f.window;
    // Each reading of the clock advances it by 100 ms, so the frames are stamped 100 ms apart
    // without the test waiting.
    f.camera->setClock([&f] { return f.clockUs += 100'000; });
    w.DirectoryEdit1->setText(f.dir.root());
    w.movieCodec = fw::media::AviCodec::Msvc;
    w.FrameEdit->setValue(10);
    w.btRecord->click();
    ASSERT_TRUE(w.recording());
    // All 300 frames are made in one call, without the event loop running between them, unlike the
    // fixture's deliver.
    ASSERT_EQ(f.camera->deliver(300), 300);
    w.btRecord->click();
    expectIdle(w);
    const QString path = f.path(QStringLiteral("Capture.avi"));
    const QStringList warnings = f.prompts.texts(QStringLiteral("warn"));
    ASSERT_EQ(warnings.size(), 1);
    // The warning begins with the file's path, followed by the number of frames left out.
    const QRegularExpression note(QStringLiteral("^(.*): (\\d+) camera frames were left out because the encoder could not keep up"));
    const QRegularExpressionMatch m = note.match(warnings[0]);
    ASSERT_TRUE(m.hasMatch()) << warnings[0].toStdString();
    EXPECT_EQ(m.captured(1), path);
    // Records the count in the test report, since only bounds are checked, not an exact number.
    RecordProperty("framesLeftOut", m.captured(2).toInt());
    EXPECT_GT(m.captured(2).toInt(), 0);
    EXPECT_LT(m.captured(2).toInt(), 300);
    // Leaving frames out is reported as a warning here, not as an error.
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error")).isEmpty());
    const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));
    // 300 stamps 100 ms apart make 30 s, and the movie must last that long to within a quarter
    // second.
    EXPECT_NEAR(probe.duration, 30.0, 0.25) << "the movie still keeps time";
}
