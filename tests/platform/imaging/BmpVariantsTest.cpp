// The BMP variants real files use, each as a small file made by the tool that writes it (or
// built here around a tool's output where no tool writes the layout), compared with an
// independent decoder's pixels.

#include "VariantFixtures.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "support/CodecTestHelpers.h"
#include "support/CorruptInput.h"
#include "support/TestImages.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>

using namespace fw::imaging;
using namespace fw::test;

namespace {

using Masks = std::array<quint32, 4>; // red, green, blue, alpha

/// A bitmap file: a 14-byte file header, an information header of `headerSize` bytes (holding
/// the masks from 52 bytes on, alpha from 56), masks after a 40-byte header when the
/// compression asks for them, the palette and the pixel bytes as given.
QByteArray bmpBytes(quint32 headerSize, int width, int height, int bits, quint32 compression, const Masks& masks,
                    const QByteArray& palette, const QByteArray& pixels)
{
    QByteArray info(int(headerSize), 0);
    auto put32 = [&](QByteArray& b, int at, quint32 v) { qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(b.data()) + at); };
    put32(info, 0, headerSize);
    put32(info, 4, quint32(width));
    put32(info, 8, quint32(height));
    qToLittleEndian<quint16>(1, reinterpret_cast<uchar*>(info.data()) + 12);
    qToLittleEndian<quint16>(quint16(bits), reinterpret_cast<uchar*>(info.data()) + 14);
    if (headerSize >= 40) {
        put32(info, 16, compression);
        put32(info, 20, quint32(pixels.size()));
        put32(info, 24, 2835);
        put32(info, 28, 2835);
        put32(info, 32, quint32(palette.size() / 4));
    }
    if (headerSize >= 52 && headerSize != 64)
        for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i)
            put32(info, 40 + 4 * i, masks[std::size_t(i)]);
    QByteArray afterHeader;
    if (headerSize == 40 && (compression == 3 || compression == 6) && bits > 1)
        for (int i = 0; i < (compression == 6 ? 4 : 3); ++i) {
            QByteArray m(4, 0);
            put32(m, 0, masks[std::size_t(i)]);
            afterHeader += m;
        }
    QByteArray file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    const quint32 offset = quint32(14 + info.size() + afterHeader.size() + palette.size());
    put32(file, 2, offset + quint32(pixels.size()));
    put32(file, 10, offset);
    return file + info + afterHeader + palette + pixels;
}

/// One channel value of `image` (0..255) stored in a field of `mask`, and what a correct
/// reader makes of it again: the field's value scaled from its own width.
quint32 field(int value, quint32 mask)
{
    if (!mask)
        return 0;
    const int shift = std::countr_zero(mask);
    const quint64 max = mask >> shift;
    return quint32((quint64(value) * max + 127) / 255) << shift;
}
int scaled(quint32 pixel, quint32 mask)
{
    if (!mask)
        return 0;
    const int shift = std::countr_zero(mask);
    const quint64 max = mask >> shift;
    return int((quint64((pixel & mask) >> shift) * 255 + max / 2) / max);
}

/// The picture packed under `masks` (16 or 32 bits, bottom-up rows) and the picture a
/// correct reader gives back.
struct Masked {
    QByteArray pixels;
    QImage expected;
};
Masked packMasked(const QImage& argb, int bits, const Masks& masks, bool alphaCounts)
{
    Masked m;
    const int w = argb.width(), h = argb.height();
    const int stride = (w * bits + 31) / 32 * 4;
    m.pixels = QByteArray(stride * h, 0);
    m.expected = QImage(w, h, alphaCounts ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        uchar* row = reinterpret_cast<uchar*>(m.pixels.data()) + stride * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const QRgb c = argb.pixel(x, y);
            const quint32 v = field(qRed(c), masks[0]) | field(qGreen(c), masks[1]) | field(qBlue(c), masks[2])
                              | field(qAlpha(c), masks[3]);
            if (bits == 16)
                qToLittleEndian<quint16>(quint16(v), row + 2 * x);
            else
                qToLittleEndian<quint32>(v, row + 4 * x);
            m.expected.setPixel(x, y, qRgba(scaled(v, masks[0]), scaled(v, masks[1]), scaled(v, masks[2]),
                                            alphaCounts ? scaled(v, masks[3]) : 255));
        }
    }
    return m;
}

/// Widths from the top bit down, as the BMP suites name them ("7-18-7").
Masks masksOf(std::initializer_list<int> widths, int bits)
{
    Masks masks{0, 0, 0, 0};
    int shift = bits;
    std::size_t i = 0;
    for (int w : widths) {
        shift -= w;
        masks[i++] = w ? ((w == 32 ? 0xffffffffu : (1u << w) - 1) << shift) : 0;
    }
    return masks;
}

