// The video player window driven with a scripted player: transport, open, stepping, goto,
// the ruler and the format switch. Capture, range sampling and the display settings are in
// PlayerWindowCaptureTest.cpp.
#include "PlayerWindowFixture.h"

#include "video/VideoRuler.h"

#include <QComboBox>
#include <QGroupBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace fw::test;
using fw::media::kUnitsPerSecond;
using fw::media::PlayerState;

namespace {

// Uses isHidden, not isVisible, so the answer reflects the widget's own hidden state whether or
// not its parent is on screen.
bool shown(QWidget* w) { return !w->isHidden(); }

} // namespace

TEST(PlayerWindow, StartsWithItsCaptionControlsAndTimers)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Video"));
    EXPECT_EQ(w.size(), QSize(695, 470));
    EXPECT_EQ(w.minimumWidth(), 695);
    w.resize(500, 300);
    // Width is clamped at the 695 minimum while a smaller height is accepted.
    EXPECT_EQ(w.size(), QSize(695, 300)) << "no minimum height";
    EXPECT_TRUE(w.VPlayButton->isEnabled());
    EXPECT_FALSE(w.VPauseButton->isEnabled());
    EXPECT_FALSE(w.VStopButton->isEnabled());
    EXPECT_EQ(w.VTimeLabel->text(), QStringLiteral("0:00:00 / 0:00:00"));
    EXPECT_EQ(w.VTimeLabel->toolTip(), QStringLiteral("Position / Duration"));
    EXPECT_EQ(w.VbtCapture->text(), QStringLiteral("Capture"));
    EXPECT_EQ(w.VbtCapture->toolTip(), QStringLiteral("Captures a current frame"));
    EXPECT_EQ(w.VStepMButton->toolTip(), QStringLiteral("Backward"));
    EXPECT_EQ(w.VStepPButton->toolTip(), QStringLiteral("Forward"));
    EXPECT_EQ(w.VEdit2->toolTip(), QStringLiteral("time position (hours/minutes/seconds)"));
    EXPECT_EQ(w.VEdit5->toolTip(), QStringLiteral("Time position (hours/minutes/seconds)"));
    EXPECT_EQ(w.VGotoButton->toolTip(), QStringLiteral("jumps to a specified position"));
    EXPECT_EQ(w.VGotoFrameEdit->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(w.VStepValueTime->minimum(), 0.02);
    EXPECT_DOUBLE_EQ(w.VStepValueTime->maximum(), 10);
    EXPECT_DOUBLE_EQ(w.VStepValueTime->value(), 1);
    EXPECT_EQ(w.VStepValueFrame->maximum(), 1000);
    EXPECT_EQ(w.VLabel1->text(), QStringLiteral("Time Format:"));
    // Before any file is opened only the time format is offered, and the frame twins of each
    // control stay hidden.
    EXPECT_EQ(f.formatItems(), QStringList({"Time"}));
    EXPECT_TRUE(shown(w.VStepValueTime) && shown(w.VEdit2) && shown(w.VEdit1) && shown(w.VSamplingValueTime));
    EXPECT_FALSE(shown(w.VStepValueFrame) || shown(w.VGotoFrameEdit) || shown(w.VInFrame) || shown(w.VSamplingValueFrame));
    EXPECT_EQ(w.VImageEnView1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w.VImageEnView1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w.VTimer1->interval(), 1000);
    EXPECT_TRUE(w.VTimer1->isActive());
    EXPECT_EQ(w.VStepTimer->interval(), 550);
    EXPECT_FALSE(w.VStepTimer->isActive());
    EXPECT_EQ(w.VPaintBox1->height(), 42);
    EXPECT_EQ(w.VGroupBox6->title(), QStringLiteral(" selected frames "));
    EXPECT_EQ(w.VGroupBoxChannels->title(), QStringLiteral(" Channels "));
    EXPECT_EQ(w.VGroupBoxAdjust->title(), QStringLiteral(" Adjust "));
    EXPECT_EQ(w.VbtCaptureRange->toolTip(), QStringLiteral("Captures a frames of the specified range"));
    EXPECT_EQ(w.VbtRangeSave->toolTip(), QStringLiteral("Saves a frames of the specified range to disk"));
    EXPECT_EQ(w.VbtAbort->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(w.VbtAbort->isEnabled());
    EXPECT_TRUE(w.VGauge1->isHidden());
    EXPECT_EQ(w.VEdit1->toolTip(), QStringLiteral("IN point (hours/minutes/seconds)"));
    EXPECT_EQ(w.VOutFrame->toolTip(), QStringLiteral("OUT point (frame)"));
    EXPECT_DOUBLE_EQ(w.VSamplingValueTime->maximum(), 100);
    EXPECT_EQ(w.VSamplingValueFrame->maximum(), 100);
    EXPECT_FALSE(w.Loaded);
    // Without a loaded file the duration is 1, not 0.
    EXPECT_EQ(w.VideoDuration, 1);
    // Closing only hides it.
    w.close();
    // close hides the window without destroying it; the fixture's unique_ptr still owns it.
    EXPECT_TRUE(w.isHidden());
}

TEST(PlayerWindow, OpenPlaysAndTheFirstFrameSetsCaptionAndSize)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    w.resize(900, 700);
    // The AVI header count is set before opening, so Open can read it.
    f.aviCounts.insert(f.path("clip.avi"), 250);
    f.open("clip.avi", {10 * kUnitsPerSecond, 250, {320, 240}});
    EXPECT_EQ(f.player->inputFile(), f.path("clip.avi"));
    // The player is disconnected, connected and only then run, in that order, as the first three
    // calls.
    EXPECT_TRUE(f.player->calls.mid(0, 3) == QStringList({"disconnect", "connect", "run"})) << f.player->calls.join(",").toStdString();
    EXPECT_EQ(f.player->state(), PlayerState::Playing);
    EXPECT_TRUE(w.Loaded);
    EXPECT_TRUE(w.FirstFrame);
    EXPECT_EQ(w.VideoDuration, 10 * kUnitsPerSecond);
    EXPECT_EQ(w.DurationText, QStringLiteral("0:00:10"));
    EXPECT_EQ(w.VideoTitle, QStringLiteral("clip.avi"));
    // The title says "Loading..." until the first frame arrives and replaces it with the picture
    // size.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("clip.avi  Loading..."));
    EXPECT_FALSE(w.VPlayButton->isEnabled());
    EXPECT_TRUE(w.VPauseButton->isEnabled() && w.VStopButton->isEnabled());

    // The scripted player encodes each frame's position in pixel (0, 0), so positionOf shows which
    // frame the view holds.
    f.player->advance(2 * kUnitsPerSecond);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("clip.avi [320x240]"));
    EXPECT_EQ(ScriptedPlayer::positionOf(w.VImageEnView1->image().pixelColor(0, 0)), 2 * kUnitsPerSecond);
    EXPECT_EQ(w.VTimeLabel->text(), QStringLiteral("0:00:02 / 0:00:10"));
    EXPECT_EQ(w.VideoPosition, 2 * kUnitsPerSecond);
    // The window was resized to 900x700 before opening. A 320x240 first frame brings it back to
    // 695x470.
    EXPECT_EQ(w.size(), QSize(695, 470)) << "a small first frame brings the window back to its start size";
    EXPECT_FALSE(w.FirstFrame);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    w.resize(800, 600);
    f.player->advance(kUnitsPerSecond);
    // After the first frame, FirstFrame is false and later frames leave the size alone.
    EXPECT_EQ(w.size(), QSize(800, 600)) << "only the first frame sizes the window";

    // Frames arriving while paused are left to the pause; the timer refreshes the position.
    w.OnPauseButton();
    f.player->seekAndWait(5 * kUnitsPerSecond);
    emit f.player->newFrame();
    EXPECT_EQ(w.VTimeLabel->text(), QStringLiteral("0:00:03 / 0:00:10"));
    w.VTimer1Timer();
    EXPECT_EQ(w.VTimeLabel->text(), QStringLiteral("0:00:05 / 0:00:10"));
}

