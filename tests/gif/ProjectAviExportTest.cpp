/*
 * Tests exportProjectAvi, which writes the project's readable images as an AVI using the msvideo1
 * codec. Frames follow the play order and are drawn at the top-left of the global size, ignoring
 * offsets, on the background colour. The frame size is padded up to multiples of 4, and the frame
 * rate comes from FrameDelay. ExportFixture builds the project, and probeStream and
 * decodeVideoFrames read the result back. Exports with nothing readable or with an unwritable path
 * leave no file behind.
 */
#include "GifExportSupport.h"

#include "gif/ProjectAviExport.h"
#include "gif/ProjectGifSave.h"
#include "support/VideoProbe.h"

#include <QFile>

using namespace fw::gif;
using namespace fw::test;

TEST(ProjectAviExport, FramesInPlayOrderAtTheTopLeftPaddedToMultiplesOf4)
{
    for (const ImagesOrder order : {ImagesOrder::Forward, ImagesOrder::Backward}) {
        ExportFixture f;
        // 322x241 is padded to the next multiples of 4, 324x244, which is checked below.
        f.project.setGlobalSize(322, 241);
        f.project.background = qRgb(255, 255, 255);
        f.add(flatImage(320, 240, qRgb(255, 0, 0)), 30, 40); // offsets are not used
        f.add(flatImage(100, 50, qRgb(0, 0, 255)));
        f.add(flatImage(322, 241, qRgb(0, 255, 0)));
        // Removing the third entry's file leaves two frames, so the probe expects 2 packets.
        QFile::remove(f.project.entryImagePath(2)); // a missing image makes no frame
        f.project.FrameDelay = 500;
        f.project.order = order;
        const QString path = f.dir.path(QStringLiteral("clip.avi"));
        const CommandResult r = exportProjectAvi(f.project, path);
        ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();

        const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        EXPECT_EQ(probe.codecName, QStringLiteral("msvideo1"));
        EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));
        // A delay of 500 ms gives 1000 / 500 = 2 frames per second, shown as "2/1".
        EXPECT_EQ(probe.frameRate, QStringLiteral("2/1"));
        EXPECT_EQ(QSize(probe.width, probe.height), QSize(324, 244));
        EXPECT_EQ(probe.packets, 2);
        QString error;
        const std::vector<QImage> frames = decodeVideoFrames(path, &error);
        ASSERT_EQ(frames.size(), 2u) << error.toStdString();
        const QImage& red = order == ImagesOrder::Forward ? frames[0] : frames[1];
        const QImage& blue = order == ImagesOrder::Forward ? frames[1] : frames[0];
        // A tolerance below 9 per channel allows for the lossy msvideo1 coding.
        auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) < 9 && std::abs(qGreen(a) - qGreen(b)) < 9 && std::abs(qBlue(a) - qBlue(b)) < 9;
        };
        // Red at (2, 2) and near the bottom at (2, 236) shows the image is drawn at (0, 0), not at
        // offsets 30, 40, and not flipped.
        EXPECT_TRUE(near(red.pixel(2, 2), qRgb(255, 0, 0))) << "upright, at (0, 0)";
        EXPECT_TRUE(near(red.pixel(2, 236), qRgb(255, 0, 0)));
        // x 323 lies beyond the 320-wide red image and y 243 lies below its 240 rows, so both
        // pixels show the white background.
        EXPECT_TRUE(near(red.pixel(323, 120), qRgb(255, 255, 255))) << "background right";
        EXPECT_TRUE(near(red.pixel(100, 243), qRgb(255, 255, 255))) << "background below";
        EXPECT_TRUE(near(blue.pixel(1, 1), qRgb(0, 0, 255)));
        EXPECT_TRUE(near(blue.pixel(200, 100), qRgb(255, 255, 255)));
    }
}

TEST(ProjectAviExport, NothingReadableOrAnUnwritableFileLeavesNoFile)
{
    ExportFixture f;
    f.project.setGlobalSize(16, 16);
    f.add(flatImage(16, 16, qRgb(255, 0, 0)));
    f.add(flatImage(16, 16, qRgb(0, 255, 0)));
    f.project.FrameDelay = 100;
    QFile::remove(f.project.entryImagePath(0));
    QFile::remove(f.project.entryImagePath(1));
    const QString path = f.dir.path(QStringLiteral("clip.avi"));
    CommandResult r = exportProjectAvi(f.project, path);
    // With both files gone, the result is the single no-readable-image warning and the output file
    // is deleted.
    EXPECT_EQ(r.warnings, QStringList{noReadableImageWarning()});
    EXPECT_FALSE(QFile::exists(path)) << "the partial file is removed";

    f.add(flatImage(16, 16, qRgb(0, 0, 255)));
    // The "missing" folder does not exist, so the file cannot be opened and one error names it.
    const QString bad = f.dir.path(QStringLiteral("missing/clip.avi"));
    r = exportProjectAvi(f.project, bad);
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors.first().contains(QStringLiteral("clip.avi"))) << r.errors.first().toStdString();
}
