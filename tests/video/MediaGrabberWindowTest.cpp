// The media-file grabber on the real media engine and files made by ffmpeg.
#include "support/DvdFixtures.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedPlayer.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"
#include "video/MediaGrabberWindow.h"

#include <QPushButton>
#include <QTimer>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace fw::test;
using fw::media::kUnitsPerSecond;

namespace {

// Wraps a grabber window on the real player with scripted prompts, and records each appended frame
// with the player's position at that moment. appendFrame reads window, so it only works once the
// constructor has set it.
struct Grabber {
    ScriptedPrompts prompts;
    struct Capture {
        QImage picture;
        QString caption;
        fw::media::MediaTime position;
    };
    QList<Capture> frames;
    std::unique_ptr<MediaGrabberWindow> window;

    explicit Grabber(const QString& path, QSize available = QSize(1280, 990))
    {
        MediaGrabberWindow::Services services;
        services.prompts = &prompts;
        services.videoFileName = path;
        services.available = available;
        services.appendFrame = [this](const QImage& picture, const QString& caption) {
            frames.append({picture, caption, window->player().position()});
            return true;
        };
        window = std::make_unique<MediaGrabberWindow>(fw::media::createPlayer(), std::move(services));
    }

    /// Shows the window and waits until the first frame has fitted it (or the load failed).
    bool load()
    {
        window->show();
        // Waits for the first show to finish and then for the size fit, or for any prompt, which
        // means the load failed. The result is true only when no prompt was shown.
        return QTest::qWaitFor([&] { return !window->FirstShow && (!window->SizePending || !prompts.shown.isEmpty()); }, 10000)
            && prompts.shown.isEmpty();
    }

    bool captureOne()
    {
        const qsizetype before = frames.size();
        // Succeeds once the strip holds more frames than before the click, within 5 s.
        window->btCaptureClick();
        return QTest::qWaitFor([&] { return frames.size() > before; }, 5000);
    }
};

QString fixture(const char* name)
{
    QString error;
    const QString path = mediaFixture(QString::fromLatin1(name), &error);
    // A missing fixture fails the test but still returns the empty path, so the caller goes on and
    // then fails at load.
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

} // namespace

TEST(MediaGrabberWindow, StartsEmptyThenLoadsTheFileAndCapturesNumberedFrames)
{
    Grabber g(fixture("clip.wmv"));
    MediaGrabberWindow& w = *g.window;
    // Before loading, the title shows only the extension, the window has its start size and
    // capture is disabled.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("wmv"));
    EXPECT_EQ(w.size(), QSize(342, 192));
    EXPECT_FALSE(w.btCapture->isEnabled());
    EXPECT_EQ(w.btCapture->toolTip(), QStringLiteral("Captures the current frame"));
    ASSERT_TRUE(g.load()) << g.prompts.texts(QStringLiteral("error")).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("clip.wmv"));
    EXPECT_EQ(w.ClipName, QStringLiteral("clip"));
    EXPECT_TRUE(w.btCapture->isEnabled());
    // The maximum is the clip's length in whole seconds.
    EXPECT_EQ(w.DSTrackBar1->maximum(), 4);

    const ReferenceFrames ref = referenceFrames(fixture("clip.wmv"));
    ASSERT_TRUE(ref.ok()) << ref.error.toStdString();
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(g.captureOne());
        const auto& c = g.frames.last();
        EXPECT_EQ(c.caption, QStringLiteral("clip[%1]").arg(i));
        EXPECT_EQ(c.picture.size(), QSize(160, 120));
        // The engine's time 0 is the first picture: compare by frame number.
        const int n = int((c.position + kUnitsPerSecond / 50) / (kUnitsPerSecond / 25));
        double best = 0;
        int bestIndex = -1;
        // Only reference frames within two of n, clamped to the list, are compared. The best must
        // exceed 40 dB PSNR and lie within one frame of n.
        for (int k = std::max(0, n - 2); k <= std::min(int(ref.files.size()) - 1, n + 2); ++k) {
            const double p = psnr(c.picture, ref.image(k));
            if (p > best) {
                best = p;
                bestIndex = k;
            }
        }
        EXPECT_GT(best, 40.0) << "frame " << n;
        EXPECT_NEAR(bestIndex, n, 1);
        QTest::qWait(150);
    }
    // Two presses before the next frame give one capture.
    w.CapturePending = true;
    w.CapturePending = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.CapturePending; }, 3000));
    EXPECT_EQ(g.frames.size(), 4);
}

TEST(MediaGrabberWindow, CapturesAfterTheEndComeFromTheLatestPicture)
{
    Grabber g(fixture("my.clip.asf"));
    MediaGrabberWindow& w = *g.window;
    ASSERT_TRUE(g.load());
    EXPECT_EQ(w.ClipName, QStringLiteral("my.clip"));
    // Seek near the end through the slider; playback goes on to the end.
    w.DSTrackBar1->setValue(w.DSTrackBar1->maximum());
    // At the end no new frame comes, so the capture is taken at once from the last picture, and
    // the frame count is checked without waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.atEnd(); }, 5000));
    w.btCaptureClick();
    ASSERT_EQ(g.frames.size(), 1);
    EXPECT_EQ(g.frames[0].caption, QStringLiteral("my.clip[1]"));
    EXPECT_FALSE(g.frames[0].picture.isNull());
    EXPECT_FALSE(w.CapturePending);
}