TEST(PlayerWindow, TransportButtonsFollowTheTable)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    f.open("clip.mpg", {});
    const struct {
        const char* action;
        std::function<void()> run;
        bool play, pause, stop;
        PlayerState state;
    } steps[] = {
        {"pause", [&] { QTest::mouseClick(w.VPauseButton, Qt::LeftButton); }, true, false, true, PlayerState::Paused},
        {"play", [&] { QTest::mouseClick(w.VPlayButton, Qt::LeftButton); }, false, true, true, PlayerState::Playing},
        {"stop", [&] { QTest::mouseClick(w.VStopButton, Qt::LeftButton); }, true, false, false, PlayerState::Stopped},
        {"picture click when stopped", [&] { QTest::mouseClick(w.VImageEnView1->viewport(), Qt::RightButton); }, false, true,
         true, PlayerState::Playing},
        {"picture click when playing", [&] { w.VImageEnView1MouseDown(); }, true, false, true, PlayerState::Paused},
        {"picture click when paused", [&] { w.VImageEnView1MouseDown(); }, false, true, true, PlayerState::Playing},
        {"deactivation while playing", [&] { w.FormDeactivate(); }, true, false, true, PlayerState::Paused},
        {"deactivation while paused", [&] { w.FormDeactivate(); }, true, false, true, PlayerState::Paused},
    };
    // Each row runs one action, then checks the enabled state of all three buttons and the player
    // state against the table.
    for (const auto& s : steps) {
        s.run();
        EXPECT_EQ(w.VPlayButton->isEnabled(), s.play) << s.action;
        EXPECT_EQ(w.VPauseButton->isEnabled(), s.pause) << s.action;
        EXPECT_EQ(w.VStopButton->isEnabled(), s.stop) << s.action;
        EXPECT_EQ(f.player->state(), s.state) << s.action;
    }

    // Stop rewinds; so does the end of the stream.
    w.OnPlayButton();
    f.player->calls.clear();
    // Moving past the end posts end-of-stream (event 1). The window answers with stop and then
    // seek 0, so the next play starts from the beginning.
    f.player->advance(20 * kUnitsPerSecond); // past the end: event 1
    EXPECT_EQ(f.player->calls, QStringList({"stop", "seek 0"}));
    EXPECT_EQ(f.player->position(), 0);
    EXPECT_EQ(f.player->state(), PlayerState::Stopped);
    EXPECT_TRUE(w.VPlayButton->isEnabled());
    EXPECT_FALSE(w.VStopButton->isEnabled());
    // Event 3 adds no calls, so only event 1 is acted on here.
    f.player->postEvent(3); // other events are ignored
    EXPECT_EQ(f.player->calls, QStringList({"stop", "seek 0"}));
    // Closing pauses playback and hides the window.
    w.OnPlayButton();
    // close pauses rather than stops, and the player stays connected for the next show.
    w.close();
    EXPECT_EQ(f.player->state(), PlayerState::Paused);
    EXPECT_TRUE(f.player->isConnected());
}

