/*
 * Checks the stills side of the camera window: the state before and after first showing, switching
 * the picture on and off, date and time stamps, capture and save requests, freezing, file names
 * and folder questions, device choice and loss, interval work, resizing and the folder picker.
 * Each test builds a CameraWindowFixture, feeds frames with f.deliver, reads captures from
 * f.frames and prompts from f.prompts, and calls handlers such as Timer1Timer directly. The
 * interval timer is stopped and advanced with f.tick, so no test waits on real time.
 */
#include "CameraWindowFixture.h"

#include "camera/DateStamp.h"
#include "platform/widgets/Lamp.h"
#include "platform/widgets/LiveView.h"
#include "support/ExternalTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace fw::test;
using fw::media::PatternCamera;
using fw::media::patternFrameNumber;

namespace {

// Every entry text of a combo box in order, so whole lists can be compared at once.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

/// The pattern picture of frame n at the fixture's size.
QImage patternFrame(int n, QSize size = {320, 240})
{
    // Rendered from the fixture's own script, so it can be compared pixel for pixel with frame n
    // as delivered.
    return fw::media::renderPatternFrame(CameraWindowFixture::script(size), std::uint64_t(n));
}

} // namespace

// Built without showing, so the test sees the state both before and after the first show.
TEST(CameraWindow, FirstShowingFillsTheDeviceListAndTheDefaults)
{
    CameraWindowFixture f(PatternCamera::singleDevice(CameraWindowFixture::script()), false);
    auto& w = *f.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Video capture"));
    EXPECT_EQ(w.size(), QSize(680, 500));
    // Before the first show the date and time texts are still "0" and the label is empty.
    EXPECT_EQ(w.DateText, QStringLiteral("0"));
    EXPECT_EQ(w.TimeText, QStringLiteral("0"));
    EXPECT_TRUE(w.Label6->text().isEmpty());
    EXPECT_FALSE(f.texts.dotSeparators()) << "only showing the window switches the separators";
    w.show();
    QApplication::processEvents();
    // Showing switches the shared date texts to dot separators, which give the "05.07.24" and
    // "13.02.03" checked below.
    EXPECT_TRUE(f.texts.dotSeparators());
    // One entry for the single pattern device.
    EXPECT_EQ(items(w.ComboBox2), QStringList{QStringLiteral("Framewell test pattern 1.0")});
    EXPECT_EQ(w.ComboBox2->currentIndex(), 0);
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("Capture.avi"));
    EXPECT_EQ(w.FrameEdit->value(), 15);
    EXPECT_EQ(w.FrameEdit->minimum(), 1);
    EXPECT_EQ(w.FrameEdit->maximum(), 30);
    EXPECT_EQ(items(w.ComboBox6), (QStringList{"BMP", "JPG", "GIF", "TIF", "PCX", "PNG", "TGA", "WBMP", "PS", "PDF"}));
    EXPECT_EQ(w.ComboBox6->currentText(), QStringLiteral("BMP"));
    EXPECT_EQ(items(w.ComboBox1),
              (QStringList{"1 sec.", "2 sec.", "3 sec.", "5 sec.", "10 sec.", "20 sec.", "30 sec.", "1 min.", "5 min.", "10 min."}));
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("10 sec."));
    // The default "10 sec." interval gives a progress bar of 10 steps.
    EXPECT_EQ(w.ProgressBar->maximum(), 10);
    EXPECT_TRUE(w.DirectoryEdit1->text().isEmpty());
    EXPECT_FALSE(w.ProgressPanel->isVisible());
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_FALSE(w.CheckBox3->isChecked());
    EXPECT_FALSE(w.CheckBox4->isChecked());
    EXPECT_EQ(w.DateText, QStringLiteral("05.07.24"));
    EXPECT_EQ(w.TimeText, QStringLiteral("13.02.03"));
    EXPECT_EQ(w.btCapture->toolTip(), QStringLiteral("Captures a current image"));
    EXPECT_EQ(w.btCaptureCycle->toolTip(), QStringLiteral("Captures an images at a regular interval"));
    EXPECT_EQ(w.btSaveCycle->toolTip(), QStringLiteral("Saves an images at a regular interval to disk"));
    EXPECT_EQ(w.GroupBox1->title(), QStringLiteral(" Repetitive operation "));
    EXPECT_EQ(w.GroupBox3->title(), QStringLiteral(" Movie capture "));
    for (QWidget* c : std::initializer_list<QWidget*>{w.btCapture, w.btSave, w.btFreeze, w.btnOnOff, w.GroupBox1, w.GroupBox3})
        EXPECT_TRUE(c->isEnabled());
    EXPECT_TRUE(w.LED1->blinking() == false && w.LED1->shownColour() == QColor(0, 200, 0)) << "steady green";

    // The clock: every second the texts and the label follow.
    f.now = f.now.addSecs(61);
    w.Timer1Timer();
    EXPECT_EQ(w.Label6->text(), QStringLiteral("05.07.24_13.03.04"));
    // The clock timer runs at one second and is already active after the first show.
    EXPECT_EQ(w.Timer1->interval(), 1000);
    EXPECT_TRUE(w.Timer1->isActive());
}

