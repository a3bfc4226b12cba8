// The TIFF variants real files use: every sample depth ImageMagick writes, floating point,
// CMYK, tiles, separate planes, YCbCr JPEG, 16-bit palettes, old-style JPEG, all eight
// orientations, samples of no stated format and CIE L*a*b*, each a small file made by the
// tool that writes it and compared with an independent reader's pixels.

#include "VariantFixtures.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "support/CodecTestHelpers.h"
#include "support/CorruptInput.h"
#include "support/TestImages.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace fw::imaging;
using namespace fw::test;

namespace {

ToolStep magickStep(const QStringList& args)
{
    return QStringList{QStringLiteral("convert"), QStringLiteral("%IN%")} + args + QStringList{QStringLiteral("%OUT%")};
}

QStringList words(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

/// A little-endian classic TIFF with one directory holding `entries` and then `data`; the
/// tag 273 (StripOffsets) is pointed at the data, strip after strip as the StripByteCounts
/// (279) say. Values longer than four bytes follow the directory.
struct TiffEntry {
    quint16 tag;
    quint16 type; // 3 SHORT, 4 LONG, 5 RATIONAL (values: numerator, denominator, ...)
    std::vector<quint32> values;
};
QByteArray tiffBytes(std::vector<TiffEntry> entries, const QByteArray& data)
{
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    const int ifdSize = 2 + 12 * int(entries.size()) + 4;
    QByteArray extra;
    const int extraStart = 8 + ifdSize;
    int dataOffset = extraStart;
    std::vector<quint32> stripBytes;
    for (const TiffEntry& e : entries) {
        const int bytes = int(e.values.size()) * (e.type == 3 ? 2 : 4);
        if (bytes > 4)
            dataOffset += (bytes + 1) & ~1;
        if (e.tag == 279)
            stripBytes = e.values;
    }
    QByteArray ifd(ifdSize, 0);
    auto* w = reinterpret_cast<uchar*>(ifd.data());
    qToLittleEndian<quint16>(quint16(entries.size()), w);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TiffEntry e = entries[i];
        if (e.tag == 273) {
            quint32 at = quint32(dataOffset);
            for (std::size_t k = 0; k < e.values.size(); ++k) {
                e.values[k] = at;
                at += k < stripBytes.size() ? stripBytes[k] : 0;
            }
        }
        uchar* p = w + 2 + 12 * i;
        qToLittleEndian<quint16>(e.tag, p);
        qToLittleEndian<quint16>(e.type, p + 2);
        qToLittleEndian<quint32>(quint32(e.type == 5 ? e.values.size() / 2 : e.values.size()), p + 4);
        QByteArray packed;
        for (quint32 v : e.values) {
            QByteArray one(e.type == 3 ? 2 : 4, 0);
            if (e.type == 3)
                qToLittleEndian<quint16>(quint16(v), reinterpret_cast<uchar*>(one.data()));
            else
                qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(one.data()));
            packed += one;
        }
        if (packed.size() <= 4) {
            std::memcpy(p + 8, packed.constData(), std::size_t(packed.size()));
        } else {
            qToLittleEndian<quint32>(quint32(extraStart + extra.size()), p + 8);
            extra += packed;
            if (extra.size() & 1)
                extra += '\0';
        }
    }
    QByteArray header("II*\0\x08\0\0\0", 8);
    return header + ifd + extra + data;
}

/// Smooth colour gradients: JPEG keeps them within a few levels, so a picture turned or
/// mirrored the wrong way stands out from compression loss.
QImage makeSmooth(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(40 + 180 * x / w, 30 + 200 * y / h, 200 - 150 * (x + y) / (w + h)));
    return image;
}

/// The file read, or nothing with the reader's error recorded as a failure of the test.
std::optional<LoadedImage> readOrFail(const QString& path)
{
    try {
        return readImageFile(path);
    } catch (const ImageError& e) {
        ADD_FAILURE() << e.what();
        return std::nullopt;
    }
}

} // namespace