TEST(PlayerWindow, EveryOpenedFileDecidesTheFrameFormatWithItsOwnCount)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    f.aviCounts.insert(f.path("a.avi"), 1500);
    f.aviCounts.insert(f.path("unreadable-header.avi"), 0);
    const struct {
        const char* name;
        std::int64_t playerCount;
        std::int64_t expectedCount;
        bool frameOffered;
    } cases[] = {
        {"a.avi", 999, 1500, true},                // the stream header's count comes first
        {"b.mpg", 0, 0, false},                    // no count: the previous file's is not kept
        {"c.mp4", 20'000'000, 20'000'000, false},  // too many for the frame format
        {"d.mkv", 300, 300, true},
        {"unreadable-header.avi", 100, 100, true}, // the player's count when the header has none
        {"e.webm", 9'999'999, 9'999'999, true},
        {"f.ts", 10'000'000, 10'000'000, false},
    };
    // Selecting "Frame" before each open checks that every open resets the format to time,
    // whatever was chosen before.
    for (const auto& c : cases) {
        if (w.VFormatComboBox->count() > 1)
            w.VFormatComboBox->setCurrentIndex(1); // the user was looking at frames
        // Expected counts per case: a header count of 1500 beats the player's 999. A header count
        // of 0 falls back to the player's 100. 9,999,999 frames still offers "Frame", while
        // 10,000,000 does not.
        f.open(QLatin1String(c.name), {10 * kUnitsPerSecond, c.playerCount, {64, 48}});
        EXPECT_EQ(w.VideoFrameCount, c.expectedCount) << c.name;
        EXPECT_EQ(f.formatItems(), c.frameOffered ? QStringList({"Time", "Frame"}) : QStringList({"Time"})) << c.name;
        EXPECT_EQ(w.VFormatComboBox->currentIndex(), 0) << c.name;
        EXPECT_TRUE(shown(w.VStepValueTime) && !shown(w.VStepValueFrame)) << c.name;
    }
}

