/*
 * Tests the Targa reader and writer. It covers exact round trips with and without run-length
 * packets, exchange with ImageMagick in both directions, every pixel origin and forged headers. It
 * also covers the rules that decide whether a fourth or second byte is alpha, and damaged files.
 * Hand-built files start from tgaHeader and append pixel or packet bytes; the others come from
 * encodeImage or the magick helper. Header fields are little-endian and are written with patchLe
 * at their byte offsets.
 */
#include "platform/imaging/ImageFile.h"
#include "support/CodecTestHelpers.h"
#include "support/CorruptInput.h"

#include <gtest/gtest.h>

using namespace fw::imaging;
using namespace fw::test;

namespace {

// Every in-memory decode uses this name, so the .tga extension is what the decoder sees.
const QString kName = QStringLiteral("x.tga");

// Builds an 18-byte header with no image ID and no colour map. Image type goes at byte 2, width
// and height as 16-bit little-endian at 12 and 14, bits per pixel at 16 and the descriptor at 17.
// In the descriptor, the 0x20 and 0x10 bits choose a top or right origin, and the low four bits
// count alpha bits.
QByteArray tgaHeader(int type, int width, int height, int bits, int descriptor)
{
    QByteArray h(18, 0);
    h[2] = char(type);
    patchLe(h, 12, quint32(width), 2);
    patchLe(h, 14, quint32(height), 2);
    h[16] = char(bits);
    h[17] = char(descriptor);
    return h;
}

} // namespace

TEST(TgaCodec, RoundTripsPlainAndRunLengthExactly)
{
    QImage flat(300, 4, QImage::Format_BGR888); // runs longer than one packet
    flat.fill(QColor(10, 20, 30));
    for (bool rle : {false, true}) {
        WriteOptions options;
        options.tga.rle = rle;
        // Every combination of encoding, width and source, 18 in all, must come back pixel for
        // pixel. Widths 1 and 2 give the shortest rows.
        for (int width : {1, 2, 37}) {
            for (const QImage& source : {makeTestImage(width, 9, unsigned(width)), makeIndexedImage(width, 7, 200), flat}) {
                const QByteArray bytes = toBytes(encodeImage(source, ImageFormat::Tga, options));
                // Byte 2 is the image type: 1 for colour-mapped or 2 for true colour, plus 8 when
                // run-length encoded.
                EXPECT_EQ(bytes[2], char((source.format() == QImage::Format_Indexed8 ? 1 : 2) | (rle ? 8 : 0)));
                const LoadedImage back = decodeNamed(bytes, kName);
                EXPECT_EQ(back.format, ImageFormat::Tga);
                EXPECT_EQ(back.image.format(), source.format());
                EXPECT_TRUE(samePixels(back.image, source)) << "rle " << rle << " width " << width;
                // Nothing written carries a resolution, so none reads back.
                EXPECT_FALSE(back.dpi.known());
            }
        }
    }
    // Run-length encoding pays off on flat areas.
    WriteOptions rle;
    rle.tga.rle = true;
    // The single-colour 300 x 4 image needs few packets per row, so the run-length file must be
    // under a tenth of the plain one.
    EXPECT_LT(encodeImage(flat, ImageFormat::Tga, rle).size(), encodeImage(flat, ImageFormat::Tga).size() / 10);
}

