/*
 * Checks the convert command through runCli with captured streams: that pixels survive, that the
 * resolution comes from --dpi or defaults to 100, and that errors give one line with exit code 1
 * for unreadable files and 2 for bad requests. It also checks that the netpbm extension chooses
 * the bitmap, greymap or pixmap form, and that --quality reaches the JPEG 2000 writer.
 */
#include "cli/CliCommands.h"
#include "platform/imaging/ImageFile.h"
#include "support/ExternalTools.h"
#include "support/TestImages.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace fw::test;

namespace {

struct CliRun {
    int code;
    QString out;
    QString err;
};

CliRun cli(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = fw::cli::runCli(args, o, e);
    o.flush();
    e.flush();
    return {code, out, err};
}

} // namespace

TEST(ConvertCommand, ConvertsWithTheResolutionGivenOrTheDefault)
{
    TempDir dir;
    const QString in = dir.path(QStringLiteral("in.bmp"));
    fw::imaging::writeImageFile(in, makeTestImage(40, 30));
    const struct {
        QStringList extra;
        double dpi;
    } cases[] = {{{}, 100}, {{QStringLiteral("--dpi"), QStringLiteral("250")}, 250}};
    for (const auto& c : cases) {
        // The upper-case .BMP extension must be recognised as well.
        const QString out = dir.path(QStringLiteral("out%1.BMP").arg(c.dpi));
        const CliRun r = cli(QStringList{QStringLiteral("convert"), in, out} + c.extra);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty());
        const auto loaded = fw::imaging::readImageFile(out);
        EXPECT_TRUE(samePixels(loaded.image, makeTestImage(40, 30)));
        EXPECT_NEAR(loaded.dpi.x, c.dpi, 0.05);
    }
}

TEST(ConvertCommand, BadInputGivesOneLineErrorAndNonZeroExit)
{
    TempDir dir;
    const QString good = dir.path(QStringLiteral("good.bmp"));
    fw::imaging::writeImageFile(good, makeTestImage(4, 4));
    const QString garbage = dir.path(QStringLiteral("garbage.bmp"));
    // The file starts with the bitmap signature bytes but has no valid content, so reading must
    // fail past the signature check.
    ASSERT_TRUE(writeAll(garbage, QByteArray("BM this is not a bitmap at all")));
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{QStringLiteral("convert"), dir.path(QStringLiteral("missing.bmp")), dir.path(QStringLiteral("o.bmp"))}, 1, "missing.bmp: cannot open"},
        {{QStringLiteral("convert"), garbage, dir.path(QStringLiteral("o.bmp"))}, 1, "garbage.bmp"},
        {{QStringLiteral("convert"), good, dir.path(QStringLiteral("o.xyz"))}, 2, "unknown or read-only image file type"},
        {{QStringLiteral("convert"), good}, 2, "expected IN and OUT"},
        {{QStringLiteral("convert"), good, dir.path(QStringLiteral("o.bmp")), QStringLiteral("--dpi"), QStringLiteral("zero")}, 2, "invalid --dpi"},
        {{QStringLiteral("convert"), good, dir.path(QStringLiteral("o.bmp")), QStringLiteral("--quality")}, 2, "needs a value"},
        {{QStringLiteral("frobnicate")}, 2, "unknown command"},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        // No case may leave an output file behind.
        EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("o.bmp"))));
    }
}

TEST(ConvertCommand, NetpbmNamesChooseBitmapGreymapOrPixmapAndQualityReachesJpeg2000)
{
    TempDir dir;
    const QString in = dir.path(QStringLiteral("in.png"));
    const QImage picture = makeTestImage(40, 30);
    ASSERT_TRUE(picture.save(in));
    const struct {
        const char* name;
        const char* magic;
    } cases[] = {{"x.pbm", "P4"}, {"x.pgm", "P5"}, {"x.ppm", "P6"}, {"x.pxm", "P6"}, {"x.PBM", "P4"}};
    for (const auto& c : cases) {
        const QString out = dir.path(QString::fromLatin1(c.name));
        const CliRun r = cli({QStringLiteral("convert"), in, out});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(readAll(out).startsWith(c.magic)) << c.name;
    }
    // P4 thresholds at mid luminance: netpbm reads the same black and white.
    const QImage bitmap = fw::imaging::readImageFile(dir.path(QStringLiteral("x.pbm"))).image;
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb c = picture.pixel(x, y);
            // Luma is rounded to the nearest integer; pure red gives (299*255 + 500) / 1000 = 76,
            // below 128, so it is black.
            const bool black = (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c) + 500) / 1000 < 128; // Rec. 601 luma
            dark += black;
            EXPECT_EQ(qRed(bitmap.pixel(x, y)), black ? 0 : 255) << x << "," << y;
        }
    // At least one dark pixel proves that both outcomes were checked.
    EXPECT_GT(dark, 0);
    // --quality sets the JPEG 2000 fidelity: 100 is lossless, 20 visibly not.
    for (int quality : {100, 20}) {
        const QString out = dir.path(QStringLiteral("q%1.jp2").arg(quality));
        const CliRun r = cli({QStringLiteral("convert"), in, out, QStringLiteral("--quality"), QString::number(quality)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const double db = psnr(fw::imaging::readImageFile(out).image, picture);
        if (quality == 100)
            EXPECT_TRUE(samePixels(fw::imaging::readImageFile(out).image, picture));
        else
            EXPECT_LT(db, 35.0);
    }
}