QByteArray paletteEntry(QRgb c)
{
    QByteArray e(4, 0);
    e[0] = char(qBlue(c));
    e[1] = char(qGreen(c));
    e[2] = char(qRed(c));
    return e;
}

QString nameOf(const char* label, const char* ext) { return QString::fromLatin1(label) + QLatin1Char('.') + QLatin1String(ext); }

} // namespace

TEST(BmpVariants, BitFieldsOfAnyWidthScaleFromTheirOwnWidth)
{
    const QImage picture = makeAlphaImage(23, 11);
    struct Case {
        const char* name;
        int bits;
        std::initializer_list<int> widths; // red, green, blue, alpha from the top bit down
        quint32 headerSize;
        quint32 compression;
        bool alpha;                         // the picture has alpha afterwards
        bool magickReads = true;            // ImageMagick 6 knows neither BI_ALPHABITFIELDS nor 52- and 56-byte headers
    };
    const Case cases[] = {
        {"rgb32-7187", 32, {7, 18, 7}, 124, 3, false},
        {"rgba32-61754", 32, {6, 17, 5, 4}, 124, 3, true},
        {"rgba32-1010102", 32, {10, 10, 10, 2}, 124, 3, true},
        {"rgb32-111110", 32, {11, 11, 10}, 124, 3, false},
        {"rgb32-fields-after-header", 32, {8, 8, 16}, 40, 3, false},
        {"rgba32-alphabitfields", 32, {8, 8, 8, 8}, 40, 6, true, false},
        {"rgba32h56", 32, {8, 8, 8, 8}, 56, 3, true, false},
        {"rgb32h52", 32, {8, 8, 8}, 52, 3, false, false},
        {"rgba16-4444", 16, {4, 4, 4, 4}, 124, 3, true},
        {"rgb16-565", 16, {5, 6, 5}, 40, 3, false},
        {"rgb16-231", 16, {2, 3, 1}, 124, 3, false},
        {"rgb32-1bit-fields", 32, {1, 1, 1}, 124, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Masks masks = masksOf(c.widths, c.bits);
        const Masked m = packMasked(picture, c.bits, masks, c.alpha);
        const QString path = cachedBytes(nameOf(c.name, "bmp"),
                                         bmpBytes(c.headerSize, picture.width(), picture.height(), c.bits,
                                                  c.compression, masks, {}, m.pixels));
        ASSERT_FALSE(path.isEmpty());
        const LoadedImage mine = readImageFile(path);
        EXPECT_EQ(mine.image.hasAlphaChannel(), c.alpha);
        EXPECT_EQ(maxChannelDifference(mine.image, m.expected, true), 0);
        // ImageMagick scales narrow fields by shifting (4-bit 15 becomes 240, not 255): it agrees
        // within one step of the narrowest field.
        if (!c.magickReads)
            continue;
        const QImage reference = magickPixels(path);
        ASSERT_FALSE(reference.isNull());
        int narrowest = 8;
        for (int w : c.widths)
            narrowest = std::min(narrowest, w);
        EXPECT_LE(maxChannelDifference(mine.image, reference, c.alpha), std::max(3, 256 >> narrowest));
    }
}

TEST(BmpVariants, AnAlphaFieldThatIsZeroEverywhereLeavesThePictureOpaque)
{
    // A 16-bit file with an alpha mask in its header whose alpha bits are all clear (as writers
    // of X1R5G5B5 leave them): the picture is there to be seen, not invisible, though
    // ImageMagick shows nothing.
    const QImage opaque = makeTestImage(23, 11);
    QImage clear = opaque.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x)
            clear.setPixel(x, y, clear.pixel(x, y) & 0x00ffffffu);
    const Masks withAlpha{0x7c00, 0x03e0, 0x001f, 0x8000};
    const Masked cleared = packMasked(clear, 16, withAlpha, false);
    const QString path = cachedBytes(QStringLiteral("xrgb1555.bmp"), bmpBytes(124, 23, 11, 16, 3, withAlpha, {}, cleared.pixels));
    const LoadedImage mine = readImageFile(path);
    EXPECT_FALSE(mine.image.hasAlphaChannel());
    EXPECT_EQ(maxChannelDifference(mine.image, cleared.expected, false), 0);
    const QImage reference = magickPixels(path);
    EXPECT_EQ(qAlpha(reference.pixel(5, 5)), 0);
    EXPECT_LE(maxChannelDifference(mine.image, reference, false), 8); // one 5-bit step
    // A 40-byte header has no alpha mask: BI_BITFIELDS 16-bit pixels with the top bit set are opaque.
    const Masks masks{0x7c00, 0x03e0, 0x001f, 0};
    const Masked m = packMasked(opaque.convertToFormat(QImage::Format_ARGB32), 16, masks, false);
    QByteArray withTopBits = m.pixels;
    for (int i = 1; i < withTopBits.size(); i += 2)
        withTopBits[i] = char(withTopBits[i] | 0x80);
    const LoadedImage plain = decodeNamed(bmpBytes(40, 23, 11, 16, 3, masks, {}, withTopBits), QStringLiteral("x.bmp"));
    EXPECT_FALSE(plain.image.hasAlphaChannel());
    EXPECT_EQ(maxChannelDifference(plain.image, m.expected, false), 0);
}

