/*
 * Exercises importGifFile on GIFs made in three ways: by ImageMagick, by the project's own writer,
 * and byte by byte with rawGif for layouts no tool writes. Each test imports into a fresh
 * ExportFixture project and checks what lands in it: the entries and their stored images, the
 * global size grown to hold the frames, FrameDelay taken from the last frame's delay, the file
 * names remembered, and the warnings or errors that name skipped, clipped or unreadable frames.
 * Stored frames of optimised files are compared with the file's coalesced frames.
 */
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
    // An ASSERT inside a helper ends only the helper; the calling test records the failure and
    // carries on.
    const ToolResult r = runTool(QStringLiteral("convert"), args);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
}

/// A photo-like picture with a square at (x, 10).
QImage scene(int x)
{
    // Red grows 2 per column and green 3 per row (up to 190 and 189), so the frames hold many
    // colours rather than a flat fill.
    QImage image(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int i = 0; i < 96; ++i)
            image.setPixel(i, y, qRgb(i * 2, y * 3, 90));
    // A 16 x 16 yellow square; for x = 70 it reaches column 85, still inside the 96-wide picture.
    for (int y = 10; y < 26; ++y)
        for (int i = x; i < x + 16; ++i)
            image.setPixel(i, y, qRgb(250, 250, 0));
    return image;
}

/// A GIF89a written byte by byte, for the layouts no tool writes: a 256-grey global table,
/// and for each image its rectangle, delay and index `fill` + x + y at (x, y). The data is
/// stored as 9-bit literal codes with a clear code every 250 of them.
struct RawFrame {
    // Frame rectangle in screen pixels and delay in hundredths of a second.
    int left, top, width, height, delay;
    int fill = 0;
};
QByteArray rawGif(int screenW, int screenH, const std::vector<RawFrame>& frames)
{
    // Little-endian 16-bit field: 300 becomes the bytes 0x2c, 0x01.
    auto le16 = [](int v) { return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff); };
    // Header and logical screen: 0xf7 declares a global table of 2^(7+1) = 256 entries, followed
    // by background index 0 and aspect 0.
    QByteArray f = QByteArray("GIF89a") + le16(screenW) + le16(screenH) + char(0xf7) + char(0) + char(0);
    // Entry i is grey (i, i, i), so a pixel's index is its grey level, which is why the tests
    // expect qRgb(v, v, v).
    for (int i = 0; i < 256; ++i)
        f += QByteArray(3, char(i));
    for (const RawFrame& r : frames) {
        // Graphic control extension, with block size 4, packed byte 0x04 (disposal 1, leave in
        // place), the delay, transparent index 0 and a terminator.
        f += QByteArray::fromHex("21f90404") + le16(r.delay) + char(0) + char(0);
        // Image descriptor without a local table, then an LZW minimum code size of 8: clear is
        // 256, end is 257, and codes start 9 bits wide.
        f += char(0x2c) + le16(r.left) + le16(r.top) + le16(r.width) + le16(r.height) + char(0) + char(8);
        QByteArray data;
        // Codes are packed least significant bit first into this accumulator; count is the number
        // of pending bits.
        std::uint32_t bits = 0;
        int count = 0, sinceClear = 0;
        auto put = [&](int code) {
            bits |= std::uint32_t(code) << count;
            // Each code adds 9 bits, and whole bytes are flushed: after the first code count is 9,
            // one byte goes out and 1 bit stays.
            for (count += 9; count >= 8; count -= 8, bits >>= 8)
                data += char(bits & 0xff);
        };
        put(256);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                // The & 0xff wraps the index: a fill of 200 at x + y = 60 gives 4.
                put((r.fill + x + y) & 0xff);
                // After a clear, the decoder's next code is 258, and 250 literals add at most 249
                // entries, reaching 507. It never reaches 512, where codes would widen to 10 bits.
                if (++sinceClear == 250) {
                    put(256);
                    sinceClear = 0;
                }
            }
        // End code, then any leftover bits padded out to a last byte.
        put(257);
        if (count > 0)
            data += char(bits & 0xff);
        // Data goes out in sub-blocks of at most 255 bytes, each prefixed by its length; a zero
        // byte ends the frame.
        for (qsizetype at = 0; at < data.size(); at += 255)
            f += char(std::min<qsizetype>(255, data.size() - at)) + data.mid(at, 255);
        f += char(0);
    }
    // 0x3b is the GIF trailer.
    return f + char(0x3b);
}

} // namespace

