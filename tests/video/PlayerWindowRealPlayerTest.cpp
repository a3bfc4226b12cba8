// The player window on the real FFmpeg player and files made by ffmpeg: what the window shows,
// captures and saves is the frame ffmpeg itself decodes at that time.
#include "platform/imaging/ImageFile.h"
#include "platform/media/player/RangePlan.h"
#include "platform/widgets/ImageView.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"
#include "video/PlayerWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace fw::test;
using fw::media::kUnitsPerSecond;
using fw::media::MediaTime;

namespace {

// Builds the window the way the fixture does, but on the player that fw::media::createPlayer
// returns. Frame counts come from the AVI file's own header. Every appended frame is kept, since
// appendFrame never refuses. The service lambdas hold this, so the window always reads and writes
// the members of this object.
struct RealPlayerWindow {
    TempDir dir;
    ScriptedPrompts prompts;
    QString videoFileName;
    QList<QPair<QImage, QString>> frames;
    std::unique_ptr<PlayerWindow> window;

    RealPlayerWindow()
    {
        PlayerWindow::Services services;
        services.prompts = &prompts;
        services.videoFileName = [this] { return videoFileName; };
        services.appendFrame = [this](const QImage& picture, const QString& caption) {
            frames.append({picture, caption});
            return true;
        };
        // Reads the real stream header rather than a table. For a file that is not an AVI, the
        // window gets whatever count aviVideoFrameCount reports.
        services.aviFrameCount = [](const QString& path) { return fw::media::aviVideoFrameCount(path); };
        window = std::make_unique<PlayerWindow>(fw::media::createPlayer(), std::move(services));
        window->show();
    }

    // videoFileName must be set before Open, because the window pulls the name through the service
    // during Open. Pausing right away keeps the position fixed for the range and goto checks that
    // follow.
    void open(const QString& path)
    {
        videoFileName = path;
        window->Open();
        window->OnPauseButton();
        QApplication::processEvents();
    }
};

/// The reference frame ffmpeg decodes at t must be what the window took.
void expectFrameAt(const ReferenceFrames& ref, MediaTime t, const QImage& got, const QString& what)
{
    // indexAt works in seconds, so media units are divided by kUnitsPerSecond; kUnitsPerSecond * 3
    // / 2 becomes 1.5 s. A negative index means no reference frame covers t.
    const int index = ref.indexAt(double(t) / kUnitsPerSecond);
    ASSERT_GE(index, 0) << what.toStdString();
    // Compares by PSNR above 35 dB rather than pixel for pixel, so two decodes of the same frame
    // match while a neighbouring frame is expected to fall below.
    EXPECT_GT(psnr(got, ref.image(index)), 35.0) << what.toStdString() << " at " << t;
}

} // namespace

TEST(PlayerWindowRealPlayer, OpensAnAviAndOffersFramesFromItsHeader)
{
    QString error;
    const QString avi = mediaFixture(QStringLiteral("clip.avi"), &error);
    ASSERT_FALSE(avi.isEmpty()) << error.toStdString();
    RealPlayerWindow f;
    f.open(avi);
    PlayerWindow& w = *f.window;
    EXPECT_TRUE(w.Loaded);
    // The window's count must agree with the count probed from the same file.
    EXPECT_EQ(w.VideoFrameCount, probeFrameCount(avi));
    // A usable frame count adds "Frame" as the second format item.
    ASSERT_EQ(w.VFormatComboBox->count(), 2);
    EXPECT_EQ(w.VFormatComboBox->itemText(1), QStringLiteral("Frame"));
    // The title gains the decoded picture size once the first frame is shown.
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("[160x120]"))) << w.windowTitle().toStdString();

    // A file the player cannot read: the reason is shown, and the format list offers time only.
    f.open(mediaFixture(QStringLiteral("notvideo.avi")));
    // Opening a second, unreadable file in the same window clears Loaded and drops "Frame" again.
    EXPECT_FALSE(w.Loaded);
    EXPECT_EQ(w.VFormatComboBox->count(), 1);
    ASSERT_FALSE(f.prompts.shown.isEmpty());
    EXPECT_TRUE(f.prompts.shown.last().text.contains(QStringLiteral("notvideo.avi"))) << f.prompts.shown.last().text.toStdString();
}

