// Pictures the right way up: the eight orientations, JPEG's EXIF tag (set by exiftool as
// cameras and phones write it) and the TIFF tag agree, and what is written is upright.

#include "VariantFixtures.h"

#include "platform/imaging/ExifOrientation.h"
#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/imaging/ImageLimits.h"
#include "platform/imaging/Orientation.h"
#include "support/CodecTestHelpers.h"
#include "support/CorruptInput.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace fw::imaging;
using namespace fw::test;

TEST(Orientation, EachValuePutsTheStoredCornersWhereTheTagSays)
{
    // A 3 x 2 picture stored as   a b c   turned upright for each value.
    //                             d e f
    QImage stored(3, 2, QImage::Format_Indexed8);
    stored.setColorTable(greyPalette(6));
    for (int i = 0; i < 6; ++i)
        stored.setPixel(i % 3, i / 3, uint(i));
    const char* expected[] = {
        nullptr,
        "abc/def",  // 1 as stored
        "cba/fed",  // 2 mirrored left to right
        "fed/cba",  // 3 turned 180
        "def/abc",  // 4 mirrored top to bottom
        "ad/be/cf", // 5 transposed
        "da/eb/fc", // 6 turned 90 clockwise
        "fc/eb/da", // 7 transverse
        "cf/be/ad", // 8 turned 90 counter-clockwise
    };
    for (int o = 1; o <= 8; ++o) {
        LoadedImage loaded;
        loaded.image = stored;
        loaded.dpi = {100, 300};
        orientUpright(loaded, o);
        QString rows;
        for (int y = 0; y < loaded.image.height(); ++y) {
            if (y)
                rows += QLatin1Char('/');
            for (int x = 0; x < loaded.image.width(); ++x)
                rows += QChar(u'a' + loaded.image.pixelIndex(x, y));
        }
        EXPECT_EQ(rows, QString::fromLatin1(expected[o])) << "orientation " << o;
        EXPECT_EQ(loaded.image.colorTable(), stored.colorTable());
        EXPECT_EQ(loaded.dpi.x, o >= 5 ? 300 : 100) << o;
    }
    // Values outside 1..8 leave the picture as stored; so do the 24-bit and ARGB formats.
    EXPECT_EQ(orientUpright(stored, 0), stored);
    EXPECT_EQ(orientUpright(stored, 9), stored);
    const QImage colour = makeTestImage(5, 3);
    EXPECT_TRUE(samePixels(orientUpright(colour, 6), colour.transformed(QTransform().rotate(90))));
    const QImage alpha = makeAlphaImage(5, 3);
    EXPECT_EQ(maxArgbDifference(orientUpright(alpha, 8), alpha.transformed(QTransform().rotate(-90))), 0);
}

TEST(Orientation, JpegExifOrientationIsAppliedAndAgreesWithTiff)
{
    const QImage picture = makeTestImage(29, 13);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        QString error;
        const QString jpeg = variantFile(QStringLiteral("exif-o%1.jpg").arg(o), picture,
                                         {{QStringLiteral("convert"), QStringLiteral("%IN%"), QStringLiteral("-quality"),
                                           QStringLiteral("95"), QStringLiteral("%OUT%")},
                                          {QStringLiteral("exiftool"), QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                           QStringLiteral("-n"), QStringLiteral("-Orientation=%1").arg(o), QStringLiteral("%IN%")}},
                                         &error);
        ASSERT_FALSE(jpeg.isEmpty()) << error.toStdString();
        const LoadedImage mine = readImageFile(jpeg);
        EXPECT_EQ(mine.image.size(), o >= 5 ? QSize(13, 29) : QSize(29, 13));
        EXPECT_LE(maxChannelDifference(mine.image, magickPixels(jpeg), false), 1);
        // The same pixels in a TIFF with the same tag come out the same way.
        const QString tiff = variantFile(QStringLiteral("agree-o%1.tif").arg(o), picture,
                                         {{QStringLiteral("convert"), QStringLiteral("%IN%"), QStringLiteral("%OUT%")},
                                          {QStringLiteral("tiffset"), QStringLiteral("-s"), QStringLiteral("274"),
                                           QString::number(o), QStringLiteral("%IN%")}});
        ASSERT_FALSE(tiff.isEmpty());
        EXPECT_GT(psnr(mine.image, readImageFile(tiff).image), 35.0);
        // Writing records no orientation: what is written reads back upright as it is.
        TempDir dir;
        const QString out = dir.path(QStringLiteral("upright.jpg"));
        writeImageFile(out, mine.image);
        EXPECT_EQ(readImageFile(out).image.size(), mine.image.size());
        EXPECT_EQ(readAll(out).indexOf("Exif"), -1);
    }
}

TEST(Orientation, DamagedExifNeverStopsAPictureFromBeingRead)
{
    const QImage picture = makeTestImage(16, 8);
    const QString jpeg = variantFile(QStringLiteral("exif-o6.jpg"), picture,
                                     {{QStringLiteral("convert"), QStringLiteral("%IN%"), QStringLiteral("-quality"),
                                       QStringLiteral("95"), QStringLiteral("%OUT%")},
                                      {QStringLiteral("exiftool"), QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                       QStringLiteral("-n"), QStringLiteral("-Orientation=6"), QStringLiteral("%IN%")}});
    ASSERT_FALSE(jpeg.isEmpty());
    const QByteArray valid = readAll(jpeg);
    const int exif = int(valid.indexOf("Exif\0\0", 0));
    ASSERT_GT(exif, 0);
    // Every byte of the EXIF header and first directory changed in turn: the picture always
    // reads, upright or as stored.
    for (int at = exif + 6; at < exif + 6 + 8 + 2 + 12 * 4 && at < valid.size(); ++at) {
        QByteArray bad = valid;
        bad[at] = char(bad[at] ^ 0x5a);
        const LoadedImage loaded = decodeNamed(bad, QStringLiteral("x.jpg"));
        EXPECT_TRUE(loaded.image.size() == QSize(16, 8) || loaded.image.size() == QSize(8, 16)) << at;
    }
    // The parser on its own: a truncation gives 0 until the Orientation entry is whole.
    const QByteArray block = valid.mid(exif);
    int whole = -1;
    for (int n = 0; n < 200; ++n) {
        const int o = exifOrientationOfApp1(viewOf(block.left(n)));
        EXPECT_TRUE(o == 0 || o == 6) << n;
        if (o == 6 && whole < 0)
            whole = n;
        if (whole >= 0)
            EXPECT_EQ(o, 6) << n;
    }
    EXPECT_GE(whole, 6 + 8 + 2 + 12);
    EXPECT_EQ(exifOrientationOfApp1(viewOf(block)), 6);
}

TEST(Orientation, TwelveBitJpegSaysItIsNotSupported)
{
    // This libjpeg decodes 8-bit samples only (Debian builds no 12-bit API): a 12-bit file,
    // here the precision byte of a real file's frame header, is refused by name.
    QByteArray bytes = toBytes(encodeImage(makeTestImage(16, 8), ImageFormat::Jpeg));
    const int sof = int(bytes.indexOf("\xff\xc0"));
    ASSERT_GT(sof, 0);
    bytes[sof + 4] = 12;
    expectRefused(bytes, QStringLiteral("twelve.jpg"), "12-bit JPEG is not supported", "12-bit");
    bytes[sof + 1] = char(0xc3); // lossless
    bytes[sof + 4] = 8;
    expectRefused(bytes, QStringLiteral("lossless.jpg"), "lossless JPEG is not supported", "lossless");
}