TEST(GifImport, FramesOfAnOptimisedGifComeInAsViewersShowThem)
{
    ExportFixture f;
    // Seven hundredths per frame, which the import turns into a FrameDelay of 70 ms.
    QStringList args{QStringLiteral("-delay"), QStringLiteral("7")};
    for (int i = 0; i < 4; ++i) {
        const QString png = f.dir.path(QStringLiteral("s%1.png").arg(i));
        scene(10 + 20 * i).save(png);
        args << png;
    }
    const QString plain = f.dir.path(QStringLiteral("plain.gif"));
    const QString optimised = f.dir.path(QStringLiteral("optimised.gif"));
    convert(args + QStringList{plain});
    // Layer optimisation leaves frames as patches; the assertion below makes sure the file really
    // has them, so that the test covers compositing.
    convert({plain, QStringLiteral("-layers"), QStringLiteral("optimize"), optimised});
    const ToolResult info = runTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), optimised});
    ASSERT_TRUE(info.out.contains(QStringLiteral("transparent")) || info.out.contains(QStringLiteral("disposal")))
        << "the fixture has patches: " << info.out.toStdString();

    for (const QString& file : {plain, optimised}) {
        ExportFixture g;
        // The existing entry makes the four imported frames land at indices 1 to 4, so the last
        // caption is "Image 5".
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
            // Stored frames are full-screen composites, so each offset is 0.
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
    // Frames of 120 x 80 and 60 x 200; the global size grows to the larger of each: 120 x 200.
    convert({QStringLiteral("-size"), QStringLiteral("120x80"), QStringLiteral("xc:red"), QStringLiteral("-size"),
             QStringLiteral("60x200"), QStringLiteral("xc:blue"), mixed});
    f.project.background = qRgb(0, 255, 0);
    ASSERT_TRUE(importGifFile(f.project, mixed).ok());
    EXPECT_EQ(f.project.globalSize(), QSize(120, 200));
    const QImage second = loadProjectImage(f.project, 1);
    ASSERT_EQ(second.size(), QSize(120, 200)) << "the tall frame comes in whole";
    EXPECT_EQ(second.pixel(10, 150), qRgb(0, 0, 255));
    // At (100, 150) the second frame (60 wide) and the first (80 tall) both miss, leaving the
    // green background.
    EXPECT_EQ(second.pixel(100, 150), qRgb(0, 255, 0)) << "what no frame covers is the background";

    struct Case {
        int lastDelay;
        int frameDelay;
    };
    // In these cases a last delay of 4 to 500 hundredths becomes its milliseconds (4 → 40, 500 →
    // 5000), while 3 and 501 give 500.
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
    // Dropping the last 40 bytes cuts into the third frame; the two whole frames come in, with one
    // warning naming the file.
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
    // For a non-GIF file and a missing one, the entry count and the remembered file name both stay
    // as the cut import left them.
    for (const QString& bad : {text, g.dir.path(QStringLiteral("gone.gif"))}) {
        r = importGifFile(g.project, bad);
        EXPECT_EQ(g.project.count(), 2);
        EXPECT_EQ(g.project.GifFileName, cut);
    }
    ASSERT_EQ(importGifFile(g.project, text).errors.size(), 1);
    EXPECT_TRUE(importGifFile(g.project, text).errors.first().contains(QStringLiteral("notes.gif")));
    EXPECT_TRUE(importGifFile(g.project, g.dir.path(QStringLiteral("gone.gif"))).ok());
}