TEST(PlayerWindow, FormatSwitchSwapsControlsAndThePositionDisplay)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    f.open("clip.avi", {60 * kUnitsPerSecond, 1500, {64, 48}});
    w.OnPauseButton();
    // 1500 frames over 60 s is 25 fps, so 30 s is frame 750. That is the "750 / 1500" expected
    // below.
    f.player->seekAndWait(30 * kUnitsPerSecond);
    w.VFormatComboBox->setCurrentIndex(1);
    for (QWidget* c : std::initializer_list<QWidget*>{w.VStepValueFrame, w.VGotoFrameEdit, w.VInFrame, w.VOutFrame, w.VSamplingValueFrame})
        EXPECT_TRUE(shown(c));
    for (QWidget* c : std::initializer_list<QWidget*>{w.VStepValueTime, w.VEdit2, w.VEdit4, w.VEdit5, w.VEdit1, w.VEdit6, w.VEdit7,
                                                      w.VEdit8, w.VEdit9, w.VEdit10, w.VSamplingValueTime})
        EXPECT_FALSE(shown(c));
    // Each twin takes its partner's place.
    const QPoint timeSpinAt = w.VStepValueTime->geometry().topLeft();
    // The top-left of the hidden time spin box is taken before events run. The frame spin box must
    // land there once the layout has run.
    QApplication::processEvents(); // the layout runs
    EXPECT_EQ(w.VStepValueFrame->geometry().topLeft(), timeSpinAt);
    EXPECT_EQ(w.VInFrame->geometry().topLeft(), w.VEdit1->geometry().topLeft());
    // In frame format the ruler's last label is the frame count instead of a time.
    EXPECT_EQ(w.VPaintBox1->layout().labels.back().text, QStringLiteral("1500"));
    w.VTimer1Timer();
    EXPECT_EQ(w.VTimeLabel->text(), QStringLiteral("750 / 1500"));
    w.VFormatComboBox->setCurrentIndex(0);
    w.VTimer1Timer();
    EXPECT_EQ(w.VTimeLabel->text(), QStringLiteral("0:00:30 / 0:01:00"));
    EXPECT_EQ(w.VPaintBox1->layout().labels.back().text, QStringLiteral("0:01:00"));
}

