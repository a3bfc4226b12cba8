// GIF files that use the format's corners: frames reaching past the logical screen, LZW code
// streams that fill the 4096-entry table (a clear code right at the limit, a deferred clear),
// cut-off files, and errors that name what is wrong.

#include "VariantFixtures.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/imaging/gif/GifAnimation.h"
#include "support/CodecTestHelpers.h"
#include "support/CorruptInput.h"
#include "support/TestImages.h"

#include <QBuffer>

#include <gtest/gtest.h>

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
