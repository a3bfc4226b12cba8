/*
 * Drives the motion detector window through the fixture's pattern camera, scripted prompts and
 * pinned clock, checking its controls, its learn-then-record cycle and the AVI it writes. Each
 * test builds a fixture, presses the capture button, delivers frames one at a time and fires the
 * five-second timer by hand. The order of deliveries and fires therefore decides whether the
 * detector is learning, paused or recording. Written files are checked afterwards by probing and
 * decoding them, using the frame numbers that the moving pattern frames carry. Failures are seen
 * through the texts the scripted prompts collected, not through real dialogs.
 */
#include "DetectorWindowFixture.h"

#include "camera/DateStamp.h"
#include "camera/ImageSimilarity.h"
#include "platform/widgets/LiveView.h"
#include "support/VideoProbe.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace fw::test;
using fw::camera::MotionDetector;
using fw::camera::MotionDetectorWindow;
using fw::media::PatternCamera;
using fw::media::patternFrameNumber;

// The constructor only reads the device lists, so every control shows its start state before any
// capture is pressed.
TEST(MotionDetectorWindow, DefaultsAndTheSourceLists)
{
    DetectorWindowFixture f;
    auto& w = *f.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Motion Detector"));
    EXPECT_EQ(w.size(), QSize(700, 505));
    EXPECT_EQ(w.FrameEdit->value(), 10);
    EXPECT_EQ(w.FrameEdit->minimum(), 1);
    EXPECT_EQ(w.FrameEdit->maximum(), 30);
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("320"));
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("240"));
    EXPECT_EQ(w.ModeLabel->text(), QStringLiteral("Pause"));
    EXPECT_EQ(w.ModeLabel->palette().color(QPalette::WindowText), MotionDetectorWindow::modeColour(MotionDetector::Mode::Pause));
    EXPECT_EQ(w.ModeLabel->toolTip(), QStringLiteral("Status"));
    EXPECT_TRUE(w.Label4->text().isEmpty());
    EXPECT_EQ(w.FilenameEdit1->text(), f.path(QStringLiteral("cap.avi"))) << "the documents folder + /cap.avi";
    EXPECT_EQ(w.FilenameEdit1->toolTip(), w.FilenameEdit1->text());
    EXPECT_EQ(w.Timer1->isActive(), false);
    EXPECT_EQ(w.ImageEnView3->size(), QSize(145, 76));
    ASSERT_EQ(w.ComboBox1->count(), 1);
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("Framewell test pattern 1.0"));
    EXPECT_EQ(w.ComboBox1->toolTip(), w.ComboBox1->currentText());
    ASSERT_EQ(w.ListBox1->count(), 1);
    EXPECT_EQ(w.ListBox1->item(0)->text(), QStringLiteral("24-bit RGB 160x120 to 1920x1080"));
    EXPECT_EQ(w.ComboBox2->currentText(), QStringLiteral("Pattern"));
    EXPECT_TRUE(w.btCapture->isEnabled());
    EXPECT_FALSE(f.camera->isOpen()) << "connected only to read the lists";
    EXPECT_NE(MotionDetectorWindow::modeColour(MotionDetector::Mode::Learning), MotionDetectorWindow::modeColour(MotionDetector::Mode::Recording));

    // The queued answer is taken by the next file dialog, so clicking the button changes the name
    // without showing a real dialog.
    f.prompts.fileAnswers.enqueue({f.path(QStringLiteral("elsewhere.avi")), 0});
    w.FilenameButton->click();
    EXPECT_EQ(w.FilenameEdit1->text(), f.path(QStringLiteral("elsewhere.avi")));
    EXPECT_EQ(w.FilenameEdit1->toolTip(), f.path(QStringLiteral("elsewhere.avi")));
    EXPECT_EQ(f.prompts.shown.last().filters, QStringList{QStringLiteral("AVI files (*.avi)")});

    // With an empty device list there is nothing to choose, and the capture button stays disabled.
    DetectorWindowFixture none(std::vector<PatternCamera::Device>{});
    EXPECT_EQ(none.window->ComboBox1->count(), 0);
    EXPECT_FALSE(none.window->btCapture->isEnabled());
}

