/*
 * Tests writeProjectGif, which writes a project's entries as an animated GIF. Each entry is
 * composed on the project canvas in play order and written with the project's frame delay, and the
 * file loops forever. The file is read back through gifsicle --info, ImageMagick identify and
 * coalescedFrames, and its pixels are compared with composeProjectImage. The third argument asks
 * for a smaller file, in which identical neighbouring frames merge and their delays add up.
 * Entries whose image file is missing are skipped; if none is readable the call still succeeds
 * with a warning and leaves an existing file alone, and an unwritable target gives one error
 * naming the file.
 */
#include "GifExportSupport.h"

#include "gif/FrameDelayRules.h"
#include "gif/ProjectGifSave.h"

#include <QFile>
#include <QRegularExpression>

using namespace fw::gif;
using namespace fw::test;

namespace {

/// Three flat entries on a 50 x 40 white canvas, the second drawn at (5, 7).
void fillProject(ExportFixture& f)
{
    f.project.setGlobalSize(50, 40);
    f.add(flatImage(50, 40, qRgb(255, 0, 0)));
    // Only this entry is smaller than the canvas and offset, so its frame checks both composition
    // and placement; pixel (5, 7) is the block's top-left corner.
    f.add(flatImage(30, 20, qRgb(0, 0, 255)), 5, 7);
    f.add(flatImage(50, 40, qRgb(0, 128, 0)));
}

} // namespace

TEST(ProjectGifSave, FramesAreTheComposedImagesInPlayOrderWithTheGifDelay)
{
    // Each order gets a fresh fixture, and the comparison through playPosition covers the mapping
    // from written position to entry in both directions.
    for (const ImagesOrder order : {ImagesOrder::Forward, ImagesOrder::Backward}) {
        ExportFixture f;
        fillProject(f);
        // 505 ms is not a whole number of hundredths; the check for 0.50s shows that the leftover
        // half hundredth is dropped (50.5 becomes 50).
        f.project.FrameDelay = 505;
        f.project.order = order;
        const QString path = f.dir.path(QStringLiteral("anim.gif"));
        const CommandResult r = writeProjectGif(f.project, path, false);
        ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();
        // added counts frames written, one per readable entry.
        EXPECT_EQ(r.added, 3);

        const ToolResult info = runTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), path});
        ASSERT_TRUE(info.ok()) << info.err.toStdString();
        EXPECT_TRUE(info.out.contains(QStringLiteral("3 images")));
        EXPECT_TRUE(info.out.contains(QStringLiteral("logical screen 50x40")));
        EXPECT_TRUE(info.out.contains(QStringLiteral("loop forever")));
        EXPECT_EQ(info.out.count(QStringLiteral("delay 0.50s")), 3) << "505 ms is written as 50 hundredths";
        const ToolResult verbose = runTool(QStringLiteral("identify"), {QStringLiteral("-verbose"), path});
        EXPECT_EQ(verbose.out.count(QStringLiteral("Iterations: 0")), 3);
        EXPECT_EQ(verbose.out.count(QStringLiteral("Colormap entries: 256")), 3);
        // Every frame must report a 256-entry colour map holding this same entry at index 246.
        EXPECT_EQ(verbose.out.count(QRegularExpression(QStringLiteral("\\n\\s+246: \\(\\s*255,\\s*251,\\s*240\\)"))), 3);
        // The loop extension sits before the first written frame only.
        const QByteArray bytes = readAll(path);
        EXPECT_EQ(bytes.count("NETSCAPE2.0"), 1);
        EXPECT_LT(bytes.indexOf("NETSCAPE2.0"), bytes.indexOf('\x2c'));

        const std::vector<QImage> shown = coalescedFrames(path, f.dir, QStringLiteral("f"));
        ASSERT_EQ(shown.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            // playPosition(k) gives the entry shown at written position k, and composeProjectImage
            // returns that entry drawn on the canvas.
            const QImage expected = *composeProjectImage(f.project, f.project.playPosition(k));
            EXPECT_TRUE(samePixels(shown[std::size_t(k)], expected.convertToFormat(QImage::Format_RGB32)))
                << "frame " << k << (order == ImagesOrder::Backward ? " backward" : " forward");
        }
        // Spot checks on top of the full comparison: in backward order the green last entry is
        // frame 0, and in forward order the blue block is frame 1 at its offsets.
        if (order == ImagesOrder::Backward)
            EXPECT_EQ(shown[0].pixel(0, 0), qRgb(0, 128, 0)) << "the last entry comes first";
        else
            EXPECT_EQ(shown[1].pixel(5, 7), qRgb(0, 0, 255)) << "drawn at its offsets";
    }
}

