// GIF files that use the format's corners: frames reaching past the logical screen or lying
// outside it, images without pixels, LZW code streams that fill the 4096-entry table (a clear
// code right at the limit, a deferred clear), cut-off files, and errors that name what is
// wrong.

#include "VariantFixtures.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/imaging/gif/GifAnimation.h"
#include "platform/imaging/gif/GifFrameReader.h"
#include "support/CodecTestHelpers.h"
#include "support/CorruptInput.h"
#include "support/TestImages.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

using namespace fw::imaging;
using namespace fw::test;

namespace {

/// How the test encoder treats a full code table.
enum class WhenFull {
    ClearAtOnce, ///< a clear code as soon as the table has 4096 entries
    Deferred,    ///< go on with 12-bit codes and no new entries for `deferredCodes`, then clear
};

/// A plain greedy LZW encoder for 8-bit indices whose code sizes follow the decoder's rule
/// (one more bit once the decoder's next entry needs it, never more than 12).
QByteArray lzwEncode(const std::vector<std::uint8_t>& pixels, WhenFull full, int deferredCodes = 0)
{
    const int minCodeSize = 8, clear = 256, end = 257;
    QByteArray out;
    std::uint32_t bits = 0;
    int count = 0;
    int size = minCodeSize + 1;
    auto put = [&](int code) {
        bits |= std::uint32_t(code) << count;
        count += size;
        while (count >= 8) {
            out += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    std::map<std::pair<int, int>, int> table;
    int encNext = 258, decNext = 258;
    bool decHasPrevious = false;
    int deferred = 0;
    // Every code the decoder reads after one it has seen adds its entry; the size follows that.
    auto send = [&](int code) {
        put(code);
        if (code == clear) {
            size = minCodeSize + 1;
            decNext = 258;
            decHasPrevious = false;
            return;
        }
        if (decHasPrevious && decNext < 4096) {
            ++decNext;
            if (decNext == (1 << size) && size < 12)
                ++size;
        }
        decHasPrevious = true;
    };
    auto reset = [&] {
        send(clear);
        table.clear();
        encNext = 258;
        deferred = 0;
    };
    reset();
    int w = pixels.empty() ? -1 : pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int c = pixels[i];
        const auto it = table.find({w, c});
        if (it != table.end()) {
            w = it->second;
            continue;
        }
        send(w);
        if (encNext < 4096) {
            table[{w, c}] = encNext++;
        } else if (full == WhenFull::ClearAtOnce || ++deferred > deferredCodes) {
            reset();
        }
        if (encNext == 4096 && full == WhenFull::ClearAtOnce)
            reset();
        w = c;
    }
    if (w >= 0)
        send(w);
    send(end);
    if (count > 0)
        out += char(bits & 0xff);
    return out;
}

QByteArray subBlocks(const QByteArray& data)
{
    QByteArray out;
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray piece = data.mid(at, 255);
        out += char(piece.size());
        out += piece;
    }
    return out + char(0);
}

QByteArray le16(int v)
{
    QByteArray b(2, 0);
    b[0] = char(v & 0xff);
    b[1] = char((v >> 8) & 0xff);
    return b;
}

/// A GIF89a with a 256-entry global table (entry i: i, 255 - i, i * 7), and one image per
/// frame description.
struct FrameSpec {
    int left, top, width, height;
    QByteArray lzw; // code stream (code size 8)
    int delay = 0;
};
QByteArray gifFile(int screenW, int screenH, const std::vector<FrameSpec>& frames)
{
    QByteArray f("GIF89a");
    f += le16(screenW) + le16(screenH) + char(0xf7) + char(0) + char(0);
    for (int i = 0; i < 256; ++i) {
        f += char(i);
        f += char(255 - i);
        f += char((i * 7) & 0xff);
    }
    for (const FrameSpec& s : frames) {
        f += QByteArray::fromHex("21f904") + char(0x04) + le16(s.delay) + char(0) + char(0);
        f += char(0x2c) + le16(s.left) + le16(s.top) + le16(s.width) + le16(s.height) + char(0);
        f += char(8) + subBlocks(s.lzw);
    }
    return f + char(0x3b);
}

QRgb paletteColour(int i) { return qRgb(i, 255 - i, (i * 7) & 0xff); }

std::vector<std::uint8_t> noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(static_cast<std::size_t>(n));
    for (auto& p : v)
        p = std::uint8_t(rng() & 0xff);
    return v;
}

