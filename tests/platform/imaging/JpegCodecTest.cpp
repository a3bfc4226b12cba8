/*
 * Tests the JPEG reader and writer on smooth and noisy pictures, grey and palette images,
 * resolution headers, files written by ImageMagick's convert, and damaged or forged input.
 * Pictures are encoded in memory with encodeImage and read back through the local decode helper.
 * Results are compared by PSNR or by exact pixels. Tests that need files or external tools work
 * inside a TempDir. PSNR thresholds sit a little under the measured values, so a wrong channel
 * order, a row shift or subsampled chroma falls well below them. Errors must arrive as ImageError,
 * with a message that names the file and the format.
 */
#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/imaging/ImageLimits.h"
#include "support/CodecTestHelpers.h"
#include "support/CorruptInput.h"
#include "support/ExternalTools.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace fw::imaging;
using namespace fw::test;

namespace {

// Wraps the byte array's storage as a ByteView, and the extension of name chooses the format. The
// name also prefixes any error message, which the damaged-data test checks with bad.jpg.
LoadedImage decode(const QByteArray& bytes, const QString& name = QStringLiteral("x.jpg"))
{
    return readImageData(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())),
                         name, formatForPath(name));
}

/// A smooth picture (what JPEG is for): the test image's noise channel would measure the
/// quantiser rather than the codec.
QImage makeSmoothPicture(int width, int height)
{
    // Width and height must each be at least 2, because the ramps below divide by the size minus
    // one.
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // BGR888 stores each pixel as blue, green, red. Blue ramps across and green ramps
            // down; at width 96, x = 48 gives 48 * 255 / 95 = 128. Red carries a wave of 128 plus
            // or minus 100, which stays inside 0 to 255.
            row[3 * x] = uchar(x * 255 / (width - 1));
            row[3 * x + 1] = uchar(y * 255 / (height - 1));
            row[3 * x + 2] = uchar(128 + 100 * std::sin(x * 0.11) * std::cos(y * 0.07));
        }
    }
    return image;
}

QImage makeGreyImage(int width, int height)
{
    // Pixel values are palette indices. The 3x + 5y pattern wraps modulo 256, so a 40 x 30 image
    // ends at (117 + 145) & 255 = 6 in its far corner.
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(greyPalette());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uchar((x * 3 + y * 5) & 0xff);
    return image;
}

// Searches the whole stream for 0xFF followed by the marker code, without parsing segments.
bool hasMarker(const QByteArray& jpeg, uchar marker)
{
    return jpeg.contains(QByteArray{"\xff"} + char(marker));
}

} // namespace

TEST(JpegCodec, RoundTripsWithinTheExpectedQuality)
{
    // Measured with libjpeg-turbo 2.1 at quality 90 (4:4:4): the photo comes back at 46.9 dB
    // (45.5 at the odd size) and the noisy test image at 29.9 dB; a channel swap, row shift or
    // subsampled chroma on the noise image gives under 19 dB.
    struct Case {
        const char* name;
        QImage image;
        double minPsnr;
    };
    // Each case is encoded four times, baseline or progressive, with default or optimised Huffman
    // coding: 12 encodes in all. The odd 37 x 23 size leaves partial 8 x 8 blocks at the right and
    // bottom edges.
    const Case cases[] = {
        {"photo", makeSmoothPicture(96, 64), 44},
        {"noise", makeTestImage(96, 64), 28},
        {"odd size", makeSmoothPicture(37, 23), 43},
    };
    for (const Case& c : cases) {
        for (bool progressive : {false, true}) {
            for (bool optimize : {false, true}) {
                WriteOptions options;
                options.jpeg.progressive = progressive;
                options.jpeg.optimizeCoding = optimize;
                const QByteArray bytes = toBytes(encodeImage(c.image, ImageFormat::Jpeg, options));
                // Only the progressive setting may change the frame marker; optimised coding alone
                // must leave the baseline one.
                EXPECT_EQ(hasMarker(bytes, 0xc2), progressive) << c.name; // SOF2 = progressive
                const LoadedImage back = decode(bytes);
                EXPECT_EQ(back.format, ImageFormat::Jpeg);
                // Colour input comes back as 24-bit BGR, whatever the coding options.
                EXPECT_EQ(back.image.format(), QImage::Format_BGR888);
                EXPECT_GT(psnr(back.image, c.image), c.minPsnr) << c.name << " progressive " << progressive;
            }
        }
    }
}

TEST(JpegCodec, QualityTradesSizeForFidelity)
{
    const QImage photo = makeSmoothPicture(128, 96);
    WriteOptions low, high;
    low.jpeg.quality = 20;
    high.jpeg.quality = 98;
    // The same picture at quality 20 and 98: the lower setting must give both a smaller file and a
    // lower PSNR.
    const QByteArray small = toBytes(encodeImage(photo, ImageFormat::Jpeg, low));
    const QByteArray large = toBytes(encodeImage(photo, ImageFormat::Jpeg, high));
    EXPECT_LT(small.size(), large.size());
    EXPECT_LT(psnr(decode(small).image, photo), psnr(decode(large).image, photo));
    EXPECT_GT(psnr(decode(large).image, photo), 48); // measured 50.7
}