TEST(BmpVariants, ImageMagickSubtypesAndLayoutsReadLikeImageMagickReadsThem)
{
    const QImage picture = makeTestImage(37, 23);
    const QImage withAlpha = makeAlphaImage(37, 23);
    struct Case {
        const char* name;
        QStringList args;
        bool alpha;
        int tolerance;
    };
    auto defineArg = [](const char* d) { return QStringList{QStringLiteral("-define"), QString::fromLatin1(d)}; };
    const Case cases[] = {
        {"rgb565", defineArg("bmp:subtype=RGB565"), false, 8},
        {"rgb555", defineArg("bmp:subtype=RGB555"), false, 8},
        {"argb4444", defineArg("bmp:subtype=ARGB4444"), true, 16},
        {"bmp4-argb32", defineArg("bmp:format=bmp4"), true, 0},
        {"bmp3-rgb24", defineArg("bmp:format=bmp3"), false, 0},
        {"bmp2-os2", defineArg("bmp:format=bmp2"), false, 0},
        {"pal8", QStringList{QStringLiteral("-colors"), QStringLiteral("200"), QStringLiteral("-type"), QStringLiteral("Palette")}, false, 0},
        {"pal4-rle", QStringList{QStringLiteral("-colors"), QStringLiteral("16"), QStringLiteral("-compress"), QStringLiteral("RLE")} + defineArg("bmp:format=bmp3"), false, 0},
        {"pal1", QStringList{QStringLiteral("-monochrome")}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = variantFile(nameOf(c.name, "bmp"), c.alpha ? withAlpha : picture,
                                         {QStringList{QStringLiteral("convert"), QStringLiteral("%IN%")} + c.args
                                          + QStringList{QStringLiteral("%OUT%")}});
        ASSERT_FALSE(path.isEmpty());
        const LoadedImage mine = readImageFile(path);
        EXPECT_EQ(mine.image.hasAlphaChannel(), c.alpha);
        EXPECT_LE(maxChannelDifference(mine.image, magickPixels(path), c.alpha), c.tolerance);
    }
}

TEST(BmpVariants, TwoBitPalettesAnd64BitLinearPixels)
{
    // 2 bits a pixel (Windows CE): four palette entries, four pixels a byte.
    const QImage four = makeIndexedImage(13, 5, 4, 3);
    QByteArray palette, pixels;
    for (QRgb c : four.colorTable())
        palette += paletteEntry(c);
    const int stride = (13 * 2 + 31) / 32 * 4;
    for (int y = 4; y >= 0; --y) {
        QByteArray row(stride, 0);
        for (int x = 0; x < 13; ++x)
            row[x / 4] = char(row[x / 4] | four.pixelIndex(x, y) << (6 - 2 * (x % 4)));
        pixels += row;
    }
    const LoadedImage pal2 = decodeNamed(bmpBytes(40, 13, 5, 2, 0, {}, palette, pixels), QStringLiteral("pal2.bmp"));
    EXPECT_TRUE(samePixels(pal2.image, four));

    // 64 bits: blue, green, red, alpha as signed 2.13 fixed point in linear light.
    const QImage picture = makeAlphaImage(9, 4);
    QByteArray wide;
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    for (int y = 3; y >= 0; --y)
        for (int x = 0; x < 9; ++x) {
            const QRgb c = picture.pixel(x, y);
            for (double v : {linear(qBlue(c)), linear(qGreen(c)), linear(qRed(c)), qAlpha(c) / 255.0}) {
                const auto level = qint16(std::lround(v * 8192));
                wide += char(level & 0xff);
                wide += char(quint16(level) >> 8);
            }
        }
    const LoadedImage rgba64 = decodeNamed(bmpBytes(40, 9, 4, 64, 0, {}, {}, wide), QStringLiteral("rgba64.bmp"));
    EXPECT_TRUE(rgba64.image.hasAlphaChannel());
    EXPECT_LE(maxChannelDifference(rgba64.image, picture, true), 1);
}

TEST(BmpVariants, Os2RunLengthAndHuffmanCompression)
{
    // RLE24: runs of one colour, an absolute run (padded to 16 bits), end of line, delta, end.
    const QByteArray rle = QByteArray::fromHex("03" "0a141e"            // 3 x (B10, G20, R30)
                                                "0003" "010203" "040506" "070809" "00" // absolute 3 + pad
                                                "0000"                   // end of line
                                                "0002" "0100"            // delta: 1 right
                                                "02" "ffffff"            // 2 white
                                                "0001");                 // end of bitmap
    for (quint32 header : {40u, 64u}) {
        const LoadedImage rle24 = decodeNamed(bmpBytes(header, 6, 2, 24, 4, {}, {}, rle), QStringLiteral("rle24.bmp"));
        const QImage& image = rle24.image;
        ASSERT_EQ(image.size(), QSize(6, 2));
        // Bottom-up: the first coded row is the bottom one.
        EXPECT_EQ(image.pixel(0, 1), qRgb(30, 20, 10));
        EXPECT_EQ(image.pixel(2, 1), qRgb(30, 20, 10));
        EXPECT_EQ(image.pixel(3, 1), qRgb(3, 2, 1));
        EXPECT_EQ(image.pixel(5, 1), qRgb(9, 8, 7));
        EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0)); // skipped by the delta
        EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(2, 0), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(3, 0), qRgb(0, 0, 0));
    }

    // Huffman 1D: the rows coded by libtiff's tiffcp as CCITT Group 3 one-dimensional data.
    QImage bilevel(45, 17, QImage::Format_Indexed8);
    bilevel.setColorTable({qRgb(250, 240, 230), qRgb(10, 20, 90)});
    for (int y = 0; y < bilevel.height(); ++y)
        for (int x = 0; x < bilevel.width(); ++x)
            bilevel.setPixel(x, y, ((x / 3 + y / 2) % 3 == 0 || x == y) ? 1 : 0);
    QImage mono = bilevel.convertToFormat(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(0, 0, 0)});
    QString error;
    const QString g3 = variantFile(QStringLiteral("g3.tif"), mono,
                                   {{QStringLiteral("convert"), QStringLiteral("%IN%"), QStringLiteral("-monochrome"),
                                     QStringLiteral("-depth"), QStringLiteral("1"), QStringLiteral("-compress"), QStringLiteral("none"),
                                     QStringLiteral("%OUT%")},
                                    {QStringLiteral("tiffcp"), QStringLiteral("-c"), QStringLiteral("g3:1d"),
                                     QStringLiteral("-r"), QStringLiteral("1000"), QStringLiteral("%IN%"),
                                     QStringLiteral("%OUT%")}},
                                   &error);
    ASSERT_FALSE(g3.isEmpty()) << error.toStdString();
    const QByteArray tiff = readAll(g3);
    ASSERT_TRUE(tiff.startsWith("II"));
    // The coded strip: StripOffsets (273) and StripByteCounts (279) of the first directory.
    const auto* d = reinterpret_cast<const uchar*>(tiff.constData());
    const quint32 ifd = qFromLittleEndian<quint32>(d + 4);
    quint32 offset = 0, count = 0, photometric = 0;
    for (int i = 0; i < qFromLittleEndian<quint16>(d + ifd); ++i) {
        const uchar* e = d + ifd + 2 + 12 * i;
        const quint16 tag = qFromLittleEndian<quint16>(e);
        const quint32 value = qFromLittleEndian<quint16>(e + 2) == 3 ? qFromLittleEndian<quint16>(e + 8)
                                                                      : qFromLittleEndian<quint32>(e + 8);
        if (tag == 273) offset = value;
        if (tag == 279) count = value;
        if (tag == 262) photometric = value;
    }
    ASSERT_GT(count, 0u);
    QByteArray coded = tiff.mid(int(offset), int(count));
    QByteArray palette;
    for (QRgb c : bilevel.colorTable())
        palette += paletteEntry(c);
    const LoadedImage huffman = decodeNamed(bmpBytes(64, 45, 17, 1, 3, {}, palette, coded), QStringLiteral("huff.bmp"));
    // The first coded row is the bottom one; index 1 where the code says black. tiffcp coded
    // the picture top row first, with black as ImageMagick's "min is white" ones or zeros.
    QImage decodedUpright = huffman.image.mirrored(false, true);
    int agree = 0, total = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 45; ++x, ++total)
            agree += decodedUpright.pixelIndex(x, y) == (photometric == 0 ? bilevel.pixelIndex(x, y) : 1 - bilevel.pixelIndex(x, y));
    EXPECT_EQ(agree, total);
    // A 40-byte header with 1 bit and compression 3 is the same OS/2 Huffman coding.
    EXPECT_TRUE(samePixels(decodeNamed(bmpBytes(40, 45, 17, 1, 3, {}, palette, coded), QStringLiteral("h40.bmp")).image,
                           huffman.image));
}

