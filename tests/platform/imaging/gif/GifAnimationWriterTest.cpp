/*
 * Tests GifAnimationWriter by writing small animations and checking the result three ways. The
 * checks cover the raw bytes, the descriptions from gifsicle and ImageMagick identify, and the
 * frames read back by the support helpers and readGifAnimation. The writeGif helper drives the
 * writer's required order: create, one appendFrame per frame, then close. It turns each failure
 * into a test failure carrying the writer's lastError. Later tests cover merging of identical
 * frames when optimizing, frame order with several threads, and that a failed or discarded write
 * leaves an existing target untouched.
 */
#include "platform/imaging/gif/GifAnimation.h"
#include "platform/imaging/gif/GifAnimationWriter.h"
#include "support/CodecTestHelpers.h"
#include "support/ExternalTools.h"
#include "support/TestImages.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace fw::imaging;
using namespace fw::test;

namespace {

QImage flat(int w, int h, QRgb colour)
{
    // BGR888 has no alpha channel, so every frame is opaque and the writer has no source
    // transparency to keep.
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(colour);
    return image;
}

/// A grey field with a small square of `colour` at (x, y).
QImage squareAt(int x, int y, QRgb colour)
{
    // The 12 x 12 square is written without bounds checks. On this 120 x 80 field, callers keep x
    // at most 108 and y at most 68.
    QImage image = flat(120, 80, qRgb(90, 90, 90));
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i)
            image.setPixel(x + i, y + j, colour);
    return image;
}

bool writeGif(const QString& path, const std::vector<QImage>& frames, const std::vector<int>& delays,
              GifWriterSettings settings = {})
{
    GifAnimationWriter w;
    // The screen size comes from the first frame, so `frames` must not be empty. `delays` needs at
    // least one entry per frame.
    if (!w.create(path, frames.front().size(), settings)) {
        ADD_FAILURE() << w.lastError().toStdString();
        return false;
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (!w.appendFrame(frames[i], delays[i])) {
            ADD_FAILURE() << w.lastError().toStdString();
            return false;
        }
    if (!w.close()) {
        ADD_FAILURE() << w.lastError().toStdString();
        return false;
    }
    return true;
}

} // namespace

TEST(GifAnimationWriter, WritesTheAnimatedGifThatIndependentReadersDescribe)
{
    TempDir dir;
    const QString path = dir.path(QStringLiteral("anim.gif"));
    // 61 x 37 is an odd size. The third frame, cut from the top-left corner, has exactly two
    // colours: the grey field and the (1, 2, 3) square.
    const std::vector<QImage> frames{flat(61, 37, qRgb(255, 0, 0)), makePhoto(61, 37), squareAt(0, 0, qRgb(1, 2, 3)).copy(0, 0, 61, 37)};
    ASSERT_TRUE(writeGif(path, frames, {50, 50, 50}));

    // Layout: GIF89a, one loop extension ahead of the first graphic control extension.
    const QByteArray bytes = readAll(path);
    ASSERT_TRUE(bytes.startsWith("GIF89a"));
    EXPECT_EQ(bytes.count("NETSCAPE2.0"), 1);
    const QByteArray loop("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    // In the GIF format the 6-byte signature and the 7-byte logical screen descriptor fill bytes 0
    // to 12. So 13 is the first byte after them when no global colour table follows.
    EXPECT_EQ(bytes.indexOf(loop), 13) << "right after the screen descriptor (no global table)";
    EXPECT_EQ(bytes.count(QByteArray("\x21\xf9\x04\x00\x32\x00\x00\x00", 8)), 3) << "delay 50, no disposal, no transparency";
    EXPECT_EQ(bytes[10] & 0x80, 0) << "no global colour table";

    const ToolResult info = runTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), path});
    ASSERT_TRUE(info.ok()) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("3 images")));
    EXPECT_TRUE(info.out.contains(QStringLiteral("logical screen 61x37")));
    EXPECT_TRUE(info.out.contains(QStringLiteral("loop forever")));
    // With no global table, each of the three frames carries its own full table.
    EXPECT_EQ(info.out.count(QStringLiteral("local color table [256]")), 3);
    EXPECT_EQ(info.out.count(QStringLiteral("delay 0.50s")), 3);
    EXPECT_FALSE(info.out.contains(QStringLiteral("disposal")));
    EXPECT_FALSE(info.out.contains(QStringLiteral("transparent")));
    EXPECT_FALSE(info.out.contains(QStringLiteral("interlaced")));

    const ToolResult verbose = runTool(QStringLiteral("identify"), {QStringLiteral("-verbose"), path});
    ASSERT_TRUE(verbose.ok()) << verbose.err.toStdString();
    EXPECT_EQ(verbose.out.count(QStringLiteral("Iterations: 0")), 3);
    EXPECT_EQ(verbose.out.count(QStringLiteral("Colormap entries: 256")), 3);
    // Entries 0, 9, 246 and 255 are checked in each of the three tables. The quantizer test shows
    // that entries 246 and 255 hold system colours 10 and 19, that is (255, 251, 240) and white.
    EXPECT_EQ(verbose.out.count(QRegularExpression(QStringLiteral("\\n\\s+0: \\(\\s*0,\\s*0,\\s*0\\)"))), 3);
    EXPECT_EQ(verbose.out.count(QRegularExpression(QStringLiteral("\\n\\s+9: \\(\\s*166,\\s*202,\\s*240\\)"))), 3);
    EXPECT_EQ(verbose.out.count(QRegularExpression(QStringLiteral("\\n\\s+246: \\(\\s*255,\\s*251,\\s*240\\)"))), 3);
    EXPECT_EQ(verbose.out.count(QRegularExpression(QStringLiteral("\\n\\s+255: \\(\\s*255,\\s*255,\\s*255\\)"))), 3);

    const std::vector<QImage> shown = coalescedFrames(path, dir, QStringLiteral("f"));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(samePixels(shown[0], frames[0])) << "pure red stays red";
    EXPECT_GT(psnr(shown[1], frames[1]), 30.0);
    // Only the photo frame is lossy. The flat red frame and the two-colour frame must come back
    // exactly.
    EXPECT_TRUE(samePixels(shown[2], frames[2])) << "two colours, exact";
}