TEST(TiffVariants, EverySampleDepthAndLayoutReadsLikeAnIndependentReader)
{
    const QImage picture = makeTestImage(37, 23);
    struct Case {
        const char* name;
        QList<ToolStep> steps;
        int tolerance;       // ImageMagick's 16-bit rounding differs from ours by one step
        bool sourceIsReference = false; // ImageMagick 6 misreads its own 24-bit samples
    };
    auto im = [&](const char* args) { return QList<ToolStep>{magickStep(words(args))}; };
    auto imThen = [&](const char* args, const char* tiffcp) {
        return QList<ToolStep>{magickStep(words(args)),
                               QStringList{QStringLiteral("tiffcp")} + words(tiffcp)
                                   + QStringList{QStringLiteral("%IN%"), QStringLiteral("%OUT%")}};
    };
    const Case cases[] = {
        {"rgb2", im("-depth 2"), 0},
        {"rgb4", im("-depth 4"), 0},
        {"rgb6", im("-depth 6"), 1},
        {"rgb10", im("-depth 10"), 1},
        {"rgb12", im("-depth 12"), 1},
        {"rgb14", im("-depth 14"), 1},
        {"rgb16", im("-depth 16"), 1},
        {"rgb24", im("-depth 24"), 1, true},
        {"rgb32", im("-depth 32"), 1},
        {"float16", im("-define quantum:format=floating-point -depth 16"), 1},
        {"float32", im("-define quantum:format=floating-point -depth 32"), 1},
        {"float64", im("-define quantum:format=floating-point -depth 64"), 1},
        {"cmyk8", im("-colorspace CMYK"), 1},
        {"cmyk16", im("-colorspace CMYK -depth 16"), 1},
        {"grey2", im("-colorspace Gray -depth 2"), 0},
        {"grey4", im("-colorspace Gray -depth 4"), 0},
        {"grey12", im("-colorspace Gray -depth 12"), 1},
        {"rgba16", im("-alpha set -channel A -fx (i%5)/4 +channel -depth 16"), 1},
        {"tiled12", imThen("-depth 12", "-t -w 16 -l 16"), 1},
        {"tiled8", imThen("-depth 8", "-t -w 16 -l 16 -c lzw"), 0},
        {"planes8", imThen("-depth 8", "-p separate"), 0},
        {"planes16", im("-depth 16 -interlace plane -compress zip"), 1},
        {"ycbcr-jpeg", imThen("-depth 8", "-c jpeg -r 16"), 0},
        {"float-predictor", im("-define quantum:format=floating-point -depth 32 -compress lzw -define tiff:predictor=3"), 1},
        {"pal8-tiles", imThen("-colors 50 -type Palette", "-t -w 16 -l 16"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const QString path = variantFile(QString::fromLatin1(c.name) + QStringLiteral(".tif"), picture, c.steps, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        const std::optional<LoadedImage> read = readOrFail(path);
        if (!read)
            continue;
        const LoadedImage& mine = *read;
        const bool alpha = QLatin1String(c.name).startsWith(QLatin1String("rgba"));
        EXPECT_EQ(mine.image.hasAlphaChannel(), alpha);
        const QImage reference = c.sourceIsReference ? picture : magickPixels(path);
        ASSERT_FALSE(reference.isNull());
        EXPECT_LE(maxChannelDifference(mine.image, reference, alpha), c.tolerance);
    }
}

TEST(TiffVariants, LibtiffsOwnConverterAgreesOnYCbCrAndTiles)
{
    // tiff2rgba is libtiff's reference conversion; ImageMagick goes through it too for these.
    const QImage picture = makeTestImage(40, 24);
    for (const char* args : {"-c jpeg -r 16", "-t -w 16 -l 16 -c zip"}) {
        SCOPED_TRACE(args);
        const QString path = variantFile(QStringLiteral("ref.tif"), picture,
                                         {magickStep(words("-depth 8")),
                                          QStringList{QStringLiteral("tiffcp")} + words(args)
                                              + QStringList{QStringLiteral("%IN%"), QStringLiteral("%OUT%")}});
        ASSERT_FALSE(path.isEmpty());
        const QString rgba = variantFileFrom(QStringLiteral("rgba.tif"), path,
                                             {{QStringLiteral("tiff2rgba"), QStringLiteral("-n"), QStringLiteral("%IN%"), QStringLiteral("%OUT%")}});
        ASSERT_FALSE(rgba.isEmpty());
        EXPECT_EQ(maxChannelDifference(readImageFile(path).image, readImageFile(rgba).image, false), 0);
    }
}

TEST(TiffVariants, AllEightOrientationsComeOutUpright)
{
    const QImage picture = makeTestImage(29, 13);
    // Three ways in: the fast strip path, the sample reader (16-bit tiles) and libtiff's RGBA
    // conversion (YCbCr JPEG): each must turn the picture the same way.
    const ToolStep tiles = QStringList{QStringLiteral("tiffcp")} + words("-t -w 16 -l 16")
                           + QStringList{QStringLiteral("%IN%"), QStringLiteral("%OUT%")};
    const ToolStep jpeg = QStringList{QStringLiteral("tiffcp")} + words("-c jpeg:95 -r 16")
                          + QStringList{QStringLiteral("%IN%"), QStringLiteral("%OUT%")};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const ToolStep tag{QStringLiteral("tiffset"), QStringLiteral("-s"), QStringLiteral("274"),
                           QString::number(orientation), QStringLiteral("%IN%")};
        const QSize upright = orientation >= 5 ? QSize(13, 29) : QSize(29, 13);
        const QString strips = variantFile(QStringLiteral("strips-o%1.tif").arg(orientation), picture,
                                           {magickStep(words("-depth 8 -compress none")), tag});
        const QString tiled = variantFile(QStringLiteral("tiles16-o%1.tif").arg(orientation), picture,
                                          {magickStep(words("-depth 16")), tiles, tag});
        ASSERT_FALSE(strips.isEmpty());
        ASSERT_FALSE(tiled.isEmpty());
        const LoadedImage fromStrips = readImageFile(strips);
        EXPECT_EQ(fromStrips.image.size(), upright);
        EXPECT_EQ(maxChannelDifference(fromStrips.image, magickPixels(strips), false), 0);
        EXPECT_LE(maxChannelDifference(readImageFile(tiled).image, magickPixels(tiled), false), 1);
        // ImageMagick 6 turns JPEG-compressed TIFFs the wrong way for every value but 1 and 5;
        // compare with its reading of the same smooth picture in plain strips instead.
        const QImage smooth = makeSmooth(29, 13);
        const QString ycbcr = variantFile(QStringLiteral("ycbcr-o%1.tif").arg(orientation), smooth,
                                          {magickStep(words("-depth 8")), jpeg, tag});
        const QString plain = variantFile(QStringLiteral("smooth-o%1.tif").arg(orientation), smooth,
                                          {magickStep(words("-depth 8 -compress none")), tag});
        ASSERT_FALSE(ycbcr.isEmpty());
        ASSERT_FALSE(plain.isEmpty());
        const LoadedImage fromJpeg = readImageFile(ycbcr);
        EXPECT_EQ(fromJpeg.image.size(), upright);
        EXPECT_GT(psnr(fromJpeg.image, magickPixels(plain)), 35.0);
    }
}

TEST(TiffVariants, SixteenBitPalettesAndOldStyleJpeg)
{
    // A 16-bit palette (65536 entries) is not a layout any tool here writes: build one.
    const int w = 7, h = 3;
    std::vector<quint32> red(65536), green(65536), blue(65536);
    for (quint32 i = 0; i < 65536; ++i) {
        red[i] = (i * 7919u) & 0xffff;
        green[i] = (i * 104729u) & 0xffff;
        blue[i] = 65535 - i;
    }
    std::vector<quint32> colourMap;
    colourMap.insert(colourMap.end(), red.begin(), red.end());
    colourMap.insert(colourMap.end(), green.begin(), green.end());
    colourMap.insert(colourMap.end(), blue.begin(), blue.end());
    QByteArray indices;
    std::vector<quint16> used;
    for (int i = 0; i < w * h; ++i) {
        const quint16 index = quint16(i * 3001 + 17);
        used.push_back(index);
        indices += char(index & 0xff);
        indices += char(index >> 8);
    }
    const QByteArray palette16 = tiffBytes({{256, 4, {quint32(w)}}, {257, 4, {quint32(h)}}, {258, 3, {16}}, {259, 3, {1}},
                                            {262, 3, {3}}, {273, 4, {0}}, {277, 3, {1}}, {278, 4, {quint32(h)}},
                                            {279, 4, {quint32(indices.size())}}, {320, 3, colourMap}},
                                           indices);
    const LoadedImage mine = decodeNamed(palette16, QStringLiteral("pal16.tif"));
    ASSERT_EQ(mine.image.size(), QSize(w, h));
    auto to8 = [](quint32 v) { return int((v * 255 + 32767) / 65535); };
    for (int i = 0; i < w * h; ++i)
        EXPECT_EQ(mine.image.pixel(i % w, i / w), qRgb(to8(red[used[std::size_t(i)]]), to8(green[used[std::size_t(i)]]),
                                                        to8(blue[used[std::size_t(i)]])))
            << i;
    checkCorruptInputs(ImageFormat::Tiff, palette16, 60);

    // Old-style JPEG-in-TIFF (compression 6): a whole JFIF stream the directory points at, as
    // scanners of the 1990s wrote it. djpeg decodes the same stream independently. ImageMagick 6
    // draws these files green; the stream says YCbCr, and that is what they hold.
    const QImage picture = makeSmooth(32, 16);
    const QString jpeg = variantFile(QStringLiteral("ojpeg-stream.jpg"), picture,
                                     {magickStep(words("-quality 95 -sampling-factor 2x2"))});
    ASSERT_FALSE(jpeg.isEmpty());
    const QByteArray stream = readAll(jpeg);
    const QByteArray ojpeg = tiffBytes({{256, 4, {32}}, {257, 4, {16}}, {258, 3, {8, 8, 8}}, {259, 3, {6}},
                                        {262, 3, {6}}, {273, 4, {0}}, {277, 3, {3}}, {278, 4, {16}},
                                        {279, 4, {quint32(stream.size())}}, {512, 3, {1}},
                                        {513, 4, {0}}, {514, 4, {quint32(stream.size())}}, {530, 3, {2, 2}}},
                                       stream);
    // JPEGInterchangeFormat (513) points at the same stream as the strip.
    QByteArray fixed = ojpeg;
    const auto* d = reinterpret_cast<const uchar*>(fixed.constData());
    const quint32 stripOffset = quint32(fixed.size() - stream.size());
    for (int i = 0; i < qFromLittleEndian<quint16>(d + 8); ++i) {
        uchar* e = reinterpret_cast<uchar*>(fixed.data()) + 10 + 12 * i;
        if (qFromLittleEndian<quint16>(e) == 513)
            qToLittleEndian<quint32>(stripOffset, e + 8);
    }
    const QString path = cachedBytes(QStringLiteral("ojpeg.tif"), fixed);
    const LoadedImage old = readImageFile(path);
    const QImage reference = pipePixels(jpeg, QStringLiteral("djpeg %IN%"));
    ASSERT_FALSE(reference.isNull());
    // libtiff and djpeg upsample the colour differently: close, not identical.
    EXPECT_GT(psnr(old.image, reference), 33.0);
}

TEST(TiffVariants, VoidSamplesReadAsUnsignedIntegers)
{
    // SampleFormat 4 (void) gives the samples no meaning; readers take them as unsigned. Three
    // ways in: 8-bit RGB strips, 16-bit grey and 16-bit RGB in separate planes.
    const int w = 13, h = 7;
    const QImage picture = makeTestImage(w, h, 5);
    QByteArray rgb8, grey16, planes16[3];
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = picture.pixel(x, y);
            const int channels[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int k = 0; k < 3; ++k) {
                rgb8 += char(channels[k]);
                planes16[k] += char(channels[k]); // v * 257: both bytes alike
                planes16[k] += char(channels[k]);
            }
            const quint16 v = quint16((x * 4099 + y * 977) & 0xffff);
            grey16 += char(v & 0xff);
            grey16 += char(v >> 8);
        }
    }
    const quint32 W = w, H = h;
    auto common = [&](std::vector<TiffEntry> more) {
        std::vector<TiffEntry> e{{256, 4, {W}}, {257, 4, {H}}, {259, 3, {1}}, {278, 4, {H}}};
        e.insert(e.end(), more.begin(), more.end());
        return e;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        int tolerance;
    };
    const quint32 plane = quint32(planes16[0].size());
    const Case cases[] = {
        {"void-rgb8.tif",
         tiffBytes(common({{258, 3, {8, 8, 8}}, {262, 3, {2}}, {273, 4, {0}}, {277, 3, {3}},
                           {279, 4, {quint32(rgb8.size())}}, {339, 3, {4, 4, 4}}}),
                   rgb8),
         0},
        {"void-grey16.tif",
         tiffBytes(common({{258, 3, {16}}, {262, 3, {1}}, {273, 4, {0}}, {277, 3, {1}},
                           {279, 4, {quint32(grey16.size())}}, {339, 3, {4}}}),
                   grey16),
         1},
        {"void-planes16.tif",
         tiffBytes(common({{258, 3, {16, 16, 16}}, {262, 3, {2}}, {273, 4, {0, 0, 0}}, {277, 3, {3}},
                           {279, 4, {plane, plane, plane}}, {284, 3, {2}}, {339, 3, {4, 4, 4}}}),
                   planes16[0] + planes16[1] + planes16[2]),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = cachedBytes(QLatin1String(c.name), c.bytes);
        ASSERT_FALSE(path.isEmpty());
        const std::optional<LoadedImage> read = readOrFail(path);
        if (!read)
            continue;
        const LoadedImage& mine = *read;
        const QImage reference = magickPixels(path);
        ASSERT_FALSE(reference.isNull());
        EXPECT_LE(maxChannelDifference(mine.image, reference, false), c.tolerance);
        if (QLatin1String(c.name) != QLatin1String("void-grey16.tif")) {
            EXPECT_EQ(maxChannelDifference(mine.image, picture, false), 0);
        }
    }
    // Other formats without a meaning here stay refused, with the reason.
    QByteArray complex = cases[0].bytes;
    const qsizetype at = complex.indexOf(QByteArray::fromHex("53010300")); // tag 339, SHORT
    ASSERT_GT(at, 0);
    const quint32 valuesAt = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(complex.constData()) + at + 8);
    for (int k = 0; k < 3; ++k)
        complex[qsizetype(valuesAt) + 2 * k] = 5; // complex integers
    expectRefused(complex, QStringLiteral("complex.tif"), "unsupported sample format 5", "complex");
}