// An empty device list: every control that needs a camera is disabled, and each configure button
// only reports that its dialog is not available.
TEST(CameraWindow, WithoutACameraOnlyTheConfigureButtonsRemain)
{
    CameraWindowFixture f(std::vector<PatternCamera::Device>{});
    auto& w = *f.window;
    EXPECT_EQ(w.ComboBox2->count(), 0);
    for (QWidget* c : std::initializer_list<QWidget*>{w.btCapture, w.btSave, w.btFreeze, w.btnOnOff, w.GroupBox1, w.GroupBox3})
        EXPECT_FALSE(c->isEnabled());
    for (QPushButton* b : {w.btSource, w.btFormat, w.btDisplay}) {
        EXPECT_TRUE(b->isEnabled());
        b->click();
    }
    EXPECT_EQ(f.prompts.texts(QStringLiteral("info")),
              (QStringList{"Configure Source dialog not available", "Configure Format dialog not available",
                           "Configure Display dialog not available"}));
}

// With a device present, the pattern camera still offers none of the three dialogs, and the camera
// is closed again afterwards.
TEST(CameraWindow, ThePatternSourceHasNoDialogsOfItsOwn)
{
    CameraWindowFixture f;
    f.window->btSourceClick();
    f.window->btFormatClick();
    f.window->btDisplayClick();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("info")),
              (QStringList{"Configure Source dialog not available", "Configure Format dialog not available",
                           "Configure Display dialog not available"}));
    EXPECT_FALSE(f.camera->isOpen()) << "connected for the dialog only";
}

// Show Video opens and starts the camera and shows the size line, but the view stays empty until
// the first frame.
TEST(CameraWindow, ShowVideoConnectsShowsTheSizeAndThePicture)
{
    CameraWindowFixture f;
    auto& w = *f.window;
    EXPECT_FALSE(w.Label5->isVisible());
    w.btnOnOff->click();
    EXPECT_EQ(w.btnOnOff->text(), QStringLiteral("Hide Video"));
    EXPECT_TRUE(f.camera->isRunning());
    EXPECT_TRUE(w.Label8->text().isEmpty()) << "\"Connecting...\" is gone once connected";
    EXPECT_TRUE(w.Label5->isVisible());
    EXPECT_EQ(w.Label5->text(), QStringLiteral("Video size: 320x240"));
    EXPECT_EQ(w.ImageEnVideoView1->pictureSize(), QSize(320, 240));
    EXPECT_TRUE(w.ImageEnVideoView1->image().isNull());
    // Frames 0, 1 and 2 arrive, and the view keeps only the last.
    f.deliver(3);
    ASSERT_FALSE(w.ImageEnVideoView1->image().isNull());
    EXPECT_EQ(patternFrameNumber(w.ImageEnVideoView1->image()), 2) << "the newest frame shows";
    EXPECT_TRUE(f.frames.isEmpty()) << "no request, nothing captured";
    // Hide Video closes the camera and clears the view.
    w.btnOnOff->click();
    EXPECT_EQ(w.btnOnOff->text(), QStringLiteral("Show Video"));
    EXPECT_FALSE(f.camera->isOpen());
    EXPECT_TRUE(w.ImageEnVideoView1->image().isNull());
}

