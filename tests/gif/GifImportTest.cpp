#include "GifExportSupport.h"

#include "gif/GifImport.h"
#include "gif/ProjectGifSave.h"

#include <QFile>

using namespace fw::gif;
using namespace fw::test;

namespace {

/// Runs ImageMagick's convert; the test fails when it does.
void convert(const QStringList& args)
{
    const ToolResult r = runTool(QStringLiteral("convert"), args);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
}

/// A photo-like picture with a square at (x, 10).
QImage scene(int x)
{
    QImage image(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int i = 0; i < 96; ++i)
            image.setPixel(i, y, qRgb(i * 2, y * 3, 90));
    for (int y = 10; y < 26; ++y)
        for (int i = x; i < x + 16; ++i)
            image.setPixel(i, y, qRgb(250, 250, 0));
    return image;
}

} // namespace

TEST(GifImport, FramesOfAnOptimisedGifComeInAsViewersShowThem)
{
    ExportFixture f;
    QStringList args{QStringLiteral("-delay"), QStringLiteral("7")};
    for (int i = 0; i < 4; ++i) {
        const QString png = f.dir.path(QStringLiteral("s%1.png").arg(i));
        scene(10 + 20 * i).save(png);
        args << png;
    }
    const QString plain = f.dir.path(QStringLiteral("plain.gif"));
    const QString optimised = f.dir.path(QStringLiteral("optimised.gif"));
    convert(args + QStringList{plain});
    convert({plain, QStringLiteral("-layers"), QStringLiteral("optimize"), optimised});
    const ToolResult info = runTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), optimised});
    ASSERT_TRUE(info.out.contains(QStringLiteral("transparent")) || info.out.contains(QStringLiteral("disposal")))
        << "the fixture has patches: " << info.out.toStdString();

    for (const QString& file : {plain, optimised}) {
        ExportFixture g;
        g.add(flatImage(10, 10, qRgb(1, 2, 3))); // imported frames come after what is there
        const CommandResult r = importGifFile(g.project, file);
        ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r.warnings.isEmpty());
        ASSERT_EQ(g.project.count(), 5);
        EXPECT_EQ(g.project.captions().last(), QStringLiteral("Image 5"));
        EXPECT_EQ(g.project.globalSize(), QSize(96, 64));
        EXPECT_EQ(g.project.FrameDelay, 70) << "the last delay, 7 hundredths";
        EXPECT_EQ(g.project.GifFileName, file);
        EXPECT_EQ(g.project.GifSourceName, QFileInfo(file).fileName());
        const std::vector<QImage> shown = coalescedFrames(file, g.dir, QStringLiteral("c"));
        ASSERT_EQ(shown.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(g.project.offsetX(k + 1), 0);
            const QImage stored = loadProjectImage(g.project, k + 1).convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(samePixels(stored, shown[std::size_t(k)])) << QFileInfo(file).fileName().toStdString() << " frame " << k;
        }
    }
}

TEST(GifImport, TheGlobalSizeGrowsToEveryFrameAndTheLastDelayRuleHolds)
{
    ExportFixture f;
    const QString mixed = f.dir.path(QStringLiteral("mixed.gif"));
    convert({QStringLiteral("-size"), QStringLiteral("120x80"), QStringLiteral("xc:red"), QStringLiteral("-size"),
             QStringLiteral("60x200"), QStringLiteral("xc:blue"), mixed});
    f.project.background = qRgb(0, 255, 0);
    ASSERT_TRUE(importGifFile(f.project, mixed).ok());
    EXPECT_EQ(f.project.globalSize(), QSize(120, 200));
    const QImage second = loadProjectImage(f.project, 1);
    ASSERT_EQ(second.size(), QSize(120, 200)) << "the tall frame comes in whole";
    EXPECT_EQ(second.pixel(10, 150), qRgb(0, 0, 255));
    EXPECT_EQ(second.pixel(100, 150), qRgb(0, 255, 0)) << "what no frame covers is the background";

    struct Case {
        int lastDelay;
        int frameDelay;
    };
    for (const Case c : {Case{3, 500}, Case{4, 40}, Case{500, 5000}, Case{501, 500}}) {
        ExportFixture g;
        const QString file = g.dir.path(QStringLiteral("d.gif"));
        convert({QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("-delay"), QStringLiteral("20"),
                 QStringLiteral("xc:red"), QStringLiteral("-delay"), QString::number(c.lastDelay), QStringLiteral("xc:blue"), file});
        ASSERT_TRUE(importGifFile(g.project, file).ok());
        EXPECT_EQ(g.project.count(), 2);
        EXPECT_EQ(g.project.FrameDelay, c.frameDelay) << "last delay " << c.lastDelay;
    }
}

TEST(GifImport, CutOffFilesKeepTheirWholeFramesAndOtherFilesAddNothing)
{
    ExportFixture f;
    f.project.setGlobalSize(40, 30);
    for (QRgb c : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)})
        f.add(flatImage(40, 30, c));
    const QString whole = f.dir.path(QStringLiteral("whole.gif"));
    ASSERT_TRUE(writeProjectGif(f.project, whole, false).ok());
    const QByteArray bytes = readAll(whole);
    const QString cut = f.dir.path(QStringLiteral("cut.gif"));
    ASSERT_TRUE(writeAll(cut, bytes.left(bytes.size() - 40)));

    ExportFixture g;
    CommandResult r = importGifFile(g.project, cut);
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings.first().contains(QStringLiteral("cut.gif")));
    EXPECT_EQ(g.project.count(), 2);
    EXPECT_EQ(loadProjectImage(g.project, 1).pixel(3, 3), qRgb(0, 255, 0)) << "our own frames come back exact";

    // Not a GIF, or no file at all: nothing is added, the names stay.
    const QString text = g.dir.path(QStringLiteral("notes.gif"));
    ASSERT_TRUE(writeAll(text, "just some words, no picture"));
    for (const QString& bad : {text, g.dir.path(QStringLiteral("gone.gif"))}) {
        r = importGifFile(g.project, bad);
        EXPECT_EQ(g.project.count(), 2);
        EXPECT_EQ(g.project.GifFileName, cut);
    }
    ASSERT_EQ(importGifFile(g.project, text).errors.size(), 1);
    EXPECT_TRUE(importGifFile(g.project, text).errors.first().contains(QStringLiteral("notes.gif")));
    EXPECT_TRUE(importGifFile(g.project, g.dir.path(QStringLiteral("gone.gif"))).ok());
}