/// The first frame's pixels are exactly `pixels` (w x h) in palette colours.
::testing::AssertionResult framePixelsAre(const QImage& image, const std::vector<std::uint8_t>& pixels, int w)
{
    for (int i = 0; i < int(pixels.size()); ++i)
        if (image.pixel(i % w, i / w) != paletteColour(pixels[std::size_t(i)]))
            return ::testing::AssertionFailure() << "pixel " << i;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(GifVariants, FullCodeTablesDecodeAsOtherReadersDecodeThem)
{
    // 160 x 100 random indices fill the 4096-entry table several times over.
    const int w = 160, h = 100;
    const std::vector<std::uint8_t> pixels = noise(w * h, 7);
    struct Case {
        const char* name;
        WhenFull full;
        int deferred;
    };
    const Case cases[] = {
        {"clear-at-4096", WhenFull::ClearAtOnce, 0},
        {"deferred-clear", WhenFull::Deferred, 400},
        {"deferred-clear-long", WhenFull::Deferred, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = gifFile(w, h, {{0, 0, w, h, lzwEncode(pixels, c.full, c.deferred)}});
        const QString path = cachedBytes(QString::fromLatin1(c.name) + QStringLiteral(".gif"), file);
        const LoadedImage mine = readImageFile(path);
        EXPECT_TRUE(framePixelsAre(mine.image, pixels, w));
        // ImageMagick and netpbm decode the same stream to the same pixels.
        EXPECT_EQ(maxChannelDifference(mine.image, magickPixels(path), false), 0);
        EXPECT_EQ(maxChannelDifference(mine.image, pipePixels(path, QStringLiteral("giftopnm %IN%")), false), 0);
    }
}

TEST(GifVariants, FramesReachingPastTheScreenAreClippedNotRefused)
{
    // ImageMagick writes a second frame at +25+20 on a 40 x 30 screen: 15 x 10 of its
    // 30 x 20 pixels show.
    const QImage first = makeIndexedImage(40, 30, 16, 1), second = makeIndexedImage(30, 20, 16, 2);
    const QString a = cachedBytes(QStringLiteral("a.png"), [&] {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        first.save(&buf, "PNG");
        return b;
    }());
    const QString b = cachedBytes(QStringLiteral("b.png"), [&] {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        second.save(&buf, "PNG");
        return bytes;
    }());
    const QString path = variantFileFrom(QStringLiteral("past-screen.gif"), a,
                                         {{QStringLiteral("convert"), QStringLiteral("-delay"), QStringLiteral("10"),
                                           QStringLiteral("%IN%"), QStringLiteral("-page"), QStringLiteral("40x30+25+20"), b,
                                           QStringLiteral("%OUT%")}});
    ASSERT_FALSE(path.isEmpty());
    const GifAnimation anim = readGifAnimation(viewOf(readAll(path)));
    ASSERT_EQ(anim.frames.size(), 2u);
    EXPECT_EQ(anim.screenWidth, 40);
    const GifFrame& f = anim.frames[1];
    EXPECT_EQ(QPoint(f.left, f.top), QPoint(25, 20));
    EXPECT_EQ(f.image.size(), QSize(15, 10));
    EXPECT_TRUE(samePixels(f.image, second.copy(0, 0, 15, 10)));

    // A frame wholly off the screen shows nothing: it is left out and its time goes to the
    // frame before; a first frame off the screen leaves nothing to show.
    const std::vector<std::uint8_t> px = noise(6 * 4, 3);
    const QByteArray lzw = lzwEncode(px, WhenFull::ClearAtOnce);
    const QByteArray offScreen = gifFile(10, 10, {{0, 0, 6, 4, lzw, 10}, {50, 2, 6, 4, lzw, 25}, {4, 6, 6, 4, lzw, 5}});
    const GifAnimation three = readGifAnimation(viewOf(offScreen));
    ASSERT_EQ(three.frames.size(), 2u);
    EXPECT_EQ(three.frames[0].delayCentiseconds, 35);
    EXPECT_EQ(three.frames[1].image.size(), QSize(6, 4));
    expectRefused(gifFile(10, 10, {{50, 2, 6, 4, lzw}}), QStringLiteral("off.gif"), "frame 1 lies outside the logical screen", "off");
}

TEST(GifVariants, ErrorsNameWhatIsWrongAndCutOffFilesKeepTheirWholeFrames)
{
    const std::vector<std::uint8_t> px = noise(20 * 10, 5);
    const QByteArray lzw = lzwEncode(px, WhenFull::ClearAtOnce);
    const QByteArray two = gifFile(20, 10, {{0, 0, 20, 10, lzw}, {0, 0, 20, 10, lzw}});
    const int firstDesc = int(two.indexOf(char(0x2c), 13 + 768));
    const int secondDesc = int(two.indexOf(QByteArray::fromHex("21f904"), firstDesc)) + 8;
    ASSERT_EQ(two[secondDesc], char(0x2c));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* expected;
    };
    QByteArray badCode = two;
    badCode[firstDesc + 10] = char(0); // LZW code size 0
    const Case cases[] = {
        {"screen", two.left(9), "the file ends inside the screen descriptor"},
        {"global table", two.left(100), "the file ends inside the global colour table"},
        {"descriptor", two.left(firstDesc + 5), "the file ends inside the image descriptor of frame 1"},
        {"data", two.left(firstDesc + 30), "the file ends inside the image data of frame 1"},
        {"code size", badCode, "frame 1: invalid LZW code size 0"},
        {"block", two.left(firstDesc) + QByteArray(1, char(0x99)), "unknown block type 0x99"},
    };
    for (const Case& c : cases)
        expectRefused(c.bytes, QStringLiteral("named.gif"), c.expected, c.name);
    // Cut inside the second frame, or before the trailer: the whole first frame is kept.
    for (int cut : {secondDesc + 4, secondDesc + 40, int(two.size()) - 1}) {
        const GifAnimation anim = readGifAnimation(viewOf(two.left(cut)));
        EXPECT_EQ(anim.frames.size(), cut == two.size() - 1 ? 2u : 1u) << cut;
        EXPECT_TRUE(framePixelsAre(anim.frames[0].image, px, 20)) << cut;
    }
    // An end code before the frame is full: the rest is index 0 (no transparency here).
    const std::vector<std::uint8_t> half(px.begin(), px.begin() + 100);
    const LoadedImage partial = decodeNamed(gifFile(20, 10, {{0, 0, 20, 10, lzwEncode(half, WhenFull::ClearAtOnce)}}),
                                            QStringLiteral("short.gif"));
    EXPECT_TRUE(framePixelsAre(partial.image, half, 20));
    EXPECT_EQ(partial.image.pixel(19, 9), paletteColour(0));
}

TEST(GifVariants, CodeStreamsSurviveTruncatedAndCorruptedFiles)
{
    const std::vector<std::uint8_t> px = noise(64 * 40, 9);
    checkCorruptInputs(ImageFormat::Gif, gifFile(64, 40, {{0, 0, 64, 40, lzwEncode(px, WhenFull::Deferred, 100)}}), 300);
}

namespace {

/// The pictures ffmpeg's GIF decoder shows, one per image it decodes, with how long each
/// stays (hundredths of a second); a picture repeated by the next image counts once.
std::vector<QImage> ffmpegPictures(const QString& path, const TempDir& dir, std::vector<int>& durations)
{
    std::vector<QImage> pictures;
    const ToolResult frames = runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-i"), path,
                                                                QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                                                                dir.path(QStringLiteral("ff-%d.png"))});
    const ToolResult times = runTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-select_streams"),
                                                                QStringLiteral("v"), QStringLiteral("-show_entries"),
                                                                QStringLiteral("frame=pts_time,pkt_duration_time"), QStringLiteral("-of"),
                                                                QStringLiteral("csv=p=0"), path});
    EXPECT_TRUE(frames.ok() && times.ok()) << frames.err.toStdString() << times.err.toStdString();
    const QStringList lines = times.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i) {
        const QImage picture(dir.path(QStringLiteral("ff-%1.png").arg(i + 1)));
        const QStringList t = lines[i].split(QLatin1Char(','));
        const double until = i + 1 < lines.size() ? lines[i + 1].split(QLatin1Char(',')).value(0).toDouble()
                                                  : t.value(0).toDouble() + t.value(1).toDouble();
        const int length = int(std::lround((until - t.value(0).toDouble()) * 100));
        if (!pictures.empty() && samePixels(picture, pictures.back())) {
            durations.back() += length;
            continue;
        }
        pictures.push_back(picture);
        durations.push_back(length);
    }
    return pictures;
}

} // namespace