TEST(PlayerWindow, StepPressMayReachTheEndsButHoldingNeedsRoomBeyondThem)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    // 250 frames in 10 s is 25 fps, so one frame is 0.04 s, or 400,000 units.
    f.open("clip.avi", {10 * kUnitsPerSecond, 250, {64, 48}});
    const auto press = [&](QPushButton* b, double from) {
        f.player->seekAndWait(fw::media::MediaTime(from * kUnitsPerSecond));
        QTest::mousePress(b, Qt::LeftButton);
    };

    // The default step is 1 s. Pressing at 9 s lands exactly on the 10 s duration, which the first
    // step allows.
    press(w.VStepPButton, 9.0);
    EXPECT_EQ(f.player->position(), 10 * kUnitsPerSecond) << "p + d = duration is allowed on press";
    EXPECT_EQ(w.VideoPosition, 10 * kUnitsPerSecond);
    EXPECT_TRUE(w.StepForwardHeld);
    EXPECT_TRUE(w.VStepTimer->isActive());
    EXPECT_EQ(f.player->state(), PlayerState::Paused) << "run and at once pause";
    // A held repeat needs p + d below the duration: 10 + 1 is beyond it, so nothing moves.
    w.VStepTimerTimer();
    EXPECT_EQ(f.player->position(), 10 * kUnitsPerSecond) << "holding does nothing more";
    EXPECT_TRUE(w.VStepTimer->isActive()) << "the timer keeps ticking until the release";
    QTest::mouseRelease(w.VStepPButton, Qt::LeftButton);
    EXPECT_FALSE(w.VStepTimer->isActive());
    EXPECT_FALSE(w.StepForwardHeld);

    // Stepping back from 2 s gives 1 s. The repeat would give 0 s, which is not above 0, so it
    // stays at 1 s.
    press(w.VStepMButton, 2.0);
    EXPECT_EQ(f.player->position(), 1 * kUnitsPerSecond);
    EXPECT_TRUE(w.StepBackHeld);
    w.VStepTimerTimer();
    EXPECT_EQ(f.player->position(), 1 * kUnitsPerSecond) << "p - d must stay above 0 on repeat";
    QTest::mouseRelease(w.VStepMButton, Qt::LeftButton);

    // The press steps to 6 s and the two ticks to 7 and then 8 s. The picture and the label follow
    // each step.
    press(w.VStepPButton, 5.0);
    w.VStepTimerTimer();
    w.VStepTimerTimer();
    EXPECT_EQ(f.player->position(), 8 * kUnitsPerSecond);
    EXPECT_EQ(ScriptedPlayer::positionOf(w.VImageEnView1->image().pixelColor(0, 0)), 8 * kUnitsPerSecond);
    EXPECT_EQ(w.VTimeLabel->text(), QStringLiteral("0:00:08 / 0:00:10"));
    QTest::mouseRelease(w.VStepPButton, Qt::LeftButton);

    // Frame format: two frames of 0.04 s.
    w.VFormatComboBox->setCurrentIndex(1);
    // Two frames at 0.04 s are 800,000 units. From 1 s that is 1 s + 800,000.
    w.VStepValueFrame->setValue(2);
    press(w.VStepPButton, 1.0);
    EXPECT_EQ(f.player->position(), kUnitsPerSecond + 800'000);
    QTest::mouseRelease(w.VStepPButton, Qt::LeftButton);
    // From 0.04 s, going back 0.08 s would be negative, so the press does not move at all.
    press(w.VStepMButton, 0.04);
    EXPECT_EQ(f.player->position(), 400'000) << "p - d < 0: no step";
    QTest::mouseRelease(w.VStepMButton, Qt::LeftButton);
    EXPECT_FALSE(w.VStepTimer->isActive());

    // A step taken during playback leaves the player paused, and the buttons say so.
    w.OnPlayButton();
    QTest::mouseClick(w.VStepPButton, Qt::LeftButton);
    EXPECT_EQ(f.player->state(), PlayerState::Paused);
    EXPECT_TRUE(w.VPlayButton->isEnabled());
    EXPECT_FALSE(w.VPauseButton->isEnabled());
    EXPECT_TRUE(w.VStopButton->isEnabled());
    EXPECT_FALSE(w.VStepTimer->isActive()) << "released at once: no repeat";

    // Released while the step's frame was being shown: no repeat starts after the release.
    f.player->onSeek = [&](fw::media::MediaTime) { QTest::mouseRelease(w.VStepPButton, Qt::LeftButton); };
    press(w.VStepPButton, 3.0);
    f.player->onSeek = nullptr;
    EXPECT_EQ(f.player->position(), 3 * kUnitsPerSecond + 800'000) << "two frames on";
    EXPECT_FALSE(w.VStepTimer->isActive());
    EXPECT_FALSE(w.StepForwardHeld);
}

TEST(PlayerWindow, GotoSeeksInTimeOrFrameAndRefusesBeyondTheEnd)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    // 3000 frames in 120 s is 25 fps, so frame 1500 is 60 s.
    f.open("clip.avi", {120 * kUnitsPerSecond, 3000, {64, 48}});
    w.VEdit2->setText(QStringLiteral("0"));
    w.VEdit4->setText(QStringLiteral("00"));
    // Seventy seconds is accepted as given and adds up to 70 s; it is not limited to 0-59.
    w.VEdit5->setText(QStringLiteral("70"));
    QTest::mouseClick(w.VGotoButton, Qt::LeftButton);
    EXPECT_EQ(f.player->position(), 70 * kUnitsPerSecond);
    EXPECT_EQ(w.VideoPosition, 70 * kUnitsPerSecond);
    EXPECT_EQ(f.player->state(), PlayerState::Paused);
    // The window's marker and the ruler's layout agree after a goto.
    EXPECT_EQ(w.MarkerX, w.VPaintBox1->layout().markerX);
    EXPECT_EQ(ScriptedPlayer::positionOf(w.VImageEnView1->image().pixelColor(0, 0)), 70 * kUnitsPerSecond);

    // 0:02:01 is 121 s, beyond the 120 s duration. A warning is shown and no seek call is made.
    w.VEdit4->setText(QStringLiteral("2"));
    w.VEdit5->setText(QStringLiteral("1"));
    f.player->calls.clear();
    w.VGotoButtonClick();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("warn")), QStringList({"Out of range.\r\nDefine time correctly."}));
    EXPECT_EQ(f.player->position(), 70 * kUnitsPerSecond) << "nothing moves";
    EXPECT_EQ(w.VideoPosition, 70 * kUnitsPerSecond);
    EXPECT_TRUE(f.player->calls.filter(QStringLiteral("seek")).isEmpty());

    w.VFormatComboBox->setCurrentIndex(1);
    w.VGotoFrameEdit->setText(QStringLiteral("0"));
    w.VGotoButtonClick();
    EXPECT_EQ(f.player->position(), 0);
    w.VGotoFrameEdit->setText(QStringLiteral("1500"));
    w.VGotoButtonClick();
    EXPECT_EQ(f.player->position(), 60 * kUnitsPerSecond);
    // Frame 3001 is past the 3000 frames, so a second warning appears and the position stays at 60
    // s.
    w.VGotoFrameEdit->setText(QStringLiteral("3001"));
    w.VGotoButtonClick();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("warn")).size(), 2);
    EXPECT_EQ(f.player->position(), 60 * kUnitsPerSecond);
}