TEST(GifAnimationWriter, SmallerFileShowsTheSameFramesWithIdenticalNeighboursMerged)
{
    TempDir dir;
    // A square moving on a still field; frames 2 and 3 are the same picture.
    std::vector<QImage> frames{squareAt(10, 10, qRgb(200, 30, 30)), squareAt(30, 20, qRgb(200, 30, 30)),
                               squareAt(50, 30, qRgb(30, 30, 200)), squareAt(50, 30, qRgb(30, 30, 200)),
                               squareAt(70, 40, qRgb(30, 200, 30))};
    // Distinct delays show which frames were merged: frames 2 and 3 combine to 30 + 40 = 70
    // centiseconds.
    const std::vector<int> delays{10, 20, 30, 40, 50};
    const QString plain = dir.path(QStringLiteral("plain.gif")), small = dir.path(QStringLiteral("small.gif"));
    ASSERT_TRUE(writeGif(plain, frames, delays));
    GifWriterSettings optimize;
    optimize.optimize = true;
    ASSERT_TRUE(writeGif(small, frames, delays, optimize));
    // The same frames written unoptimized serve as the size baseline.
    EXPECT_LT(QFileInfo(small).size(), QFileInfo(plain).size());

    const ToolResult info = runTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), small});
    ASSERT_TRUE(info.ok()) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("4 images")));
    EXPECT_TRUE(info.out.contains(QStringLiteral("loop forever")));
    // The third image carries the time of frames 2 and 3 and covers only where the square was
    // and where it went.
    EXPECT_TRUE(info.out.contains(QStringLiteral("delay 0.70s")));
    // Worked rectangle: the 12 x 12 square moves from (30, 20) to (50, 30). The union spans x 30
    // to 61 and y 20 to 41, which is 32 x 22 at 30,20.
    EXPECT_TRUE(info.out.contains(QStringLiteral("image #2 32x22 at 30,20")));

    const std::vector<QImage> shown = coalescedFrames(small, dir, QStringLiteral("s"));
    ASSERT_EQ(shown.size(), 4u);
    // Shown frame k maps to source frame sourceOf[k]. Source 3 is absent because it merged into 2.
    const int sourceOf[] = {0, 1, 2, 4};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(samePixels(shown[std::size_t(k)], frames[std::size_t(sourceOf[k])])) << "frame " << k;

    // Many colours: the changed area is dithered, the rest shows through unchanged.
    std::vector<QImage> photos;
    for (int k = 0; k < 4; ++k) {
        QImage p = makePhoto(120, 80);
        const QImage moving = makePhoto(30, 30, k);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                p.setPixel(10 + 20 * k + x, 25 + y, moving.pixel(x, y));
        photos.push_back(p);
    }
    const QString photoGif = dir.path(QStringLiteral("photo.gif"));
    ASSERT_TRUE(writeGif(photoGif, photos, {10, 10, 10, 10}, optimize));
    const std::vector<QImage> photoShown = coalescedFrames(photoGif, dir, QStringLiteral("p"));
    ASSERT_EQ(photoShown.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(psnr(photoShown[std::size_t(k)], photos[std::size_t(k)]), 30.0) << "frame " << k;
}