namespace {

/// The test picture with a white row and a grey row at the top, whose colours must stay
/// neutral whatever the white point.
QImage labPicture(int w, int h)
{
    QImage picture = makeTestImage(w, h, 9);
    for (int x = 0; x < w; ++x) {
        picture.setPixel(x, 0, qRgb(255, 255, 255));
        picture.setPixel(x, 1, qRgb(128, 128, 128));
    }
    return picture;
}

/// LittleCMS's own calculator (transicc) on three numbers a line, relative colorimetric:
/// `from` and `to` name its built-in profiles ("*sRGB", "*Lab": D50). The results in order.
std::vector<std::array<double, 3>> transicc(const QString& from, const QString& to,
                                            const std::vector<std::array<double, 3>>& values, const TempDir& dir)
{
    QByteArray lines;
    for (const auto& v : values)
        lines += QByteArray::number(v[0], 'f', 6) + ' ' + QByteArray::number(v[1], 'f', 6) + ' '
                 + QByteArray::number(v[2], 'f', 6) + '\n';
    const QString in = dir.path(QStringLiteral("values.txt"));
    EXPECT_TRUE(writeAll(in, lines));
    const ToolResult t = runTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("transicc -i'%1' -o'%2' -t1 < '%3'")
                                                                                  .arg(from, to, in)});
    EXPECT_TRUE(t.ok()) << t.err.toStdString();
    std::vector<std::array<double, 3>> out;
    // "L*=54.2896 a*=80.8144 b*=69.8897" or "R=255.0000 G=0.0369 B=0.0214"
    const QRegularExpression triple(QStringLiteral("(?:L\\*|R)=(\\S+) (?:a\\*|G)=(\\S+) (?:b\\*|B)=(\\S+)"));
    for (auto it = triple.globalMatch(t.out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    }
    return out;
}

} // namespace