TEST(PlayerWindow, RulerClicksAndDragsSeekWithinTheBand)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    f.open("clip.avi", {95 * 60 * kUnitsPerSecond, 0, {64, 48}});
    // One tick shows the first frame, which sizes the window; only then is it widened to 700.
    f.player->advance(1); // the first frame sizes the window; then it is made 700 wide
    w.resize(700, 470);
    QApplication::processEvents();
    ASSERT_EQ(w.VPaintBox1->width(), 700);
    // The last label is 1:30:00, not the 1:35:00 end.
    EXPECT_EQ(w.VPaintBox1->layout().labels.back().text, QStringLiteral("1:30:00"));
    w.OnPauseButton();
    const fw::media::MediaTime d = w.VideoDuration;

    // The axis starts at x = 25 and spans 650 pixels of the 700. Here (350 - 25) / 650 = 0.5 gives
    // d / 2, and x = 90 gives 65 / 650 = d / 10.
    QTest::mousePress(w.VPaintBox1, Qt::LeftButton, {}, QPoint(350, 22));
    EXPECT_EQ(f.player->position(), d / 2);
    EXPECT_EQ(w.MarkerX, 350);
    EXPECT_TRUE(w.RulerDragging);
    QTest::mouseMove(w.VPaintBox1, QPoint(25 + 65, 30));
    EXPECT_EQ(f.player->position(), d / 10);
    // The band covers y 22 and 30, but y 5 lies above it and y 40 below. Leaving the band ends the
    // drag.
    QTest::mouseMove(w.VPaintBox1, QPoint(200, 5)); // above the band: the drag ends
    EXPECT_FALSE(w.RulerDragging);
    QTest::mouseMove(w.VPaintBox1, QPoint(400, 22));
    EXPECT_EQ(f.player->position(), d / 10) << "no seeking without a drag";
    QTest::mouseRelease(w.VPaintBox1, Qt::LeftButton, {}, QPoint(400, 22));

    // x = 22 lies left of the axis and clamps to position 0 instead of being refused.
    QTest::mousePress(w.VPaintBox1, Qt::LeftButton, {}, QPoint(22, 22)); // 3 pixels left of the axis
    EXPECT_EQ(f.player->position(), 0);
    QTest::mouseRelease(w.VPaintBox1, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_FALSE(w.RulerDragging);
    f.player->calls.clear();
    QTest::mousePress(w.VPaintBox1, Qt::LeftButton, {}, QPoint(300, 40)); // below the band
    EXPECT_TRUE(f.player->calls.isEmpty());
    EXPECT_FALSE(w.RulerDragging);

    // Moves that arrive while a seek shows its frame are not seeked inside it; the last one
    // follows as soon as it is done. A release meanwhile ends the drag.
    QList<fw::media::MediaTime> seeks;
    int depth = 0, deepest = 0;
    // During the first seek, three moves arrive (to 1/10, 2/10 and 3/10). None is seeked inside
    // it; only the last, 195 / 650 = 3/10, follows afterwards, so nesting never exceeds one.
    f.player->onSeek = [&](fw::media::MediaTime t) {
        seeks << t;
        deepest = std::max(deepest, ++depth);
        if (seeks.size() == 1) {
            w.VPaintBox1MouseMove(25 + 65, 22);
            w.VPaintBox1MouseMove(25 + 130, 22);
            w.VPaintBox1MouseMove(25 + 195, 22);
        }
        --depth;
    };
    QTest::mousePress(w.VPaintBox1, Qt::LeftButton, {}, QPoint(25, 22));
    EXPECT_EQ(seeks, QList<fw::media::MediaTime>({0, d * 3 / 10}));
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(w.RulerDragging);
    seeks.clear();
    // A release that arrives inside the seek started by the next press must leave RulerDragging
    // false.
    f.player->onSeek = [&](fw::media::MediaTime t) {
        seeks << t;
        if (seeks.size() == 1)
            QTest::mouseRelease(w.VPaintBox1, Qt::LeftButton, {}, QPoint(100, 22));
    };
    QTest::mouseRelease(w.VPaintBox1, Qt::LeftButton, {}, QPoint(100, 22));
    // This press seeks once, and its onSeek releases the button. The move that follows has no
    // button down and must not seek.
    QTest::mousePress(w.VPaintBox1, Qt::LeftButton, {}, QPoint(350, 22));
    EXPECT_FALSE(w.RulerDragging) << "released during the seek: no drag";
    QTest::mouseMove(w.VPaintBox1, QPoint(400, 22));
    EXPECT_EQ(seeks.size(), 1) << "a move without the button does not seek";
    f.player->onSeek = nullptr;

    // The drawn ruler: black axis, a tick, and the marker's inverted triangle.
    const QImage ruler = w.VPaintBox1->render();
    EXPECT_EQ(ruler.pixelColor(100, 22), QColor(Qt::black));
    EXPECT_EQ(ruler.pixelColor(100, 35), QColor(192, 192, 192));
    EXPECT_EQ(w.MarkerX, 350);
    EXPECT_NE(ruler.pixelColor(350, 30), QColor(192, 192, 192)) << "the marker";
    EXPECT_EQ(ruler.pixelColor(360, 30), QColor(192, 192, 192));
}