TEST(TgaCodec, ImageMagickReadsWhatWeWriteAndWeReadWhatItWrites)
{
    TempDir dir;
    const QImage picture = makeTestImage(37, 23);
    for (bool rle : {false, true}) {
        WriteOptions options;
        options.tga.rle = rle;
        // Palette and true-colour files from this writer, plain and run-length, must open in
        // ImageMagick at 37 x 23 with identical pixels.
        for (const QImage& source : {picture, makeIndexedImage(37, 23, 100)}) {
            const QString path = dir.path(QStringLiteral("ours.tga"));
            writeImageFile(path, source, options);
            const IdentifyResult id = identify(path);
            ASSERT_TRUE(id.ok) << id.error.toStdString();
            EXPECT_EQ(id.width, 37);
            EXPECT_EQ(id.height, 23);
            EXPECT_TRUE(samePixels(magickReference(dir, path), source)) << "rle " << rle;
        }
    }
    const QString source = dir.path(QStringLiteral("source.png"));
    ASSERT_TRUE(picture.save(source));
    // Files in the other direction: plain and run-length colour, a 200-colour palette plain and
    // compressed, run-length grey, and an alpha channel from an -fx expression cycling 0, 0.5, 1
    // across columns.
    const QList<QStringList> cases = {
        {},
        {QStringLiteral("-compress"), QStringLiteral("RLE")},
        {QStringLiteral("-colors"), QStringLiteral("200"), QStringLiteral("-type"), QStringLiteral("Palette")},
        {QStringLiteral("-colors"), QStringLiteral("200"), QStringLiteral("-type"), QStringLiteral("Palette"),
         QStringLiteral("-compress"), QStringLiteral("RLE")},
        {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-compress"), QStringLiteral("RLE")},
        {QStringLiteral("-alpha"), QStringLiteral("on"), QStringLiteral("-channel"), QStringLiteral("A"),
         QStringLiteral("-fx"), QStringLiteral("(i%3)/2"), QStringLiteral("-compress"), QStringLiteral("RLE")},
    };
    int n = 0;
    for (const QStringList& args : cases) {
        const QString path = dir.path(QStringLiteral("im%1.tga").arg(n++));
        ASSERT_TRUE(magick(QStringList{source} + args + QStringList{path}));
        // Only the -fx file may report alpha, and its reference is requested with alpha to match.
        const bool alpha = args.contains(QStringLiteral("-fx"));
        const LoadedImage mine = readImageFile(path);
        EXPECT_EQ(mine.image.hasAlphaChannel(), alpha);
        EXPECT_TRUE(sameArgb(mine.image, magickReference(dir, path, alpha))) << args.join(' ').toStdString();
    }
}

TEST(TgaCodec, HonoursEveryOriginAndPacketsAcrossRows)
{
    // 3 x 2 grey pixels with values 10 * (stored index); each origin places them differently.
    struct Case {
        int descriptor;
        int expected[2][3]; // values at image rows 0 and 1
    };
    // Stored index i holds 10i. With a bottom origin, the first stored row becomes image row 1.
    // With a right origin, each stored row fills from the right: under 0x10, stored 0, 10, 20 land
    // in image row 1 as 20, 10, 0.
    const Case cases[] = {
        {0x00, {{30, 40, 50}, {0, 10, 20}}},  // bottom-left
        {0x20, {{0, 10, 20}, {30, 40, 50}}},  // top-left
        {0x10, {{50, 40, 30}, {20, 10, 0}}},  // bottom-right
        {0x30, {{20, 10, 0}, {50, 40, 30}}},  // top-right
    };
    for (const Case& c : cases) {
        // Type 3 is uncompressed grey and type 11 its run-length form, both at 8 bits per pixel.
        QByteArray raw = tgaHeader(3, 3, 2, 8, c.descriptor);
        for (int i = 0; i < 6; ++i)
            raw += char(10 * i);
        // The same pixels as RLE: a raw packet of four crossing into the second row, then two.
        QByteArray rle = tgaHeader(11, 3, 2, 8, c.descriptor);
        rle += QByteArray::fromHex("03000a141e0128320000000000"); // trailing bytes are ignored
        // The raw and packet forms must place every pixel identically for each origin.
        for (const QByteArray& file : {raw, rle}) {
            const QImage image = decodeNamed(file, kName).image;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(qRed(image.pixel(x, y)), c.expected[y][x]) << "descriptor " << c.descriptor;
        }
    }
    // A run packet longer than what remains of the image stops at its end.
    QByteArray longRun = tgaHeader(10, 2, 2, 24, 0);
    // Type 10 is run-length true colour. The one run claims more pixels than the 2 x 2 image
    // holds, yet the last pixel is filled. Because the bytes are stored blue first, it reads as
    // red 3, green 2, blue 1.
    longRun += QByteArray::fromHex("ff010203");
    const QImage image = decodeNamed(longRun, kName).image;
    EXPECT_EQ(image.pixel(1, 1), qRgb(3, 2, 1));
}

TEST(TgaCodec, ForgedHeadersAreRefusedWithAClearMessage)
{
    // A true-colour and a colour-mapped 8 x 8 file are the bases for the forgeries; each case
    // overwrites one little-endian field.
    const QByteArray colour = toBytes(encodeImage(makeTestImage(8, 8), ImageFormat::Tga));
    const QByteArray indexed = toBytes(encodeImage(makeIndexedImage(8, 8, 16), ImageFormat::Tga));
    struct Case {
        bool indexed;
        int offset, width;
        quint32 value;
        const char* expected;
    };
    // Targa header offsets: 0 image ID length, 1 colour map type, 2 image type, 5 colour map
    // length, 7 colour map entry size, 12 width, 16 pixel depth. For example, width 65535 at 8
    // rows needs far more pixel bytes than the file has.
    const Case cases[] = {
        {false, 2, 1, 4, "unsupported image type 4"},
        {false, 2, 1, 0x22, "unsupported image type"},
        {false, 1, 1, 2, "invalid colour map type"},
        {false, 16, 1, 12, "unsupported pixel depth 12"},
        {true, 16, 1, 16, "unsupported pixel depth 16"},
        {false, 12, 2, 0, "invalid image size"},
        {false, 12, 2, 0xffff, "truncated pixel data"},
        {true, 7, 1, 9, "unsupported colour map entry size"},
        {true, 5, 2, 0xffff, "truncated Targa file"},        // colour map past the end
        {true, 1, 1, 0, "without a colour map"},
        {true, 0, 1, 255, "truncated"},                      // image ID past the end
    };
    for (const Case& c : cases) {
        QByteArray bad = c.indexed ? indexed : colour;
        patchLe(bad, c.offset, c.value, c.width);
        expectRefused(bad, QStringLiteral("forged.tga"), c.expected, "offset " + std::to_string(c.offset));
    }
    // Huge RLE images need at least one packet per 128 pixels.
    QByteArray huge = tgaHeader(10, 20000, 10000, 24, 0) + QByteArray(1000, char(0xff));
    // 20000 x 10000 is 200,000,000 pixels. At up to 128 pixels per packet that takes at least
    // 1,562,500 packets, which 1000 bytes cannot hold.
    expectRefused(huge, QStringLiteral("huge.tga"), "truncated pixel data", "huge");
}

TEST(TgaCodec, AFourthByteWithoutDeclaredAlphaIsNotAlpha)
{
    // ImageMagick's 32-bit Targa with the descriptor's alpha bits cleared: the fourth byte of
    // each pixel is then padding and the picture is opaque, as other readers show it. Also the
    // same with run-length packets, and a 2.0 extension area that says "no alpha" (type 0) or
    // "premultiplied" (type 4) for a file that declares 8 alpha bits.
    TempDir dir;
    const QImage picture = makeAlphaImage(23, 11);
    const QString source = dir.path(QStringLiteral("a.png"));
    ASSERT_TRUE(picture.save(source));
    for (bool rle : {false, true}) {
        const QString path = dir.path(QStringLiteral("a.tga"));
        QStringList args{source};
        if (rle)
            args << QStringLiteral("-compress") << QStringLiteral("RLE");
        ASSERT_TRUE(magick(args << path));
        QByteArray bytes = readAll(path);
        // Confirms that ImageMagick wrote 32 bits per pixel with 8 alpha bits before the
        // descriptor is changed.
        ASSERT_EQ(bytes[16], char(32));
        ASSERT_EQ(bytes[17] & 0x0f, 8);
        const QImage withAlpha = decodeNamed(bytes, kName).image;
        EXPECT_TRUE(withAlpha.hasAlphaChannel());
        // Clearing the low four descriptor bits declares no alpha and keeps the origin bits.
        bytes[17] = char(bytes[17] & 0xf0);
        const QImage opaque = decodeNamed(bytes, kName).image;
        EXPECT_FALSE(opaque.hasAlphaChannel()) << "rle " << rle;
        // The same stored colours, now opaque.
        EXPECT_TRUE(samePixels(opaque, withAlpha)) << "rle " << rle;
    }
    // Extension area: 495 bytes, attributes type at 494, found through the footer.
    const QByteArray plain = toBytes(encodeImage(makeTestImage(5, 3), ImageFormat::Tga));
    QByteArray body = plain.left(plain.size() - 26);
    // Only the encoded file's 18-byte header survives. It is switched to 32 bits with 8 alpha bits
    // and followed by 15 identical pixels for the 5 x 3 image.
    body[16] = char(32);
    body[17] = char(8);
    QByteArray pixels;
    for (int i = 0; i < 15; ++i)
        pixels += QByteArray::fromHex("40608080"); // B 64, G 96, R 128, A 128
    body = body.left(18) + pixels;
    // Type 0 must drop the declared alpha, type 3 keeps it as stored, and type 4 marks
    // premultiplied colour.
    for (int type : {0, 3, 4}) {
        QByteArray extension(495, 0);
        patchLe(extension, 0, 495, 2);
        extension[494] = char(type);
        QByteArray footer(8, 0);
        // The footer's first four bytes give the extension area's offset, which is where body
        // ends; the 18-byte signature closes the file.
        patchLe(footer, 0, quint32(body.size()), 4);
        const QByteArray file = body + extension + footer + QByteArray("TRUEVISION-XFILE.\0", 18);
        const QImage image = decodeNamed(file, kName).image;
        EXPECT_EQ(image.hasAlphaChannel(), type != 0) << type;
        // Premultiplied: red 128 * 255 / 128 = 255, green 96 * 255 / 128 = 191.25 becomes 191,
        // blue 64 * 255 / 128 = 127.5 becomes 128. Otherwise only the colour bits are compared,
        // with the stored red 128, green 96, blue 64.
        const QRgb p = image.pixel(0, 0);
        if (type == 4) // premultiplied: the colour is divided by the alpha
            EXPECT_EQ(p, qRgba(255, 191, 128, 128));
        else
            EXPECT_EQ(p & 0xffffffu, qRgb(128, 96, 64) & 0xffffffu) << type;
    }
}

TEST(TgaCodec, SixteenBitGreyCarriesAlpha)
{
    // Grey then alpha in each 16-bit pixel, raw and run-length encoded; with no alpha bits
    // declared the second byte is ignored.
    QByteArray raw = tgaHeader(3, 2, 1, 16, 0x28);
    // Descriptor 0x28 is a top-left origin with 8 alpha bits.
    raw += QByteArray::fromHex("50ff" "a040");
    QByteArray rle = tgaHeader(11, 2, 1, 16, 0x28);
    // The single run packet repeats the second raw pixel at both positions, so pixel 0 already
    // matches it.
    rle += QByteArray::fromHex("81" "a040");
    const QImage a = decodeNamed(raw, kName).image;
    ASSERT_TRUE(a.hasAlphaChannel());
    EXPECT_EQ(a.pixel(0, 0), qRgba(0x50, 0x50, 0x50, 0xff));
    EXPECT_EQ(a.pixel(1, 0), qRgba(0xa0, 0xa0, 0xa0, 0x40));
    const QImage b = decodeNamed(rle, kName).image;
    EXPECT_EQ(b.pixel(0, 0), qRgba(0xa0, 0xa0, 0xa0, 0x40));
    QByteArray undeclared = raw;
    // 0x20 keeps the top-left origin but declares no alpha bits.
    undeclared[17] = char(0x20);
    const QImage c = decodeNamed(undeclared, kName).image;
    EXPECT_FALSE(c.hasAlphaChannel());
    EXPECT_EQ(c.pixel(1, 0), qRgb(0xa0, 0xa0, 0xa0));
    // The corrupt-input checks get the raw file followed by a second copy of its pixel bytes.
    checkCorruptInputs(ImageFormat::Tga, raw + raw.mid(18), 100);
}

TEST(TgaCodec, SurvivesTruncatedAndCorruptedFiles)
{
    WriteOptions rle;
    rle.tga.rle = true;
    // Plain colour, run-length colour and run-length colour-mapped files each go through the
    // corrupt-input checks.
    checkCorruptInputs(ImageFormat::Tga, toBytes(encodeImage(makeTestImage(21, 13), ImageFormat::Tga)));
    checkCorruptInputs(ImageFormat::Tga, toBytes(encodeImage(makeTestImage(21, 13), ImageFormat::Tga, rle)));
    checkCorruptInputs(ImageFormat::Tga, toBytes(encodeImage(makeIndexedImage(19, 9, 40), ImageFormat::Tga, rle)));
}