// For each combination of the date (CheckBox2) and time (CheckBox3) boxes, one capture is served
// by the next frame, whose number equals the case index n.
TEST(CameraWindow, StampTableAndCaptions)
{
    struct Case {
        bool date, time;
        const char* text; ///< empty: no stamp
    };
    // With both boxes, date and time are joined by one space; with neither, nothing is drawn.
    const Case cases[] = {{false, false, ""}, {true, false, "05.07.24"}, {false, true, "13.02.03"}, {true, true, "05.07.24 13.02.03"}};
    CameraWindowFixture f;
    auto& w = *f.window;
    f.showVideo();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        w.CheckBox2->setChecked(c.date);
        w.CheckBox3->setChecked(c.time);
        w.btCapture->click();
        f.deliver();
        ASSERT_EQ(f.frames.size(), n + 1);
        const CameraWindowFixture::Frame& got = f.frames.last();
        // The stamp options change only the picture, never the caption.
        EXPECT_EQ(got.caption, QStringLiteral("05.07.24_13.02.03")) << "the caption is always date_time";
        QImage expected = patternFrame(n);
        fw::camera::drawStamp(expected, QString::fromLatin1(c.text));
        // The captured picture must equal the rendered frame with drawStamp applied to the same
        // text.
        EXPECT_TRUE(samePixels(got.picture, expected));
        int changed = 0;
        const QImage plain = patternFrame(n);
        // Scans the top-left 160 x 16 pixels: every pixel that differs from the plain frame must
        // be pure white, and some must differ exactly when there is stamp text.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 160; ++x)
                if (got.picture.pixel(x, y) != plain.pixel(x, y)) {
                    ++changed;
                    ASSERT_EQ(got.picture.pixel(x, y), qRgb(255, 255, 255));
                }
        EXPECT_EQ(changed > 0, QString::fromLatin1(c.text).size() > 0);
        ++n;
    }
}

// Besides waiting requests, checks that freezing holds one picture for both the view and every
// capture and save served while frozen.
TEST(CameraWindow, RequestsWaitForTheNextFrameAndFreezeKeepsTheFrozenPicture)
{
    CameraWindowFixture f;
    auto& w = *f.window;
    // Picture off: a capture waits as a flag and is served by the first frame that comes.
    w.btCaptureClick();
    EXPECT_TRUE(w.requests.CapturePending);
    // Running the event loop alone serves nothing; only a frame does.
    QApplication::processEvents();
    EXPECT_TRUE(f.frames.isEmpty());
    f.showVideo();
    f.deliver(5); // frames 0..4: the first one serves the capture
    ASSERT_EQ(f.frames.size(), 1);
    EXPECT_EQ(patternFrameNumber(f.frames[0].picture), 0);

    // Freeze on frame 4: the view and the still image keep it while frames go on.
    w.btFreeze->click();
    EXPECT_EQ(w.btFreeze->text(), QStringLiteral("UnFreeze"));
    // ImageEnView1 holds the still picture that later requests are served from.
    EXPECT_EQ(patternFrameNumber(w.ImageEnView1), 4);
    EXPECT_EQ(patternFrameNumber(w.ImageEnVideoView1->image()), 4);
    f.deliver(5); // 5..9
    EXPECT_EQ(patternFrameNumber(w.ImageEnVideoView1->image()), 4) << "the view stays frozen";
    w.btCaptureClick();
    w.DirectoryEdit1->setText(f.dir.root());
    w.btSaveClick();
    // The saved file is named date_time with the default BMP extension.
    f.deliver(); // frame 10 serves both, with the frozen picture
    ASSERT_EQ(f.frames.size(), 2);
    EXPECT_EQ(patternFrameNumber(f.frames[1].picture), 4);
    const QString saved = f.path(QStringLiteral("05.07.24_13.02.03.bmp"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(patternFrameNumber(QImage(saved)), 4);

    // UnFreeze: the live frame again; a save served by the same frame as a still copy writes it.
    w.btFreeze->click();
    EXPECT_EQ(w.btFreeze->text(), QStringLiteral("Freeze"));
    w.btCaptureClick();
    f.deliver(); // 11
    EXPECT_EQ(patternFrameNumber(f.frames.last().picture), 11);
    EXPECT_EQ(patternFrameNumber(w.ImageEnVideoView1->image()), 11);
}

// Save requests without a folder, with and without a trailing separator, onto an existing name and
// into a missing folder.
TEST(CameraWindow, SaveNamesQuestionsAndTheResolution)
{
    CameraWindowFixture f;
    auto& w = *f.window;
    f.showVideo();
    f.resolution = 300;
    // With no folder, the next frame answers the save with an info prompt.
    w.btSaveClick();
    f.deliver();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("info")), QStringList{QStringLiteral("Choose an output directory.")});
    EXPECT_FALSE(w.requests.SavePending) << "a save request is cleared all the same";

    // Typed without the trailing separator, PNG: written with 300 dpi.
    w.DirectoryEdit1->setText(f.dir.root());
    // Index 5 of the format list is PNG.
    w.ComboBox6->setCurrentIndex(5);
    w.btSaveClick();
    f.deliver();
    const QString png = f.path(QStringLiteral("05.07.24_13.02.03.png"));
    ASSERT_TRUE(QFileInfo::exists(png));
    const IdentifyResult id = identify(png);
    // The PNG carries f.resolution, 300, as its dots per inch.
    EXPECT_NEAR(id.dpiX(), 300, 1);
    EXPECT_EQ(QSize(id.width, id.height), QSize(320, 240));
    // The same second again, typed with the separator: the same name, so the question.
    w.DirectoryEdit1->setText(f.dir.root() + QLatin1Char('/'));
    w.btSaveClick();
    f.deliver();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")), QStringList{png + QStringLiteral(" already exists.\r\nDo you want to replace it?")});
    // Frame 0 went to the folderless save and frame 1 was written; frame 2 met the question, and
    // with no answer queued the file still holds frame 1.
    EXPECT_EQ(patternFrameNumber(QImage(png)), 1) << "No keeps the first";

    // A missing folder: asked, created on Yes.
    w.DirectoryEdit1->setText(f.path(QStringLiteral("stills")));
    // A queued Yes answers the folder question, so the folder is made and the file written into
    // it.
    f.prompts.confirmAnswers.enqueue(true);
    w.btSaveClick();
    f.deliver();
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("confirm")).last().startsWith(QStringLiteral("The folder:\r\n")));
    EXPECT_TRUE(QFileInfo::exists(f.path(QStringLiteral("stills/05.07.24_13.02.03.png"))));
}