TEST(GifVariants, ImagesOffTheScreenOrWithoutPixelsAreSkippedAsFfmpegShowsThem)
{
    // A 20 x 10 screen: a whole frame, one reaching past the corner (5 x 5 of it shows), one
    // wholly outside, one 0 pixels wide, and one inside.
    auto lzw = [](int n, unsigned seed) { return lzwEncode(noise(n, seed), WhenFull::ClearAtOnce); };
    const QByteArray bytes = gifFile(20, 10, {{0, 0, 20, 10, lzw(200, 1), 10}, {15, 5, 10, 8, lzw(80, 2), 20},
                                              {30, 2, 4, 4, lzw(16, 3), 7}, {5, 5, 0, 3, lzw(0, 4), 3}, {2, 2, 6, 4, lzw(24, 5), 30}});
    const QString path = cachedBytes(QStringLiteral("off-and-empty.gif"), bytes);
    ASSERT_FALSE(path.isEmpty());

    const GifAnimation anim = readGifAnimation(viewOf(bytes));
    ASSERT_EQ(anim.frames.size(), 3u);
    std::vector<int> numbers, delays;
    for (const GifFrame& f : anim.frames) {
        numbers.push_back(f.number);
        delays.push_back(f.delayCentiseconds);
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 5}));
    // The skipped images' time goes to the frame shown before them.
    EXPECT_EQ(delays, (std::vector<int>{10, 30, 30}));
    EXPECT_TRUE(anim.frames[1].clipped);
    EXPECT_EQ(anim.frames[1].image.size(), QSize(5, 5));
    EXPECT_EQ(anim.adjustments.clipped, std::vector<int>{2});
    EXPECT_EQ(anim.adjustments.outside, std::vector<int>{3});
    EXPECT_EQ(anim.adjustments.empty, std::vector<int>{4});

    // The frame reader (as animations are read) gives the same frames, and the composed
    // pictures and their times are ffmpeg's.
    TempDir dir;
    std::vector<int> durations;
    const std::vector<QImage> reference = ffmpegPictures(path, dir, durations);
    GifFrameReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error().toStdString();
    GifCompositor compositor(reader.screenSize(), Qt::white);
    GifFrame frame;
    std::vector<QImage> shown;
    std::vector<int> readerDelays;
    while (reader.next(frame)) {
        shown.push_back(compositor.draw(frame).copy());
        readerDelays.push_back(frame.delayCentiseconds);
    }
    EXPECT_TRUE(reader.error().isEmpty()) << reader.error().toStdString();
    EXPECT_FALSE(reader.truncated());
    EXPECT_EQ(readerDelays, delays);
    EXPECT_EQ(reader.adjustments().clipped, anim.adjustments.clipped);
    EXPECT_EQ(reader.adjustments().outside, anim.adjustments.outside);
    EXPECT_EQ(reader.adjustments().empty, anim.adjustments.empty);
    ASSERT_EQ(shown.size(), reference.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(samePixels(shown[i], reference[i])) << "picture " << i;
    EXPECT_EQ(durations, delays);
    // A still read of the file is the first picture.
    EXPECT_TRUE(samePixels(readImageFile(path).image, reference.front()));

    // An image with no pixels before the first frame: the still is the first frame that shows,
    // which holds the empty image's time too.
    const QByteArray emptyFirst = gifFile(20, 10, {{5, 5, 0, 3, lzw(0, 4), 3}, {0, 0, 20, 10, lzw(200, 1), 10}});
    const GifAnimation late = readGifAnimation(viewOf(emptyFirst));
    ASSERT_EQ(late.frames.size(), 1u);
    EXPECT_EQ(late.frames[0].delayCentiseconds, 13);
    EXPECT_TRUE(samePixels(decodeNamed(emptyFirst, QStringLiteral("late.gif")).image, reference.front()));

    // Nothing that shows at all: refused with the reasons.
    expectRefused(gifFile(20, 10, {{0, 3, 7, 0, lzw(0, 1)}, {25, 0, 4, 4, lzw(16, 2)}}), QStringLiteral("none.gif"),
                  "nothing to show: frame 1 has no pixels, frame 2 lies outside the logical screen", "none");
    // A file cut inside a skipped image keeps the frames before it.
    const qsizetype cutAt = bytes.indexOf(QByteArray::fromHex("2c1e000200"));
    ASSERT_GT(cutAt, 0);
    EXPECT_EQ(readGifAnimation(viewOf(bytes.left(cutAt + 14))).frames.size(), 2u);
}
