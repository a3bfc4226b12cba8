/*
 * Tests the Photoshop reader against files ImageMagick makes in each colour mode, resolutions in
 * both units, forged headers, a hand-built 32-bit float document and damaged data. Most files come
 * from the magick helper inside a TempDir. Each decode is compared, exactly or by PSNR, against a
 * reference chosen per case: the source picture, a PNG quantised the same way, or ImageMagick's
 * own decoding through magickReference. Header fields are written with patchBe because they are
 * big-endian.
 */
#include "platform/imaging/ImageFile.h"
#include "support/CodecTestHelpers.h"
#include "support/CorruptInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace fw::imaging;
using namespace fw::test;

TEST(PsdCodec, ReadsEveryColourModeImageMagickWrites)
{
    TempDir dir;
    const QString source = dir.path(QStringLiteral("source.png"));
    QImage picture = makeTestImage(37, 23).convertToFormat(QImage::Format_ARGB32);
    ASSERT_TRUE(picture.save(source));
    // The translucent copy changes only row 5. Pixel x gets colour (x, 2x, 3x) and alpha 6x, so
    // alpha runs from 0 at x = 0 to 216 at x = 36.
    QImage translucent = picture;
    for (int x = 0; x < 37; ++x)
        translucent.setPixel(x, 5, qRgba(x, 2 * x, 3 * x, x * 6));
    const QString alphaSource = dir.path(QStringLiteral("alpha.png"));
    ASSERT_TRUE(translucent.save(alphaSource));
    struct Case {
        const char* name;
        QStringList args;
        QImage::Format format;
        double minPsnr; // 0: identical pixels
    };
    // Each case lists the convert arguments that come before the output path. Only indexed and
    // cmyk allow a PSNR margin; all the others must match exactly, 16-bit input included, once
    // read as 8-bit BGR888.
    const Case cases[] = {
        {"rgb8-rle", {source, QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-depth"), QStringLiteral("8"),
                      QStringLiteral("-compress"), QStringLiteral("RLE")}, QImage::Format_BGR888, 0},
        {"rgb8-raw", {source, QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-depth"), QStringLiteral("8"),
                      QStringLiteral("-compress"), QStringLiteral("None")}, QImage::Format_BGR888, 0},
        {"rgb16", {source, QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-depth"), QStringLiteral("16")},
         QImage::Format_BGR888, 0},
        {"rgba", {alphaSource, QStringLiteral("-depth"), QStringLiteral("8")}, QImage::Format_ARGB32, 0},
        {"grey", {source, QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-colorspace"), QStringLiteral("Gray"),
                  QStringLiteral("-depth"), QStringLiteral("8")}, QImage::Format_Indexed8, 0},
        {"indexed", {source, QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-colors"), QStringLiteral("100"),
                     QStringLiteral("-type"), QStringLiteral("Palette")}, QImage::Format_Indexed8, 35},
        {"bitmap", {source, QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-monochrome")},
         QImage::Format_Indexed8, 0},
        {"cmyk", {source, QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-colorspace"), QStringLiteral("CMYK"),
                  QStringLiteral("-depth"), QStringLiteral("8")}, QImage::Format_BGR888, 40},
    };
    for (const Case& c : cases) {
        const QString path = dir.path(QStringLiteral("%1.psd").arg(QLatin1String(c.name)));
        // A false result from magick stops the test before any read.
        ASSERT_TRUE(magick(c.args + QStringList{path}));
        const LoadedImage mine = readImageFile(path);
        EXPECT_EQ(mine.format, ImageFormat::Psd);
        EXPECT_EQ(mine.image.format(), c.format) << c.name;
        // Only the ARGB32 case compares alpha, through sameArgb; the rest compare colour with
        // samePixels.
        const bool alpha = c.format == QImage::Format_ARGB32;
        QImage reference;
        if (alpha) {
            // ImageMagick's reading of translucent pixels loses precision: the source is exact.
            reference = translucent;
        } else if (QLatin1String(c.name) == QLatin1String("indexed")) {
            // ImageMagick cannot read its own indexed PSD: the same quantisation into a PNG.
            const QString png = dir.path(QStringLiteral("indexed-ref.png"));
            ASSERT_TRUE(magick(c.args + QStringList{png}));
            reference = QImage(png);
        } else {
            reference = magickReference(dir, path);
        }
        if (c.minPsnr > 0)
            EXPECT_GT(psnr(mine.image, reference), c.minPsnr) << c.name << " " << psnr(mine.image, reference);
        else
            EXPECT_TRUE(alpha ? sameArgb(mine.image, reference) : samePixels(mine.image, reference)) << c.name;
    }
}

TEST(PsdCodec, ReadsTheResolutionInEitherUnit)
{
    TempDir dir;
    const QString source = dir.path(QStringLiteral("source.png"));
    ASSERT_TRUE(makeTestImage(10, 10).save(source));
    struct Case {
        const char* density;
        const char* units;
        Resolution expected;
    };
    // 100 pixels per centimetre must read back per inch, 100 x 2.54 = 254, on both axes because
    // the density gives one value.
    const Case cases[] = {
        {"300x150", "PixelsPerInch", {300, 150}},
        // The value is always per inch; the unit only says how Photoshop shows it.
        {"100", "PixelsPerCentimeter", {254, 254}},
    };
    for (const Case& c : cases) {
        const QString path = dir.path(QStringLiteral("r.psd"));
        ASSERT_TRUE(magick({source, QStringLiteral("-units"), QLatin1String(c.units), QStringLiteral("-density"),
                            QLatin1String(c.density), path}));
        const Resolution dpi = readImageFile(path).dpi;
        EXPECT_NEAR(dpi.x, c.expected.x, 0.01) << c.units;
        EXPECT_NEAR(dpi.y, c.expected.y, 0.01) << c.units;
    }
    // Without a resolution the file records none (ImageMagick then stores almost zero).
    const QString none = dir.path(QStringLiteral("none.psd"));
    // A solid red 8 x 8 canvas, made with no density option.
    ASSERT_TRUE(magick({QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"), none}));
    EXPECT_FALSE(readImageFile(none).dpi.known());
}

TEST(PsdCodec, ForgedHeadersAreRefusedWithAClearMessage)
{
    TempDir dir;
    const QString source = dir.path(QStringLiteral("source.png"));
    const QString path = dir.path(QStringLiteral("s.psd"));
    ASSERT_TRUE(makeTestImage(12, 9).save(source));
    ASSERT_TRUE(magick({source, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("-compress"),
                        QStringLiteral("RLE"), path}));
    const QByteArray valid = readAll(path);
    // Each case overwrites one big-endian field of the valid RLE file. Offsets: version at 4,
    // channel count at 12, height at 14, width at 18, depth at 22, colour mode at 24, colour mode
    // data length at 26.
    struct Case {
        int offset, width;
        quint32 value;
        const char* expected;
    };
    const Case cases[] = {
        {4, 2, 2, "large documents (PSB) are not supported"},
        {4, 2, 3, "unknown version 3"},
        {12, 2, 0, "invalid channel count 0"},
        {12, 2, 2, "too few channels"},
        {14, 4, 0x7fffffff, "exceeds the supported maximum"},
        {18, 4, 0, "invalid image size"},
        {22, 2, 24, "unsupported bit depth 24"},
        {22, 2, 1, "unsupported bit depth 1"},
        {24, 2, 9, "unsupported colour mode 9"},
        {26, 4, 0x7ffffff0, "truncated Photoshop file"},      // colour mode data length
        {14, 4, 60000, "truncated Photoshop file"},           // rows: the byte count table runs out
        {18, 4, 60000, "invalid compressed row size"},        // a row's count cannot fill it
    };
    for (const Case& c : cases) {
        QByteArray bad = valid;
        patchBe(bad, c.offset, c.value, c.width);
        // The expected text serves both as the message fragment and as the case label.
        expectRefused(bad, QStringLiteral("forged.psd"), c.expected, c.expected);
    }
}

TEST(PsdCodec, ThirtyTwoBitChannelsAreLinearLightScaledToEightBits)
{
    // No tool here writes 32-bit documents: build one as Photoshop stores them, with big-endian
    // floats in linear light (0 to 1) and alpha as a plain fraction.
    const QImage picture = makeAlphaImage(11, 6);
    // sRGB-to-linear conversion of a 0 to 255 value. For example, 128 becomes about 0.216, and the
    // reader must convert it back to within 1 of the source.
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // Three channels give RGB only; a fourth channel adds alpha as its own plane.
    for (int channels : {3, 4}) {
        QByteArray file("8BPS", 4);
        // These offsets count from after the 4-byte signature, so version at 0 lands at file
        // offset 4, matching the forged-header table. Height comes before width.
        QByteArray header(22, 0);
        patchBe(header, 0, 1, 2); // version
        patchBe(header, 8, quint32(channels), 2);
        patchBe(header, 10, quint32(picture.height()), 4);
        patchBe(header, 14, quint32(picture.width()), 4);
        patchBe(header, 18, 32, 2);
        patchBe(header, 20, 3, 2); // RGB
        file += header + QByteArray(12, 0) + QByteArray(2, 0); // no mode data, resources, layers; raw
        // Raw data is planar: every pixel of channel 0, then channel 1 and so on, each sample a
        // big-endian 32-bit float.
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb p = picture.pixel(x, y);
                    const int v[] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
                    // Alpha stays a plain fraction (128 becomes 0.502), while colour is
                    // linearised.
                    const float f = c == 3 ? float(v[3] / 255.0) : float(linear(v[c]));
                    quint32 bits;
                    // memcpy takes the float's bit pattern, so patchBe can write it big-endian.
                    std::memcpy(&bits, &f, 4);
                    QByteArray be(4, 0);
                    patchBe(be, 0, bits, 4);
                    file += be;
                }
        const LoadedImage mine = decodeNamed(file, QStringLiteral("float.psd"));
        EXPECT_EQ(mine.image.hasAlphaChannel(), channels == 4);
        // Without alpha, the expected image is the opaque RGB32 version. Both sides then compare
        // as ARGB32, allowing one step per channel.
        const QImage expected = channels == 4 ? picture : picture.convertToFormat(QImage::Format_RGB32);
        EXPECT_LE(maxArgbDifference(mine.image.convertToFormat(QImage::Format_ARGB32),
                                    expected.convertToFormat(QImage::Format_ARGB32)), 1) << channels;
        checkCorruptInputs(ImageFormat::Psd, file, 100);
    }
}

TEST(PsdCodec, SurvivesTruncatedAndCorruptedFiles)
{
    TempDir dir;
    const QString source = dir.path(QStringLiteral("source.png"));
    ASSERT_TRUE(makeTestImage(21, 13).save(source));
    // Both RLE and uncompressed files go through the corrupt-input checks.
    for (const char* compression : {"RLE", "None"}) {
        const QString path = dir.path(QStringLiteral("s.psd"));
        ASSERT_TRUE(magick({source, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("-compress"),
                            QLatin1String(compression), path}));
        checkCorruptInputs(ImageFormat::Psd, readAll(path));
    }
}