// Frames, button presses and an interval end that arrive while a question is open must not
// re-enter the frame handler; they only raise flags, which the next frame serves afterwards.
TEST(CameraWindow, TheFrameHandlerNeverRunsInsideItself)
{
    CameraWindowFixture f;
    auto& w = *f.window;
    f.showVideo();
    w.DirectoryEdit1->setText(f.dir.root());
    writeAll(f.path(QStringLiteral("05.07.24_13.02.03.bmp")), "old");
    // While the replace question is open: frames arrive, an interval ends, Capture is pressed.
    int framesDuringQuestion = 0;
    // Runs while each prompt is open. Only the replace question reacts, raising both requests and
    // delivering frames 1 to 3.
    f.prompts.whileOpen = [&](const ScriptedPrompts::Shown& p) {
        if (p.kind != QLatin1String("confirm"))
            return;
        w.btCaptureClick();
        w.btSaveClick();
        f.deliver(3);
        framesDuringQuestion += 3;
    };
    w.btSaveClick();
    f.deliver();
    EXPECT_EQ(framesDuringQuestion, 3);
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")).size(), 1) << "one question open at a time";
    EXPECT_TRUE(f.frames.isEmpty()) << "frames during the question serve nothing";
    EXPECT_TRUE(w.requests.CapturePending) << "requests raised meanwhile stay flags";
    EXPECT_TRUE(w.requests.SavePending);
    f.prompts.whileOpen = nullptr;
    // Frame 4 serves the capture, and the save finds the old file again, so a second question is
    // asked.
    f.deliver(); // frame 4 serves them now, and asks again about the same name
    ASSERT_EQ(f.frames.size(), 1);
    EXPECT_EQ(patternFrameNumber(f.frames[0].picture), 4);
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")).size(), 2);
    // Both flags are cleared once they have been served.
    EXPECT_FALSE(w.requests.any());
}

// Device ids skip a number, so a combo position must map to its entry's own device, not to an id
// built from the index.
TEST(CameraWindow, EachEntryKeepsItsDeviceAcrossGapsInTheNumbers)
{
    auto devices = PatternCamera::singleDevice(CameraWindowFixture::script({160, 120}));
    devices[0].info = {QStringLiteral("/dev/video0"), QStringLiteral("Cam A"), QStringLiteral("1.0")};
    // A copy of the first entry, then given its own id, name, version and picture size.
    devices.push_back(devices[0]);
    devices[1].info = {QStringLiteral("/dev/video2"), QStringLiteral("Cam B"), QStringLiteral("2.0")};
    devices[1].script.size = {320, 240};
    CameraWindowFixture f(devices);
    auto& w = *f.window;
    EXPECT_EQ(items(w.ComboBox2), (QStringList{"Cam A 1.0", "Cam B 2.0"}));
    f.showVideo();
    EXPECT_EQ(f.camera->device().id, QStringLiteral("/dev/video0"));
    w.ComboBox2->setCurrentIndex(1);
    // The change handler is called directly after the index is set.
    w.ComboBox2Change(1);
    EXPECT_EQ(f.camera->device().id, QStringLiteral("/dev/video2")) << "position 1 is /dev/video2, not /dev/video1";
    // The picture was on, so changing the device reconnects it, now at the second device's
    // 320x240.
    EXPECT_EQ(w.btnOnOff->text(), QStringLiteral("Hide Video")) << "switched off and on again";
    EXPECT_EQ(w.Label5->text(), QStringLiteral("Video size: 320x240"));
}