TEST(JpegCodec, GreyPaletteImagesAreStoredAsOneChannel)
{
    const QImage grey = makeGreyImage(40, 30);
    const QByteArray bytes = toBytes(encodeImage(grey, ImageFormat::Jpeg));
    const LoadedImage back = decode(bytes);
    // A palette whose entries are grey is written as a single channel, so it decodes to Indexed8.
    // The 16-colour palette below instead decodes to BGR888.
    EXPECT_EQ(back.image.format(), QImage::Format_Indexed8);
    EXPECT_GT(psnr(back.image, grey), 46); // measured 49.4
    // A coloured palette is stored as colour.
    const QImage indexed = makeIndexedImage(40, 30, 16);
    const LoadedImage colour = decode(toBytes(encodeImage(indexed, ImageFormat::Jpeg)));
    EXPECT_EQ(colour.image.format(), QImage::Format_BGR888);
    EXPECT_GT(psnr(colour.image, indexed), 27); // measured 30.0
}

TEST(JpegCodec, RecordsResolutionAndOtherReadersAgree)
{
    TempDir dir;
    const QString path = dir.path(QStringLiteral("still.jpg"));
    WriteOptions options;
    // The two resolutions differ, so a swapped pair fails the checks on both axes.
    options.dpi = {300, 200};
    writeImageFile(path, makeSmoothPicture(64, 48), options);
    const LoadedImage back = readImageFile(path);
    EXPECT_EQ(back.dpi, (Resolution{300, 200}));
    // identify runs an external tool, which gives a second reader's view of the same header. A
    // failure stops the test and prints its error text.
    const IdentifyResult id = identify(path);
    ASSERT_TRUE(id.ok) << id.error.toStdString();
    EXPECT_EQ(id.format, QStringLiteral("JPEG"));
    EXPECT_EQ(id.width, 64);
    EXPECT_NEAR(id.dpiX(), 300, 0.5);
    EXPECT_NEAR(id.dpiY(), 200, 0.5);

    // Dots per centimetre, as other programs may write, are converted.
    const QString cm = dir.path(QStringLiteral("cm.jpg"));
    // convert rewrites the file at 40 dots per centimetre. The reader must report per inch: 40 x
    // 2.54 = 101.6.
    ASSERT_TRUE(runTool(QStringLiteral("convert"), {path, QStringLiteral("-units"), QStringLiteral("PixelsPerCentimeter"),
                                                    QStringLiteral("-density"), QStringLiteral("40"), cm}).ok());
    const LoadedImage fromCm = readImageFile(cm);
    EXPECT_NEAR(fromCm.dpi.x, 101.6, 0.01);
    EXPECT_NEAR(fromCm.dpi.y, 101.6, 0.01);

    // Without a resolution the JFIF header holds only the aspect ratio (unit 0): unknown.
    WriteOptions none;
    none.dpi = {0, 0};
    writeImageFile(path, makeSmoothPicture(8, 8), none);
    EXPECT_FALSE(readImageFile(path).dpi.known());
    // The external tool names that unit Undefined.
    EXPECT_EQ(identify(path).units, QStringLiteral("Undefined"));
}

TEST(JpegCodec, ReadsWhatImageMagickWritesInOtherVariants)
{
    TempDir dir;
    const QString source = dir.path(QStringLiteral("source.png"));
    // Every variant starts from the same lossless PNG pixels.
    ASSERT_TRUE(makeSmoothPicture(61, 43).save(source));
    struct Case {
        const char* name;
        QStringList args;
        QImage::Format expected;
    };
    const auto s = [](const char* text) { return QString::fromLatin1(text); };
    const Case cases[] = {
        {"baseline", {}, QImage::Format_BGR888},
        {"grey", {s("-colorspace"), s("Gray")}, QImage::Format_Indexed8},
        {"cmyk", {s("-colorspace"), s("CMYK")}, QImage::Format_BGR888},
        {"progressive", {s("-interlace"), s("JPEG")}, QImage::Format_BGR888},
        {"444", {s("-sampling-factor"), s("1x1")}, QImage::Format_BGR888},
        {"422", {s("-sampling-factor"), s("2x1")}, QImage::Format_BGR888},
        {"arithmetic", {s("-define"), s("jpeg:arithmetic-coding=true")}, QImage::Format_BGR888},
        {"restart", {s("-define"), s("jpeg:restart-interval=1")}, QImage::Format_BGR888},
    };
    for (const Case& c : cases) {
        const QString out = dir.path(QStringLiteral("%1.jpg").arg(QLatin1String(c.name)));
        // Each case's convert arguments go between source and output. A failed conversion stops
        // the test and shows convert's error output.
        const ToolResult t = runTool(QStringLiteral("convert"), QStringList{source} + c.args + QStringList{out});
        ASSERT_TRUE(t.ok()) << c.name << ": " << t.err.toStdString();
        const QString png = dir.path(QStringLiteral("%1-ref.png").arg(QLatin1String(c.name)));
        // The reference is convert's own decoding of the same JPEG, forced to sRGB and a 24-bit
        // PNG, so grey and CMYK files compare as RGB pixels.
        ASSERT_TRUE(runTool(QStringLiteral("convert"), {out, QStringLiteral("-colorspace"), QStringLiteral("sRGB"),
                                                        QStringLiteral("PNG24:") + png}).ok());
        const LoadedImage mine = readImageFile(out);
        const QImage reference(png);
        // Grey JPEGs must come back as Indexed8. Every other variant, CMYK included, must come
        // back as BGR888.
        EXPECT_EQ(mine.image.format(), c.expected) << c.name;
        // Both decode with libjpeg: the same pixels, except that CMYK to RGB rounds differently
        // (measured 52.9 dB).
        if (QLatin1String(c.name) == QLatin1String("cmyk"))
            EXPECT_GT(psnr(mine.image, reference), 50) << c.name;
        else
            EXPECT_TRUE(samePixels(mine.image, reference)) << c.name << " " << psnr(mine.image, reference);
    }
}