// Walks one full cycle: ten learning frames, a fire that ends learning, two still frames, then six
// recorded frames ended by a second fire.
TEST(MotionDetectorWindow, LearnsThenRecordsFiveSecondsOfChangeIntoAnMsvcFile)
{
    DetectorWindowFixture f;
    auto& w = *f.window;
    // Checking the button starts capture at the Edit1 and Edit2 size of 320x240, and the detector
    // begins in learning.
    f.press();
    ASSERT_TRUE(f.camera->isRunning());
    EXPECT_EQ(w.Label4->text(), QStringLiteral("Capturing at 320x240 24-bit RGB"));
    EXPECT_TRUE(w.detector.Learning);

    f.deliver(); // frame 0: compared with itself
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(w.ModeLabel->text(), QStringLiteral("Pause"));
    // The timer's period starts only when the second frame shows learning, not on the first frame.
    f.deliver(); // frame 1: learning shows and the period starts
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.ModeLabel->text(), QStringLiteral("Learning"));
    EXPECT_EQ(w.ModeLabel->palette().color(QPalette::WindowText), MotionDetectorWindow::modeColour(MotionDetector::Mode::Learning));
    // 1 + 1 + 8 deliveries make ten learned frames, numbered 0 to 9.
    f.deliver(8); // frames 2..9, still noise
    EXPECT_EQ(w.detector.LearnCount, 10);
    f.fire();
    EXPECT_FALSE(w.detector.Learning);
    EXPECT_EQ(w.ModeLabel->text(), QStringLiteral("Pause"));
    EXPECT_DOUBLE_EQ(w.detector.Threshold, 1.0) << "a perfectly still scene";

    // The stamp goes on the shown picture only; the buffers keep the plain frames.
    EXPECT_TRUE(samePixels(w.detector.FrameB, fw::media::renderPatternFrame(DetectorWindowFixture::script(), 9)));
    // The pinned clock, 2024-07-05 13:02:03, in the de_DE short format gives the stamp text
    // 05.07.24 13:02:03.
    QImage stamped = fw::media::renderPatternFrame(DetectorWindowFixture::script(), 9);
    fw::camera::drawStamp(stamped, QStringLiteral("05.07.24 13:02:03"));
    EXPECT_TRUE(samePixels(w.ImageEnView1->image(), stamped));
    EXPECT_EQ(w.graph.size(), QSize(139, 70));

    // Frames 10 and 11 are still; 12 starts the moving scene: a recording of that frame and
    // every frame until the timer fires.
    f.deliver(2);
    EXPECT_EQ(w.ModeLabel->text(), QStringLiteral("Pause"));
    EXPECT_FALSE(w.Timer1->isActive());
    f.deliver();
    const int recordStart = 12;
    ASSERT_EQ(w.ModeLabel->text(), QStringLiteral("Recording"));
    EXPECT_EQ(w.ModeLabel->palette().color(QPalette::WindowText), MotionDetectorWindow::modeColour(MotionDetector::Mode::Recording));
    // Frame 12 plus five more is 6 frames appended before the fire returns the window to pause.
    f.deliver(5);
    f.fire();
    EXPECT_EQ(w.ModeLabel->text(), QStringLiteral("Pause"));
    const int written = 6;
    EXPECT_EQ(w.output.framesAppended(), written);
    // Releasing the button closes the camera and clears the capture caption.
    f.release();
    EXPECT_FALSE(f.camera->isOpen());
    EXPECT_TRUE(w.Label4->text().isEmpty());

    const StreamProbe probe = probeStream(f.path(QStringLiteral("cap.avi")), QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codecName, QStringLiteral("msvideo1"));
    EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));
    // A rate of 10/1 equals the FrameEdit default value of 10 checked in the first test.
    EXPECT_EQ(probe.frameRate, QStringLiteral("10/1"));
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(320, 240));
    EXPECT_EQ(probe.frames, written);
    EXPECT_EQ(probe.packets, written);
    QString error;
    const std::vector<QImage> frames = decodeVideoFrames(f.path(QStringLiteral("cap.avi")), &error);
    ASSERT_EQ(int(frames.size()), written) << error.toStdString();
    // Each decoded frame's number is read back from its pixels, so frame i must be 12 + i.
    for (int i = 0; i < written; ++i)
        EXPECT_EQ(patternFrameNumber(frames[std::size_t(i)]), recordStart + i) << "back to back, in order";
    // The stamp's white pixels survive the coding in the top-left corner.
    int white = 0;
    // Counts near-white pixels in a 100 by 12 corner: more than 20 shows that the stamp was coded
    // into the recorded frames as well.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 100; ++x)
            white += qGray(frames[0].pixel(x, y)) > 235 ? 1 : 0;
    EXPECT_GT(white, 20);
}