TEST(BmpVariants, EmbeddedPngAndJpegAreReadWithTheirOwnCodecs)
{
    const QImage picture = makeTestImage(31, 19);
    for (const char* kind : {"png", "jpg"}) {
        SCOPED_TRACE(kind);
        const QString inner = variantFile(nameOf("inner", kind), picture,
                                          {{QStringLiteral("convert"), QStringLiteral("%IN%"), QStringLiteral("%OUT%")}});
        ASSERT_FALSE(inner.isEmpty());
        const bool png = QLatin1String(kind) == QLatin1String("png");
        const QByteArray file = bmpBytes(124, 31, 19, 0, png ? 5 : 4, {}, {}, readAll(inner));
        const QString path = cachedBytes(nameOf(png ? "rgb24png" : "rgb24jpeg", "bmp"), file);
        const LoadedImage mine = readImageFile(path);
        EXPECT_EQ(mine.format, ImageFormat::Bmp);
        EXPECT_LE(maxChannelDifference(mine.image, magickPixels(inner), false), png ? 0 : 1);
        // A bitmap that claims to hold a PNG but does not says so.
        QByteArray bad = file;
        bad[bad.size() - readAll(inner).size() + 1] = 'X';
        expectRefused(bad, QStringLiteral("bad.bmp"), png ? "holds a PNG image" : "holds a JPEG image", kind);
    }
}