TEST(PlayerWindow, AClipShorterThanASecondDrawsOneLabel)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    // Half a second: the only label is the start, with no major ticks, yet the axis is still
    // drawn.
    f.open("blink.avi", {kUnitsPerSecond / 2, 12, {64, 48}});
    const auto layout = w.VPaintBox1->layout();
    ASSERT_EQ(layout.labels.size(), 1u);
    EXPECT_EQ(layout.labels[0].text, QStringLiteral("0:00:00"));
    EXPECT_TRUE(layout.majorTicks.empty());
    EXPECT_EQ(w.VPaintBox1->render().pixelColor(200, 22), QColor(Qt::black)) << "the axis is drawn";
}

TEST(PlayerWindow, AFileThePlayerCannotOpenIsReportedAndLeavesTheWindowReady)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    f.aviCounts.insert(f.path("clip.avi"), 250);
    f.open("clip.avi", {10 * kUnitsPerSecond, 250, {64, 48}});
    f.player->advance(kUnitsPerSecond);
    ASSERT_FALSE(w.VImageEnView1->image().isNull());

    f.aviCounts.insert(f.path("broken.avi"), 40);
    ScriptedPlayer::Clip broken;
    // opens = false makes the scripted player refuse the file. The AVI header's 40 frames must not
    // be used.
    broken.opens = false;
    f.open("broken.avi", broken);
    // The error names the file and gives the reason.
    EXPECT_EQ(f.prompts.texts(QStringLiteral("error")), QStringList({"broken.avi: no playable video stream"}));
    EXPECT_FALSE(w.Loaded);
    EXPECT_TRUE(w.VImageEnView1->image().isNull());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("broken.avi"));
    EXPECT_EQ(w.VTimeLabel->text(), QStringLiteral("0:00:00 / 0:00:00"));
    EXPECT_EQ(f.formatItems(), QStringList({"Time"}));
    EXPECT_EQ(w.VideoFrameCount, 0);
    // After the failure the window is back in its start state: duration 1, frame count 0, time
    // format only, Play enabled.
    EXPECT_EQ(w.VideoDuration, 1);
    EXPECT_TRUE(w.VPlayButton->isEnabled());
    EXPECT_FALSE(w.VPauseButton->isEnabled() || w.VStopButton->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor()) << "the hourglass is gone";
    // Nothing to capture, step or sample; each try says why once more.
    EXPECT_FALSE(w.VbtCaptureClick());
    EXPECT_TRUE(f.frames.isEmpty());
    QTest::mouseClick(w.VbtCaptureRange, Qt::LeftButton);
    EXPECT_TRUE(f.frames.isEmpty());
    EXPECT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 3);

    // A later good file restores Loaded and the frame format.
    f.open("clip.avi", {10 * kUnitsPerSecond, 250, {64, 48}});
    EXPECT_TRUE(w.Loaded);
    EXPECT_EQ(f.formatItems(), QStringList({"Time", "Frame"}));
}