TEST(MediaGrabberWindow, FitsTheWindowToTheFirstFrame)
{
    {
        Grabber g(fixture("vga.wmv"));
        ASSERT_TRUE(g.load());
        EXPECT_EQ(g.window->size(), QSize(670, 575));
        EXPECT_EQ(g.window->VideoWindow->geometry().size(), QSize(640, 480));
        EXPECT_EQ(g.window->DSTrackBar1->width(), 590);
    }
    {
        Grabber g(fixture("qcif.wmv"));
        ASSERT_TRUE(g.load());
        EXPECT_EQ(g.window->VideoWindow->geometry(), QRect(84, 13, 176, 144));
        EXPECT_EQ(g.window->size(), QSize(342, 239));
    }
    {
        // 1920 x 1080 on a screen with 1280 x 990 for the window: it fits, captures keep full size.
        Grabber g(fixture("hd1080.wmv"), QSize(1280, 990));
        ASSERT_TRUE(g.load());
        EXPECT_LE(g.window->width(), 1280);
        EXPECT_LE(g.window->height(), 990);
        ASSERT_TRUE(g.captureOne());
        EXPECT_EQ(g.frames.last().picture.size(), QSize(1920, 1080));
    }
}

TEST(MediaGrabberWindow, PlaysMovAndTheDiscsVob)
{
    {
        Grabber g(fixture("clip.mov"));
        ASSERT_TRUE(g.load());
        ASSERT_TRUE(g.captureOne());
        EXPECT_EQ(g.frames.last().caption, QStringLiteral("clip[1]"));
    }
    QString error;
    const QString disc = dvdFixtureFolder(&error);
    ASSERT_FALSE(disc.isEmpty()) << error.toStdString();
    // The caption uses the VOB's base name. The picture is 853 x 480 and must carry a readable bar
    // code.
    Grabber g(disc + QStringLiteral("/VIDEO_TS/VTS_02_1.VOB"));
    ASSERT_TRUE(g.load());
    ASSERT_TRUE(g.captureOne());
    EXPECT_EQ(g.frames.last().caption, QStringLiteral("VTS_02_1[1]"));
    EXPECT_EQ(g.frames.last().picture.size(), QSize(853, 480));
    EXPECT_GE(readDvdBarCode(g.frames.last().picture), 0);
}

TEST(MediaGrabberWindow, AFileThatCannotBePlayedGivesAnErrorAndNoCapture)
{
    TempDir tmp;
    const QString text = tmp.path(QStringLiteral("notes.wmv"));
    writeAll(text, QByteArray("not a video\n"));
    // Tries a truncated fixture, a text file with a video extension and a file that does not
    // exist. Each gives exactly one error prompt naming the file and a disabled capture button,
    // and no frame is added even when the click handler is called directly.
    for (const QString& path : {fixture("truncated.wmv"), text, tmp.path(QStringLiteral("missing.mov"))}) {
        SCOPED_TRACE(path.toStdString());
        Grabber g(path);
        EXPECT_FALSE(g.load());
        const QStringList errors = g.prompts.texts(QStringLiteral("error"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QFileInfo(path).fileName())) << errors[0].toStdString();
        EXPECT_FALSE(g.window->btCapture->isEnabled());
        g.window->btCaptureClick();
        EXPECT_TRUE(g.frames.isEmpty());
    }
}

TEST(MediaGrabberWindow, TheSliderFollowsThePositionAndFoldsMovesDuringASeekIntoOne)
{
    auto scripted = std::make_unique<ScriptedPlayer>();
    ScriptedPlayer& player = *scripted;
    ScriptedPlayer::Clip clip;
    // The clip is 61.5 s long, so the slider maximum truncates to 61.
    clip.duration = 61 * kUnitsPerSecond + kUnitsPerSecond / 2;
    clip.frameSize = QSize(320, 240);
    player.addFile(QStringLiteral("/videos/long.wmv"), clip);
    ScriptedPrompts prompts;
    MediaGrabberWindow::Services services;
    services.prompts = &prompts;
    services.videoFileName = QStringLiteral("/videos/long.wmv");
    services.available = QSize(1280, 990);
    MediaGrabberWindow w(std::move(scripted), std::move(services));
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.FirstShow; }, 3000));
    EXPECT_EQ(w.DSTrackBar1->maximum(), 61); // whole seconds
    EXPECT_GE(double(w.DSTrackBar1->width()) * w.DSTrackBar1->tickInterval() / 61, 5.0);
    EXPECT_EQ(w.PositionTimer->interval(), 500);

    // The slider follows playback.
    player.advance(5 * kUnitsPerSecond);
    // Called directly instead of waiting for the 500 ms timer.
    w.SliderTimer();
    EXPECT_EQ(w.DSTrackBar1->value(), 5);

    // Two moves made while the first seek works end in one more seek, to the last place.
    player.calls.clear();
    bool moved = false;
    // On the first seek only (to 10 s), two more moves are made while it runs. The move to 30 s is
    // folded away, and one further seek goes to 45 s.
    player.onSeek = [&](fw::media::MediaTime) {
        if (!moved) {
            moved = true;
            w.DSTrackBar1->setValue(30);
            w.DSTrackBar1->setValue(45);
        }
    };
    w.DSTrackBar1->setValue(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.seekCount >= 2; }, 2000));
    QTest::qWait(50);
    EXPECT_EQ(player.calls.filter(QStringLiteral("seek")),
              QStringList({QStringLiteral("seek %1").arg(10 * kUnitsPerSecond), QStringLiteral("seek %1").arg(45 * kUnitsPerSecond)}));
    EXPECT_EQ(player.state(), fw::media::PlayerState::Playing) << "playback goes on";
}