TEST(MotionDetectorWindow, AnExistingFileIsReplacedOnlyAfterYes)
{
    DetectorWindowFixture f;
    auto& w = *f.window;
    const QString path = f.path(QStringLiteral("cap.avi"));
    // A placeholder file makes the press ask before replacing it.
    writeAll(path, "keep me");
    // No confirm answer is queued for this first press.
    f.press();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")), QStringList{path + QStringLiteral(" already exists.\r\nDo you want to replace it?")});
    EXPECT_FALSE(w.btCapture->isChecked()) << "No: the button comes back up";
    EXPECT_FALSE(f.camera->isOpen());
    EXPECT_EQ(readAll(path), QByteArray("keep me"));
    // Queueing yes lets the second press replace the file and start the camera.
    f.prompts.confirmAnswers.enqueue(true);
    f.press();
    EXPECT_TRUE(f.camera->isRunning());
    f.release();
    EXPECT_TRUE(probeStream(path).ok) << "replaced by a valid AVI without frames";
}

TEST(MotionDetectorWindow, OutputFailuresAreReportedWithTheirFile)
{
    DetectorWindowFixture f;
    auto& w = *f.window;
    // An empty file name stops the press before the camera opens, with an info prompt but no
    // error.
    w.FilenameEdit1->clear();
    f.press();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("info")), QStringList{QStringLiteral("Choose an output directory.")});
    EXPECT_TRUE(w.btCapture->isChecked()) << "stays down";
    EXPECT_FALSE(f.camera->isOpen());
    f.release(); // the release steps, harmless
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error")).isEmpty());

    // A folder that does not exist makes the output fail to open, and the error must name the
    // whole path.
    const QString bad = f.path(QStringLiteral("missing/cap.avi"));
    w.FilenameEdit1->setText(bad);
    f.press();
    ASSERT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error"))[0].contains(bad)) << f.prompts.texts(QStringLiteral("error"))[0].toStdString();
    EXPECT_FALSE(f.camera->isOpen());
    EXPECT_TRUE(w.detector.Learning) << "the fields were reset before";
}

// Activating the window while capturing must not re-read the device lists or restart the camera.
TEST(MotionDetectorWindow, ActivationDuringDetectionTouchesNothing)
{
    DetectorWindowFixture f;
    auto& w = *f.window;
    f.press();
    f.deliver(3);
    // starts() counts camera starts, so an unchanged count proves that no restart happened.
    const int starts = f.camera->starts();
    w.FormActivate();
    EXPECT_TRUE(f.camera->isRunning());
    EXPECT_EQ(f.camera->starts(), starts);
    EXPECT_EQ(w.ListBox1->count(), 1);
    f.deliver();
    // Three learned frames before the activation plus one after it make 4.
    EXPECT_EQ(w.detector.LearnCount, 4) << "detection went on";
    f.release();
    w.FormActivate(); // stopped: the lists are read again, the camera left closed
    EXPECT_FALSE(f.camera->isOpen());
}

// Releasing leaves the running timer alone, so a press soon after inherits its period.
TEST(MotionDetectorWindow, AQuickRePressEndsLearningWithTheOldTimer)
{
    DetectorWindowFixture f;
    auto& w = *f.window;
    f.press();
    f.deliver(3);
    ASSERT_TRUE(w.Timer1->isActive());
    f.release();
    EXPECT_TRUE(w.Timer1->isActive()) << "the timer is left alone";
    // The first press created cap.avi, so the second press asks to replace it and needs a yes.
    f.prompts.confirmAnswers.enqueue(true); // the file now exists
    f.press();
    // Only two frames are learned before the old period fires, which ends learning with a count of
    // 2.
    f.deliver(2);
    f.fire(); // the old period ends the new learning early
    EXPECT_FALSE(w.detector.Learning);
    EXPECT_EQ(w.detector.LearnCount, 2);
    // The threshold is the mean of 1.0 and the similarity of the two buffered frames.
    EXPECT_NEAR(w.detector.Threshold, (1.0 + fw::camera::ImageSimilarity(w.detector.FrameA, w.detector.FrameB)) / 2, 1e-12);
}