TEST(GifAnimationWriter, FramesKeepTheirOrderWhateverThreadReducesThem)
{
    TempDir dir;
    const QString path = dir.path(QStringLiteral("order.gif"));
    std::vector<QImage> frames;
    std::vector<int> delays;
    for (int k = 0; k < 24; ++k) {
        // Every third frame (k = 0, 3, ...) is a photo that needs dithering and the rest are flat,
        // so reduction time varies across the 4 threads. Delays 1 to 24 are all different, so a
        // frame written out of place shows up as a delay mismatch.
        frames.push_back(k % 3 ? flat(40, 30, qRgb(10 * k, 255 - 10 * k, 7 * k)) : makePhoto(40, 30, k));
        delays.push_back(k + 1);
    }
    GifWriterSettings settings;
    settings.threads = 4;
    ASSERT_TRUE(writeGif(path, frames, delays, settings));
    const QByteArray bytes = readAll(path);
    const GifAnimation anim = readGifAnimation(viewOf(bytes));
    ASSERT_EQ(anim.frames.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(anim.frames[k].delayCentiseconds, delays[k]);
        EXPECT_GT(psnr(anim.frames[k].image, frames[k]), 30.0) << "frame " << k;
    }
}

TEST(GifAnimationWriter, FailuresNameTheFileAndNeverHarmTheTarget)
{
    TempDir dir;
    GifAnimationWriter w;
    const QString missing = dir.path(QStringLiteral("no/such/folder/a.gif"));
    EXPECT_FALSE(w.create(missing, {10, 10}));
    // The error must name the path in native separators.
    EXPECT_TRUE(w.lastError().contains(QDir::toNativeSeparators(missing))) << w.lastError().toStdString();
    // A zero width is refused before any file is created.
    EXPECT_FALSE(w.create(dir.path(QStringLiteral("zero.gif")), {0, 10}));
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("zero.gif"))));

    // An existing file stays as it was until close(): a discarded or failed write leaves it.
    const QString target = dir.path(QStringLiteral("keep.gif"));
    ASSERT_TRUE(writeAll(target, "old contents"));
    ASSERT_TRUE(w.create(target, {20, 10}));
    ASSERT_TRUE(w.appendFrame(flat(20, 10, qRgb(1, 2, 3)), 10));
    // The writer does not touch the target until close succeeds, even after a frame has been
    // appended.
    EXPECT_EQ(readAll(target), QByteArray("old contents"));
    EXPECT_FALSE(w.appendFrame(flat(21, 10, qRgb(1, 2, 3)), 10));
    // A frame of a different size than the one given to create is refused, and the message states
    // the size supplied.
    EXPECT_TRUE(w.lastError().contains(QStringLiteral("21 x 10"))) << w.lastError().toStdString();
    // After a failed append, close also fails and the target keeps its old bytes.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(readAll(target), QByteArray("old contents"));
    ASSERT_TRUE(w.create(target, {20, 10}));
    ASSERT_TRUE(w.appendFrame(flat(20, 10, qRgb(1, 2, 3)), 10));
    w.discard();
    EXPECT_EQ(readAll(target), QByteArray("old contents"));
    // After discard no other file remains in the folder.
    EXPECT_EQ(QDir(dir.root()).entryList(QDir::Files), QStringList{QStringLiteral("keep.gif")}) << "no temporary left";

    // A closed file takes the target's place.
    ASSERT_TRUE(writeGif(target, {flat(20, 10, qRgb(1, 2, 3))}, {10}));
    EXPECT_TRUE(readAll(target).startsWith("GIF89a"));
    EXPECT_FALSE(w.appendFrame(flat(20, 10, qRgb(1, 2, 3)), 10)) << "nothing open";
}