namespace {

/// Visible direct controls of a bar, left to right, must neither overlap nor leave the bar.
void expectInRowWithoutOverlap(QWidget* bar, const char* what)
{
    QList<QWidget*> controls;
    // Only visible direct children count. A control hidden by the format switch may sit anywhere.
    for (QWidget* c : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible())
            controls << c;
    // Sorting by x gives the left-to-right order that the overlap check compares.
    std::sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    for (int i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(bar->rect().contains(controls[i]->geometry())) << what << " " << i;
        if (i > 0) {
            // QRect::right is x + width - 1, so controls may touch, but no pixel may be shared.
            EXPECT_LT(controls[i - 1]->geometry().right(), controls[i]->x()) << what << " " << i;
        }
    }
}

void saveShot(QWidget& w, const char* name)
{
    QApplication::processEvents();
    // Screenshots are written only when FW_SCREENSHOT_DIR is set; otherwise nothing reaches disk.
    // Pending events run first so the grab shows the finished layout.
    if (const QString dir = qEnvironmentVariable("FW_SCREENSHOT_DIR"); !dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

TEST(PlayerWindow, LayoutFitsInBothFormatsAtTheStartSize)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    // 142,500 frames in 95 minutes is 25 fps. 47 minutes is 70,500 frames, the number expected in
    // frame format.
    f.open("clip.avi", {95 * 60 * kUnitsPerSecond, 142'500, {320, 240}});
    f.player->advance(47 * 60 * kUnitsPerSecond);
    w.OnPauseButton();
    QApplication::processEvents();
    ASSERT_EQ(w.size(), QSize(695, 470));
    // Transport bar under the picture, ruler along the bottom, the panel on the right.
    EXPECT_EQ(w.VPaintBox1->geometry(), QRect(0, 470 - 42, 695, 42));
    EXPECT_EQ(w.VPanel1->geometry().bottom() + 1, w.VPaintBox1->y());
    EXPECT_EQ(w.VImageEnView1->geometry().bottom() + 1, w.VPanel1->y());
    EXPECT_EQ(w.VPanel3->geometry().right(), 694);
    // The bottom of the settings panel's default button, mapped into window coordinates, must not
    // reach below the top of the ruler.
    EXPECT_LE(w.VbtnDefault->mapTo(&w, QPoint(0, w.VbtnDefault->height())).y(), w.VPaintBox1->y()) << "the panel fits";
    expectInRowWithoutOverlap(w.VPanel1, "time format");
    EXPECT_EQ(w.VTimeLabel->text(), QStringLiteral("0:47:00 / 1:35:00"));
    // The label text is measured in bold so the check holds even at the widest rendering.
    const auto textFits = [&] {
        QFont bold = w.VTimeLabel->font();
        bold.setBold(true);
        return QFontMetrics(bold).horizontalAdvance(w.VTimeLabel->text()) <= w.VTimeLabel->width();
    };
    EXPECT_TRUE(textFits());
    saveShot(w, "player-time.png");

    w.VFormatComboBox->setCurrentIndex(1);
    w.VTimer1Timer();
    QApplication::processEvents();
    expectInRowWithoutOverlap(w.VPanel1, "frame format");
    EXPECT_EQ(w.VTimeLabel->text(), QStringLiteral("70500 / 142500"));
    EXPECT_TRUE(textFits());
    saveShot(w, "player-frame.png");

    // These settings only feed the screenshot; no expectation follows.
    w.VTrackBar3->setValue(80);
    w.VTrackBar7->setValue(30);
    w.VZoomFitButtonClick();
    saveShot(w, "player-adjusted.png");
}

TEST(PlayerWindow, ANewFrameNoticeArrivingWhileAFrameIsShownDoesNotNest)
{
    PlayerWindowFixture f;
    PlayerWindow& w = *f.window;
    f.open("clip.avi", {10 * kUnitsPerSecond, 250, {64, 48}});
    // While a notice shows its frame (and lets events run), the decoder moves on and posts the
    // next notice, again and again, as a fast decoder on a slow screen would. Handlers never
    // nest more than one deep.
    int depth = 0, deepest = 0, posted = 0;
    // Each call queues the next one before advancing, so a notice is waiting while newFrame is
    // handled. If that handler runs events, the queued call can start inside it, which gives depth
    // 2.
    std::function<void()> decodeOne = [&] {
        deepest = std::max(deepest, ++depth);
        if (++posted <= 50)
            QTimer::singleShot(0, f.player, decodeOne); // the next frame is already on its way
        f.player->advance(100'000);                     // raises newFrame at once
        --depth;
    };
    decodeOne();
    // The loop is capped at 1000 iterations so a stalled chain cannot hang the test.
    for (int i = 0; i < 1000 && posted <= 50; ++i)
        QApplication::processEvents();
    // One more pass lets any deferred notice finish, so the picture and position can be compared.
    QApplication::processEvents();
    EXPECT_GT(posted, 50);
    EXPECT_EQ(deepest, 2) << "a notice inside a notice is deferred, not handled there";
    // No notice is left behind: the picture is the frame now current.
    EXPECT_EQ(ScriptedPlayer::positionOf(w.VImageEnView1->image().pixelColor(0, 0)), f.player->position());
    EXPECT_EQ(w.VideoPosition, f.player->position());
    // 51 calls of 100,000 each: no advance was skipped or repeated.
    EXPECT_EQ(f.player->position(), 51 * 100'000); // every decoded frame was played
}