// An open failure is reported with the device's name and reason and leaves the picture off; a
// device lost while streaming is reported and switches the picture off.
TEST(CameraWindow, ADeviceThatCannotBeOpenedOrIsLostIsReported)
{
    auto devices = PatternCamera::singleDevice(CameraWindowFixture::script());
    devices.push_back(devices[0]);
    devices[1].info = {QStringLiteral("pattern:busy"), QStringLiteral("Busy cam"), QStringLiteral("1.0")};
    devices[1].openError = QStringLiteral("the device is busy");
    devices[0].loseAfterFrames = 3;
    CameraWindowFixture f(devices);
    auto& w = *f.window;
    w.ComboBox2->setCurrentIndex(1);
    w.ComboBox2Change(1);
    w.btnOnOffClick();
    // Label8's connecting text is cleared again after the failure.
    EXPECT_EQ(f.prompts.texts(QStringLiteral("error")), QStringList{QStringLiteral("Cannot use the camera \"Busy cam\": the device is busy.")});
    EXPECT_TRUE(w.Label8->text().isEmpty());
    EXPECT_EQ(w.btnOnOff->text(), QStringLiteral("Show Video"));

    w.ComboBox2->setCurrentIndex(0);
    w.ComboBox2Change(0);
    w.btnOnOffClick();
    ASSERT_EQ(w.btnOnOff->text(), QStringLiteral("Hide Video"));
    // The last two frames are lost with the device; the picture turns off, the view empties and
    // the camera is closed.
    f.deliver(5); // lost after 3
    ASSERT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 2);
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error"))[1].contains(QLatin1String("disconnected")));
    EXPECT_EQ(w.btnOnOff->text(), QStringLiteral("Show Video"));
    EXPECT_TRUE(w.ImageEnVideoView1->image().isNull());
    EXPECT_FALSE(f.camera->isOpen());
}

// The capture cycle raises a capture at its start and again after each full interval, counted in
// timer ticks.
TEST(CameraWindow, IntervalCaptureRaisesARequestEveryIntervalUntilStop)
{
    CameraWindowFixture f;
    auto& w = *f.window;
    f.showVideo();
    w.ComboBox1->setCurrentIndex(0);
    // "1 sec." is four 250 ms ticks, so the progress bar runs to 4.
    w.ComboBox1Change(0); // "1 sec.": 4 ticks of 250 ms
    EXPECT_EQ(w.IntervalTimer->interval(), 250);
    EXPECT_EQ(w.ProgressBar->maximum(), 4);
    w.btCaptureCycle->click();
    EXPECT_TRUE(w.IntervalTimer->isActive());
    EXPECT_TRUE(w.ProgressPanel->isVisible());
    // Stopped, so that only f.tick advances the count.
    w.IntervalTimer->stop(); // the test ticks by hand
    EXPECT_TRUE(w.requests.CapturePending);
    f.deliver();
    EXPECT_TRUE(f.frames.isEmpty()) << "starting does not attach the handler: the first image waits for the interval";
    f.tick(3);
    EXPECT_EQ(w.ProgressBar->value(), 3);
    f.tick();
    EXPECT_EQ(w.ProgressBar->value(), 4);
    f.deliver();
    ASSERT_EQ(f.frames.size(), 1);
    f.tick(4);
    f.tick(4);
    f.deliver(); // two intervals without a frame give one image, not two
    EXPECT_EQ(f.frames.size(), 2);

    // Switching from "10 min." to "1 sec." at count 7 ends the interval at the next tick.
    w.ComboBox1Change(9);
    // Seven ticks into the long interval leave the count at 7, already past the four ticks of the
    // "1 sec." chosen next.
    f.tick(7);
    EXPECT_EQ(w.schedule.TickCount, 7);
    w.ComboBox1Change(0);
    // The count is beyond the new length, so this tick ends the interval and raises a capture.
    f.tick();
    f.deliver();
    EXPECT_EQ(f.frames.size(), 3);

    w.btCaptureClick(); // a single capture pending when Stop comes is discarded too
    // Stop hides the progress, stops the timer, resets the bar and drops every pending request,
    // including the single capture.
    w.btStop->click();
    EXPECT_FALSE(w.ProgressPanel->isVisible());
    EXPECT_FALSE(w.IntervalTimer->isActive());
    EXPECT_EQ(w.ProgressBar->value(), 0);
    EXPECT_FALSE(w.requests.any());
    f.deliver();
    EXPECT_EQ(f.frames.size(), 3);
}