TEST(BmpVariants, OffsetsAndUnsupportedLayoutsAreReportedTruthfully)
{
    const QImage picture = makeIndexedImage(8, 4, 16);
    const QByteArray valid = toBytes(encodeImage(picture, ImageFormat::Bmp));
    // An offset pointing back into the headers: the pixels follow the palette, as other
    // readers assume.
    for (quint32 offset : {0u, 14u, 30u}) {
        QByteArray bad = valid;
        patchLe(bad, 10, offset, 4);
        EXPECT_TRUE(samePixels(decodeNamed(bad, QStringLiteral("x.bmp")).image, picture)) << offset;
    }
    QByteArray outside = valid;
    patchLe(outside, 10, quint32(valid.size() + 10), 4);
    expectRefused(outside, QStringLiteral("far.bmp"), ("lies outside the file (" + std::to_string(valid.size()) + " bytes)").c_str(), "offset");
    QByteArray cmyk = valid;
    patchLe(cmyk, 30, 11, 4);
    expectRefused(cmyk, QStringLiteral("cmyk.bmp"), "CMYK bitmaps (compression 11) are not supported", "cmyk");
    QByteArray rle4 = valid;
    patchLe(rle4, 28, 8, 2);
    patchLe(rle4, 30, 2, 4);
    expectRefused(rle4, QStringLiteral("rle.bmp"), "unsupported RLE4 compression at 8 bits", "rle4 at 8");
}

TEST(BmpVariants, NewLayoutsSurviveTruncatedAndCorruptedFiles)
{
    const QImage picture = makeAlphaImage(13, 7);
    const Masks masks = masksOf({6, 17, 5, 4}, 32);
    checkCorruptInputs(ImageFormat::Bmp, bmpBytes(124, 13, 7, 32, 3, masks, {}, packMasked(picture, 32, masks, true).pixels), 200);
    checkCorruptInputs(ImageFormat::Bmp, bmpBytes(64, 6, 2, 24, 4, {}, {}, QByteArray::fromHex("030a141e0003010203040506070809000000000201000002ffffff0001")), 200);
    const QString png = variantFile(QStringLiteral("inner.png"), makeTestImage(9, 5),
                                    {{QStringLiteral("convert"), QStringLiteral("%IN%"), QStringLiteral("%OUT%")}});
    checkCorruptInputs(ImageFormat::Bmp, bmpBytes(124, 9, 5, 0, 5, {}, {}, readAll(png)), 200);
}