TEST(ProjectGifSave, DelayOf45IsWrittenAs4AndSmallerFileShowsTheSameFrames)
{
    ExportFixture f;
    f.project.setGlobalSize(64, 48);
    QImage moving = flatImage(64, 48, qRgb(200, 200, 200));
    // Four frames of a 10 x 10 red square that moves 8 columns per frame, so no two of them are
    // equal.
    for (int i = 0; i < 4; ++i) {
        QImage frame = moving.copy();
        for (int y = 10; y < 20; ++y)
            for (int x = 8 * i; x < 8 * i + 10; ++x)
                frame.setPixel(x, y, qRgb(255, 0, 0));
        f.add(frame);
    }
    // Reloading entry 3 makes the fifth entry equal to the fourth; the ternary falls back to an
    // empty image if nothing was added.
    f.add(f.project.count() ? loadProjectImage(f.project, 3) : QImage()); // an identical neighbour
    // 45 ms becomes 4 hundredths, and the byte pattern is expected once per frame in the plain
    // file, five times in all.
    f.project.FrameDelay = 45;
    const QString plain = f.dir.path(QStringLiteral("plain.gif"));
    const QString small = f.dir.path(QStringLiteral("small.gif"));
    ASSERT_TRUE(writeProjectGif(f.project, plain, false).ok());
    // true asks for the smaller file.
    ASSERT_TRUE(writeProjectGif(f.project, small, true).ok());
    EXPECT_EQ(readAll(plain).count(QByteArray("\x21\xf9\x04\x00\x04\x00\x00\x00", 8)), 5) << "delay 4, disposal 0";
    EXPECT_LT(QFile(small).size(), QFile(plain).size());

    const std::vector<QImage> a = coalescedFrames(plain, f.dir, QStringLiteral("p"));
    const std::vector<QImage> b = coalescedFrames(small, f.dir, QStringLiteral("s"));
    ASSERT_EQ(a.size(), 5u);
    // In the smaller file the two identical last frames become one, so its four shown frames must
    // equal the plain file's first four.
    ASSERT_EQ(b.size(), 4u) << "the identical last two merge";
    for (std::size_t k = 0; k < b.size(); ++k)
        EXPECT_TRUE(samePixels(a[k], b[k])) << k;
    const ToolResult info = runTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), small});
    // 0.08s is the two 4-hundredth delays of the merged frames added together.
    EXPECT_TRUE(info.out.contains(QStringLiteral("delay 0.08s"))) << "the merged frame keeps both delays";
}

TEST(ProjectGifSave, MissingImagesAreSkippedAndNothingReadableWritesNoFile)
{
    ExportFixture f;
    fillProject(f);
    // With entry 1's file gone, the write still succeeds and added counts only the two readable
    // entries.
    QFile::remove(f.project.entryImagePath(1));
    const QString path = f.dir.path(QStringLiteral("anim.gif"));
    CommandResult r = writeProjectGif(f.project, path, false);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(coalescedFrames(path, f.dir, QStringLiteral("m")).size(), 2u);

    // Nothing readable: a warning, and the file already there stays as it was.
    const QByteArray before = readAll(path);
    QFile::remove(f.project.entryImagePath(0));
    QFile::remove(f.project.entryImagePath(2));
    // No entry is readable now, so ok() stays true and the only output is the warning.
    r = writeProjectGif(f.project, path, false);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.warnings, QStringList{noReadableImageWarning()});
    EXPECT_EQ(readAll(path), before);
    // The *.gif* pattern would also catch a temporary file left beside the target.
    EXPECT_EQ(QDir(f.dir.root()).entryList({QStringLiteral("*.gif*")}, QDir::Files), QStringList{QStringLiteral("anim.gif")})
        << "no temporary file left behind";
}

TEST(ProjectGifSave, AFileThatCannotBeWrittenIsNamedInTheError)
{
    ExportFixture f;
    fillProject(f);
    // The folder does not exist, so the target cannot be created.
    const QString path = f.dir.path(QStringLiteral("no-such-folder/anim.gif"));
    const CommandResult r = writeProjectGif(f.project, path, false);
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors.first().contains(QStringLiteral("anim.gif"))) << r.errors.first().toStdString();
    // A failed write leaves no file at the target path.
    EXPECT_FALSE(QFile::exists(path));
}