TEST(PlayerWindowRealPlayer, RangeCaptureAndGotoTakeTheFramesFfmpegDecodes)
{
    // Runs the same checks on three containers, including one with B-frames, so frame order and
    // timing follow each demuxer.
    for (const char* name : {"clip.avi", "bframes.mp4", "clip.mpg"}) {
        SCOPED_TRACE(name);
        const QString path = mediaFixture(QString::fromLatin1(name));
        ASSERT_FALSE(path.isEmpty());
        const ReferenceFrames ref = referenceFrames(path);
        ASSERT_TRUE(ref.ok()) << ref.error.toStdString();

        RealPlayerWindow f;
        f.open(path);
        PlayerWindow& w = *f.window;
        // IN is 0:00:01 (hours VEdit1, minutes VEdit6, seconds VEdit7) and OUT is 0:00:02. With
        // 0.5 s sampling this gives 1, 1.5 and 2 s: three frames, and OUT itself is included.
        w.VEdit1->setText("0"), w.VEdit6->setText("0"), w.VEdit7->setText("1");
        w.VEdit8->setText("0"), w.VEdit9->setText("0"), w.VEdit10->setText("2");
        w.VSamplingValueTime->setValue(0.5);
        w.Capture_Save(w.VbtCaptureRange);
        ASSERT_EQ(f.frames.size(), 3);
        const QString base = QFileInfo(path).fileName();
        const MediaTime times[] = {kUnitsPerSecond, kUnitsPerSecond * 3 / 2, 2 * kUnitsPerSecond};
        for (int i = 0; i < 3; ++i) {
            // Each caption is the file name followed by the stamp in brackets.
            EXPECT_EQ(f.frames[i].second, base + "[" + fw::media::FormatStamp(times[i]) + "]");
            expectFrameAt(ref, times[i], f.frames[i].first, f.frames[i].second);
        }

        // Goto 0:00:03 shows the frame at 3 s; a capture then takes exactly that picture.
        w.VEdit2->setText("0"), w.VEdit4->setText("0"), w.VEdit5->setText("3");
        // Goto must both move VideoPosition and show the frame decoded there; the capture right
        // after must take that same picture.
        w.VGotoButtonClick();
        EXPECT_EQ(w.VideoPosition, 3 * kUnitsPerSecond);
        expectFrameAt(ref, 3 * kUnitsPerSecond, w.VImageEnView1->image(), QStringLiteral("goto"));
        ASSERT_TRUE(w.VbtCaptureClick());
        expectFrameAt(ref, 3 * kUnitsPerSecond, f.frames.last().first, f.frames.last().second);
    }
}

TEST(PlayerWindowRealPlayer, RangeSaveInFrameFormatWritesEachFrameOnce)
{
    const QString avi = mediaFixture(QStringLiteral("clip.avi"));
    ASSERT_FALSE(avi.isEmpty());
    const ReferenceFrames ref = referenceFrames(avi);
    ASSERT_TRUE(ref.ok());
    RealPlayerWindow f;
    f.open(avi);
    PlayerWindow& w = *f.window;
    // Index 1 is the frame format, so IN and OUT below are frame numbers.
    w.VFormatComboBox->setCurrentIndex(1);
    w.VInFrame->setText("10");
    w.VOutFrame->setText("14");
    // The answer gives the base path and filter index 0. Each file is named base[n].bmp in the
    // temporary folder.
    f.prompts.fileAnswers.enqueue({f.dir.path(QStringLiteral("clip_avi")), 0}); // BMP
    w.Capture_Save(w.VbtRangeSave);

    // The files are sorted by name. Exactly five names for frames 10 to 14 mean each frame was
    // written once: no duplicates and none missing.
    QStringList names = QDir(f.dir.root()).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
    EXPECT_EQ(names, QStringList({"clip_avi[10].bmp", "clip_avi[11].bmp", "clip_avi[12].bmp", "clip_avi[13].bmp", "clip_avi[14].bmp"}));
    for (int n = 10; n <= 14; ++n) {
        // Frame n of the file must match reference frame n, so frame numbers are not shifted by
        // one.
        const QImage saved = fw::imaging::readImageFile(f.dir.path(QStringLiteral("clip_avi[%1].bmp").arg(n))).image;
        EXPECT_GT(psnr(saved, ref.image(n)), 35.0) << "frame " << n;
    }
}