TEST(JpegCodec, DamagedDataIsAnErrorNotAGreyPatch)
{
    // One valid 64 x 64 stream is cut or replaced to make each damaged input.
    const QByteArray valid = toBytes(encodeImage(makeSmoothPicture(64, 64), ImageFormat::Jpeg));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* expected;
    };
    // The half-file case must report the premature-end message. The other two only need the word
    // JPEG somewhere in the text.
    const Case cases[] = {
        {"cut in half", valid.left(valid.size() / 2), "Premature end of JPEG file"},
        {"header only", valid.left(20), "JPEG"},
        {"not a JPEG", QByteArray("\xff\xd8\xff\x00garbage", 11), "JPEG"},
    };
    for (const Case& c : cases) {
        // A decode that returns normally counts as a failure: damaged input must throw, never
        // yield an image.
        try {
            decode(c.bytes, QStringLiteral("bad.jpg"));
            ADD_FAILURE() << c.name << " decoded";
        } catch (const ImageError& e) {
            const std::string message = e.what();
            // The prefix proves that the message carries both the name passed to decode and the
            // format.
            EXPECT_NE(message.find("bad.jpg: JPEG: "), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(JpegCodec, RefusesSizesBeyondTheFormat)
{
    // The image is one row high, so only the width can trip the writer's size limit.
    const QImage wide(65501, 1, QImage::Format_BGR888);
    try {
        encodeImage(wide, ImageFormat::Jpeg);
        ADD_FAILURE() << "wrote a 65501-pixel-wide JPEG";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    // A header claiming more than the reader accepts is refused before decoding: patch SOF0.
    QByteArray bytes = toBytes(encodeImage(makeSmoothPicture(16, 16), ImageFormat::Jpeg));
    // In a baseline frame header, after the two-byte marker and the two-byte length, byte 4 is the
    // sample precision. Bytes 5 and 6 are the height and 7 and 8 the width, both big-endian;
    // 0xEA60 is 60000.
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    // Rejects both -1 (not found) and 0, which is the start-of-image position.
    ASSERT_GT(sof, 0);
    bytes[sof + 5] = char(0xea); // height 60000
    bytes[sof + 6] = char(0x60);
    bytes[sof + 7] = char(0xea); // width 60000
    bytes[sof + 8] = char(0x60);
    try {
        decode(bytes);
        ADD_FAILURE() << "decoded a forged 60000 x 60000 header";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("exceeds the supported maximum"), std::string::npos) << e.what();
    }
}

TEST(JpegCodec, SurvivesTruncatedAndCorruptedFiles)
{
    // Colour, grey, progressive and CMYK streams are each damaged in turn.
    checkCorruptInputs(ImageFormat::Jpeg, toBytes(encodeImage(makeTestImage(24, 16), ImageFormat::Jpeg)));
    checkCorruptInputs(ImageFormat::Jpeg, toBytes(encodeImage(makeGreyImage(24, 16), ImageFormat::Jpeg)));
    WriteOptions progressive;
    progressive.jpeg.progressive = true;
    checkCorruptInputs(ImageFormat::Jpeg, toBytes(encodeImage(makeTestImage(24, 16), ImageFormat::Jpeg, progressive)));
    TempDir dir;
    const QString src = dir.path(QStringLiteral("s.png"));
    const QString cmyk = dir.path(QStringLiteral("c.jpg"));
    ASSERT_TRUE(makeTestImage(24, 16).save(src));
    // convert makes the CMYK file from a PNG of the test image, and readAll loads its bytes.
    ASSERT_TRUE(runTool(QStringLiteral("convert"), {src, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), cmyk}).ok());
    checkCorruptInputs(ImageFormat::Jpeg, readAll(cmyk));
}