TEST(TiffVariants, CieLabComesOutInSrgbRelativeToItsWhitePoint)
{
    const int w = 24, h = 16;
    const QImage picture = labPicture(w, h);

    // ImageMagick writes L*a*b* relative to D65 and says so in the WhitePoint tag. Its own
    // reading back is no exact reference: its encoder and decoder share an error of up to 6
    // levels (16 bits) in channels near 0 of saturated colours, where the CIE formulas applied
    // to the stored numbers agree with this reader. So the picture written is the reference:
    // close (8-bit a* and b* are whole numbers, which moves dark channels of saturated colours
    // by several levels) and neutral where it was neutral. The conversion without white point
    // adaptation this replaces scored 33.6 and 34.8 dB here.
    struct MagickCase {
        const char* args;
        double minPsnr;
        int neutralTolerance;
    };
    for (const MagickCase& c : {MagickCase{"-colorspace Lab", 37.0, 2}, MagickCase{"-depth 16 -colorspace Lab", 48.0, 1}}) {
        SCOPED_TRACE(c.args);
        QString error;
        const QString path = variantFile(QStringLiteral("lab.tif"), picture, {magickStep(words(c.args))}, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        const LoadedImage mine = readImageFile(path);
        ASSERT_EQ(mine.image.size(), picture.size());
        EXPECT_GT(psnr(mine.image, picture), c.minPsnr);
        EXPECT_LE(maxChannelDifference(mine.image.copy(0, 0, w, 2), picture.copy(0, 0, w, 2), false), c.neutralTolerance)
            << "white and grey stay neutral";
    }

    // Without a WhitePoint tag (or with D50 in it) the values are D50-relative, the convention
    // of colour-managed writers. Stored here as LittleCMS's calculator turns the picture into
    // D50 L*a*b*, they must read as the same calculator turns the stored values back into
    // sRGB; white as white, not the yellowish 255,252,222 of a conversion without chromatic
    // adaptation.
    TempDir dir;
    std::vector<std::array<double, 3>> colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = picture.pixel(x, y);
            colours.push_back({double(qRed(c)), double(qGreen(c)), double(qBlue(c))});
        }
    const std::vector<std::array<double, 3>> lab = transicc(QStringLiteral("*sRGB"), QStringLiteral("*Lab"), colours, dir);
    ASSERT_EQ(lab.size(), colours.size());
    QByteArray lab8, lab16;
    std::vector<std::array<double, 3>> stored8, stored16;
    for (const auto& [l, a, b] : lab) {
        const long l8 = std::lround(std::clamp(l, 0.0, 100.0) * 255 / 100);
        const long a8 = std::clamp(std::lround(a), -128L, 127L), b8 = std::clamp(std::lround(b), -128L, 127L);
        lab8 += char(l8);
        lab8 += char(a8);
        lab8 += char(b8);
        stored8.push_back({l8 * 100.0 / 255, double(a8), double(b8)});
        const long l16 = std::lround(std::clamp(l, 0.0, 100.0) * 65535 / 100);
        const long a16 = std::clamp(std::lround(a * 256), -32768L, 32767L);
        const long b16 = std::clamp(std::lround(b * 256), -32768L, 32767L);
        for (const long v : {l16, a16, b16}) {
            lab16 += char(v & 0xff);
            lab16 += char((v >> 8) & 0xff);
        }
        stored16.push_back({l16 * 100.0 / 65535, a16 / 256.0, b16 / 256.0});
    }
    // The calculator's sRGB of what the files hold, as a picture.
    auto rendering = [&](const std::vector<std::array<double, 3>>& stored) {
        const std::vector<std::array<double, 3>> rgb = transicc(QStringLiteral("*Lab"), QStringLiteral("*sRGB"), stored, dir);
        QImage out(w, h, QImage::Format_RGB32);
        for (std::size_t i = 0; i < rgb.size() && i < std::size_t(w * h); ++i) {
            auto level = [&](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
            out.setPixel(int(i) % w, int(i) / w, qRgb(level(rgb[i][0]), level(rgb[i][1]), level(rgb[i][2])));
        }
        return out;
    };
    auto labTiff = [&](int bits, const QByteArray& data, bool whitePoint) {
        std::vector<TiffEntry> e{{256, 4, {quint32(w)}}, {257, 4, {quint32(h)}}, {258, 3, {quint32(bits), quint32(bits), quint32(bits)}},
                                 {259, 3, {1}}, {262, 3, {8}}, {273, 4, {0}}, {277, 3, {3}}, {278, 4, {quint32(h)}},
                                 {279, 4, {quint32(data.size())}}};
        if (bits == 16)
            e.push_back({339, 3, {2, 2, 2}}); // signed, as a* and b* are
        if (whitePoint)
            e.push_back({318, 5, {3457, 10000, 3585, 10000}});
        return tiffBytes(e, data);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QImage reference;
    };
    const Case cases[] = {
        {"lab8-d50.tif", labTiff(8, lab8, false), rendering(stored8)},
        {"lab16-d50.tif", labTiff(16, lab16, true), rendering(stored16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedImage mine = decodeNamed(c.bytes, QLatin1String(c.name));
        EXPECT_LE(maxChannelDifference(mine.image, c.reference, false), 1);
        EXPECT_EQ(mine.image.pixel(5, 0), qRgb(255, 255, 255));
        const QRgb grey = mine.image.pixel(5, 1);
        EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey)) << std::hex << grey;
    }
    // 16 bits keep the picture (8-bit L*a*b* steps are coarser than sRGB's near its edges).
    EXPECT_LE(maxChannelDifference(decodeNamed(cases[1].bytes, QStringLiteral("lab16.tif")).image, picture, false), 1);
    checkCorruptInputs(ImageFormat::Tiff, cases[1].bytes, 120);
}