// A failing step stops its cycle after a single error, while a declined folder question does not
// stop it.
TEST(CameraWindow, IntervalWorkStopsAtTheFirstFailureButKeepsAsking)
{
    {
        CameraWindowFixture f;
        auto& w = *f.window;
        f.showVideo();
        // appendFrame now shows an error and returns false.
        f.appendSucceeds = false;
        w.btCaptureClick(); // attaches the handler, so the cycle's first request is served at once
        w.btCaptureCycleClick();
        w.IntervalTimer->stop();
        f.deliver();
        EXPECT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1);
        EXPECT_FALSE(w.schedule.CaptureCycleOn) << "interval capture stops at the first failed AppendFrame";
        EXPECT_FALSE(w.ProgressPanel->isVisible());
        // Ten more ticks and another frame bring no second error.
        f.tick(10);
        f.deliver();
        EXPECT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1) << "one error";
    }
    {
        // A folder that does not exist: the question comes every interval; No keeps the cycle.
        CameraWindowFixture f;
        auto& w = *f.window;
        f.showVideo();
        w.DirectoryEdit1->setText(f.path(QStringLiteral("later")));
        // Index 3 is "5 sec.", and the test ends each interval with five ticks.
        w.ComboBox1Change(3);
        w.btSaveClick();
        w.btSaveCycleClick();
        w.IntervalTimer->stop();
        f.deliver();
        f.tick(5);
        f.deliver();
        // One question for the first pending save and one after the interval; with no answer
        // queued, the folder is not made and the cycle goes on.
        EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")).size(), 2);
        EXPECT_TRUE(w.schedule.SaveCycleOn);
        // Now a folder that cannot be made (its parent is missing): one error, the cycle stops.
        w.DirectoryEdit1->setText(f.path(QStringLiteral("no/such")));
        f.prompts.confirmAnswers.enqueue(true);
        // The queued Yes is used at the next interval end, where creating the folder fails.
        f.tick(5);
        f.deliver();
        EXPECT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1);
        EXPECT_TRUE(f.prompts.texts(QStringLiteral("error"))[0].contains(f.path(QStringLiteral("no/such"))));
        EXPECT_FALSE(w.schedule.SaveCycleOn);
        f.tick(5);
        f.deliver();
        // Two declined questions, the accepted third and one error make four prompts.
        EXPECT_EQ(f.prompts.shown.size(), 4) << "nothing more after the stop";
    }
}

// The window keeps at least 680 x 300, and at 900 wide the folder row and the format list are
// placed from the right edge.
TEST(CameraWindow, ResizeRules)
{
    CameraWindowFixture f;
    auto& w = *f.window;
    w.resize(600, 200);
    QApplication::processEvents();
    EXPECT_GE(w.width(), 680);
    EXPECT_GE(w.height(), 300);
    w.resize(900, 600);
    QApplication::processEvents();
    const int boxWidth = w.DirectoryButton->geometry().right() + 1 - w.DirectoryEdit1->geometry().left();
    // The row runs from the box's left edge to the picker's right edge: 715 px at 900 wide.
    EXPECT_EQ(boxWidth, 900 - 185) << "the folder box with its picker";
    EXPECT_EQ(w.ComboBox6->geometry().left(), 900 - 75);
}

// The picker's answer replaces the folder box text, and the picker opens in the documents folder
// that the fixture set to dir.root().
TEST(CameraWindow, TheFolderPickerFillsTheBox)
{
    CameraWindowFixture f;
    f.prompts.folderAnswers.enqueue(f.path(QStringLiteral("picked")));
    f.window->DirectoryButton->click();
    EXPECT_EQ(f.window->DirectoryEdit1->text(), f.path(QStringLiteral("picked")));
    EXPECT_EQ(f.prompts.shown.last().proposed, f.dir.root()) << "starts in the documents folder";
}