TEST(MotionDetectorWindow, ALostDeviceEndsTheDetectionWithAReadableFile)
{
    auto devices = PatternCamera::singleDevice(DetectorWindowFixture::script());
    // The pattern device reports itself lost once 20 frames have been delivered.
    devices[0].loseAfterFrames = 20;
    DetectorWindowFixture f(devices);
    auto& w = *f.window;
    f.press();
    // Eleven frames (0 to 10) learn the still scene, and the fire then ends learning before the
    // moving frames arrive.
    f.deliver(11);
    f.fire();
    f.deliver(12); // recording from 12 on, lost after 20
    ASSERT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error"))[0].contains(QLatin1String("disconnected")));
    EXPECT_FALSE(w.btCapture->isChecked());
    EXPECT_FALSE(f.camera->isOpen());
    const StreamProbe probe = probeStream(f.path(QStringLiteral("cap.avi")), QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    // Every frame appended before the loss must be in the file, and at least one was.
    EXPECT_EQ(probe.packets, w.output.framesAppended());
    EXPECT_GT(probe.packets, 0);
}

TEST(MotionDetectorWindow, FramesWithoutPixelsAreSkippedAndClosingFinalises)
{
    auto devices = PatternCamera::singleDevice(DetectorWindowFixture::script());
    // Three frames without pixels come before the still scene.
    devices[0].script.scenes.insert(devices[0].script.scenes.begin(), {fw::media::PatternScene::Kind::NoPixels, 3});
    DetectorWindowFixture f(devices);
    auto& w = *f.window;
    f.press();
    // Empty frames store nothing, so no slot is filled and no graph is drawn.
    f.deliver(3);
    EXPECT_EQ(w.detector.FrameSlot, -1);
    EXPECT_TRUE(w.graph.isNull());
    // Only the two real frames count as learned, so the empty ones are not counted.
    f.deliver(2);
    EXPECT_EQ(w.detector.LearnCount, 2);
    w.close(); // while capturing: the camera goes and the file is finalised
    EXPECT_FALSE(f.camera->isOpen());
    EXPECT_TRUE(probeStream(f.path(QStringLiteral("cap.avi"))).ok);
}

// The window keeps a minimum of 700 by 500, and two controls stretch with the width.
TEST(MotionDetectorWindow, ResizeRules)
{
    DetectorWindowFixture f;
    auto& w = *f.window;
    w.resize(500, 300);
    QApplication::processEvents();
    EXPECT_GE(w.width(), 700);
    EXPECT_GE(w.height(), 500);
    w.resize(1000, 600);
    QApplication::processEvents();
    // At 1000 wide the filename panel is 640 and ImageEnView3 is 445; at the 700 start width the
    // same rule gives the first test's 145.
    EXPECT_EQ(w.FilenamePanel->width(), 1000 - 360);
    EXPECT_EQ(w.ImageEnView3->width(), 1000 - 555);
}

TEST(MotionDetectorWindow, ADeviceThatCannotBeOpenedIsReportedAndNothingStarts)
{
    auto devices = PatternCamera::singleDevice(DetectorWindowFixture::script());
    // With an open error the device cannot be read for its formats or started.
    devices[0].openError = QStringLiteral("the device is busy");
    DetectorWindowFixture f(devices);
    auto& w = *f.window;
    EXPECT_EQ(w.ListBox1->count(), 0) << "nothing to list from a device that does not open";
    f.press();
    // The error quotes the device name and appends the device's own reason.
    EXPECT_EQ(f.prompts.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Cannot use the camera \"Framewell test pattern\": the device is busy.")});
    EXPECT_FALSE(w.btCapture->isChecked());
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("cap.avi")))) << "no file for a detection that never started";
}
