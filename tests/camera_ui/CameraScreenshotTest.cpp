// The camera window and the motion detector in the states the manual shows: live, frozen,
// an interval capture running, learning and recording. With FW_SCREENSHOT_DIR set, each state
// is also saved as a picture to look at (run under Xvfb for the desktop's own style).
#include "CameraWindowFixture.h"
#include "DetectorWindowFixture.h"

#include "platform/widgets/Lamp.h"
#include "platform/widgets/LiveView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace fw::test;

namespace {

void shot(QWidget& window, const char* name)
{
    QApplication::processEvents();
    QTest::qWait(30);
    if (const QString dir = qEnvironmentVariable("FW_SCREENSHOT_DIR"); !dir.isEmpty())
        window.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

TEST(CameraScreenshots, CameraWindowLiveFrozenAndInterval)
{
    auto devices = fw::media::PatternCamera::singleDevice(CameraWindowFixture::script({640, 480}));
    CameraWindowFixture f(devices);
    auto& w = *f.window;
    w.resize(900, 720);
    f.showVideo();
    w.CheckBox2->setChecked(true);
    w.CheckBox3->setChecked(true);
    w.DirectoryEdit1->setText(QStringLiteral("/home/anna/Pictures/camera"));
    w.ComboBox6->setCurrentIndex(5);
    f.deliver(20);
    ASSERT_FALSE(w.ImageEnVideoView1->image().isNull());
    EXPECT_EQ(w.Label5->text(), QStringLiteral("Video size: 640x480"));
    shot(w, "camera-window.png");

    w.btFreezeClick();
    f.deliver(10);
    EXPECT_EQ(fw::media::patternFrameNumber(w.ImageEnVideoView1->image()), 19);
    shot(w, "camera-frozen.png");
    w.btFreezeClick();

    w.ComboBox1->setCurrentIndex(3);
    w.ComboBox1Change(3);
    w.DirectoryEdit1->setText(f.dir.root());
    w.btCaptureCycleClick();
    w.IntervalTimer->stop();
    f.tick(3);
    f.deliver(5);
    EXPECT_TRUE(w.ProgressPanel->isVisible());
    EXPECT_EQ(w.ProgressBar->value(), 3);
    shot(w, "camera-interval.png");

    w.btStopClick();
    w.btRecordClick();
    f.run(1.0, 30);
    EXPECT_TRUE(w.LED1->blinking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.LED1->lit(); }, 1000)); // the picture shows the red phase
    EXPECT_EQ(w.LED1->shownColour(), QColor(Qt::red));
    shot(w, "camera-recording.png");
    w.btRecordClick();
}

TEST(CameraScreenshots, DetectorLearningAndRecording)
{
    // A still scene, then stretches of change of different strength, so the graph shows bars
    // of different heights.
    using Kind = fw::media::PatternScene::Kind;
    fw::media::PatternScript script = DetectorWindowFixture::script({640, 480});
    script.scenes = {{Kind::StillNoise, 12, 0, 5, 0, 0, false}};
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t seed = std::uint32_t(i + 3);
        script.scenes.push_back({Kind::MovingSquare, 5});
        script.scenes.push_back({Kind::StillNoise, 5, 3 + 3 * (i % 3), seed});
        script.scenes.push_back({Kind::StillNoise, 4, 0, seed, 0, 0, false});
        script.scenes.push_back({Kind::StillNoise, 3, 10 + 4 * (i % 2), seed});
    }
    script.scenes.push_back({Kind::StillNoise, -1, 0, 5, 0, 0, false});
    auto devices = fw::media::PatternCamera::singleDevice(script);
    DetectorWindowFixture f(devices);
    auto& w = *f.window;
    w.resize(900, 720);
    w.Edit1->setText(QStringLiteral("640"));
    w.Edit2->setText(QStringLiteral("480"));
    f.press();
    f.deliver(8);
    EXPECT_EQ(w.ModeLabel->text(), QStringLiteral("Learning"));
    shot(w, "motion-learning.png");
    f.fire();
    f.deliver(145); // ends on the still scene again: a clean picture, the graph full of history
    EXPECT_EQ(w.ModeLabel->text(), QStringLiteral("Recording"));
    shot(w, "motion-detector.png");
    f.release();
}