TEST(GifImport, SkippedAndClippedFramesAreNamed)
{
    // A 20 x 10 screen: a whole frame; one starting on the screen and reaching past it (the
    // screen grows to 25 x 13 to hold it); one wholly outside even the grown screen; one 0
    // pixels wide; one inside.
    ExportFixture f;
    const QString path = f.dir.path(QStringLiteral("edges.gif"));
    // Frames as (left, top, width, height, delay, fill); the third starts at x 30, past even the
    // grown 25-wide screen, and the fourth is 0 wide.
    ASSERT_TRUE(writeAll(path, rawGif(20, 10, {{0, 0, 20, 10, 10, 0}, {15, 5, 10, 8, 20, 100}, {30, 2, 4, 4, 7, 50},
                                               {5, 5, 0, 3, 3}, {2, 2, 6, 4, 30, 200}})));
    f.project.background = qRgb(0, 0, 255);
    CommandResult r = importGifFile(f.project, path);
    ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.warnings, QStringList{QDir::toNativeSeparators(path)
                                      + QStringLiteral(": frame 4 has no pixels and was skipped; frame 3 lies outside the "
                                                       "logical screen and was skipped.")});
    ASSERT_EQ(f.project.count(), 3);
    EXPECT_EQ(f.project.globalSize(), QSize(25, 13));
    // The last kept frame's delay of 30 hundredths gives 300 ms.
    EXPECT_EQ(f.project.FrameDelay, 300);
    const QImage second = loadProjectImage(f.project, 1);
    ASSERT_EQ(second.size(), QSize(25, 13));
    // Pixel (24, 12) is frame 2's local (9, 7), so index 100 + 9 + 7 = 116.
    EXPECT_EQ(second.pixel(24, 12), qRgb(100 + 9 + 7, 100 + 9 + 7, 100 + 9 + 7)) << "the whole second frame";
    EXPECT_EQ(second.pixel(24, 2), qRgb(0, 0, 255)) << "what no frame covers is the background";
    // At (3, 3) frame 1 still shows beneath, with index 0 + 3 + 3 = 6.
    EXPECT_EQ(second.pixel(3, 3), qRgb(6, 6, 6));
    const QImage third = loadProjectImage(f.project, 2);
    // The third stored image is the fifth frame; its local (0, 0) at (2, 2) has index 200.
    EXPECT_EQ(third.pixel(2, 2), qRgb(200, 200, 200));

    // A frame the screen cannot grow to hold (past the widest picture) is clipped and named;
    // the file's other frames come in as before.
    ExportFixture g;
    const QString wide = g.dir.path(QStringLiteral("wide.gif"));
    // The second frame starts at x 64000 and is 50000 wide, far past any width the project holds,
    // so it is clipped.
    ASSERT_TRUE(writeAll(wide, rawGif(65000, 2, {{0, 0, 65000, 2, 5, 1}, {64000, 0, 50000, 2, 5, 2}})));
    r = importGifFile(g.project, wide);
    ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.warnings, QStringList{QDir::toNativeSeparators(wide)
                                      + QStringLiteral(": frame 2 reaches past the logical screen and was clipped to it.")});
    ASSERT_EQ(g.project.count(), 2);
    // The global size stops where the project holds it.
    EXPECT_EQ(g.project.globalSize(), QSize(GifProject::kMaxGlobalSize, 2));
    // At x 64999 the second frame's local x is 999, so 2 + 999 + 1 = 1002, and 1002 & 0xff = 234.
    const int index = (2 + 999 + 1) & 0xff; // fill + x + y of the last pixel that shows
    EXPECT_EQ(loadProjectImage(g.project, 1).pixel(64999, 1), qRgb(index, index, index));

    // Nothing that shows: nothing is added and the error says why.
    ExportFixture h;
    const QString none = h.dir.path(QStringLiteral("none.gif"));
    // One frame with no pixels and one lying wholly outside: nothing is added, and the single
    // error lists both.
    ASSERT_TRUE(writeAll(none, rawGif(20, 10, {{0, 0, 0, 0, 5}, {40, 40, 2, 2, 5}})));
    r = importGifFile(h.project, none);
    EXPECT_EQ(h.project.count(), 0);
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors.first().endsWith(
        QStringLiteral("nothing to show: frame 1 has no pixels, frame 2 lies outside the logical screen")))
        << r.errors.first().toStdString();
}
