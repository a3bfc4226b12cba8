/*
 * Runs the avi command in process through runCli with captured output and error streams, and once
 * as the built executable. The tests build AVIs from generated flat pictures, then probe them and
 * decode them to 15-bit pixels to check codec, size, rate, frame order and colours. Bad requests
 * and failures must each give one prefixed error line, an exit code and no output file.
 */
#include "cli/CliCommands.h"
#include "platform/imaging/ImageFile.h"
#include "support/ExternalTools.h"
#include "support/TestImages.h"
#include "support/VideoProbe.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace fw::test;

namespace {

// The code stays -1 until a run sets it.
struct AviCli {
    int code = -1;
    QString out;
    QString err;
};

// Prepends the avi command name, so tests pass only its own arguments.
AviCli avi(const QStringList& args)
{
    AviCli r;
    QTextStream o(&r.out), e(&r.err);
    r.code = fw::cli::runCli(QStringList{QStringLiteral("avi")} + args, o, e);
    o.flush();
    e.flush();
    return r;
}

// Makes a picture of one colour, so any pixel of a decoded frame can stand for the whole picture.
QImage flat(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(c);
    return image;
}

// Colours in multiples of 8 (red never 8): exact after Microsoft Video 1's 15 bits.
const QColor kColours[] = {QColor(248, 0, 0), QColor(0, 248, 0), QColor(0, 0, 248)};

} // namespace

TEST(AviCommand, MakesOneFramePerPictureOfAFolderOrAList)
{
    TempDir dir;
    const QString pictures = dir.path(QStringLiteral("pictures"));
    QDir().mkpath(pictures);
    // Names B, a and c in case-blind order give a, B, c, so the frames are red, green, blue like
    // kColours; notes.txt is not a picture and is left out.
    fw::imaging::writeImageFile(pictures + QStringLiteral("/B.png"), flat(40, 24, kColours[1]));
    fw::imaging::writeImageFile(pictures + QStringLiteral("/a.png"), flat(40, 24, kColours[0]));
    fw::imaging::writeImageFile(pictures + QStringLiteral("/c.bmp"), flat(16, 8, kColours[2]));
    ASSERT_TRUE(writeAll(pictures + QStringLiteral("/notes.txt"), "x"));

    // A folder: its pictures in name order without regard to case; the first picture's size.
    const QString out = dir.path(QStringLiteral("out.avi"));
    AviCli r = avi({out, pictures});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // On success the command prints the output path and a newline, and nothing else.
    EXPECT_EQ(r.out, out + QLatin1Char('\n'));
    StreamProbe probe = probeStream(out);
    EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));
    // The first picture in order, a.png, sets the size to 40x24.
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(40, 24));
    EXPECT_EQ(probe.frameRate, QStringLiteral("10/1"));
    QString error;
    auto frames = decodeVideoFrames555(out, &error);
    ASSERT_EQ(frames.size(), 3u) << error.toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frames[size_t(i)][0], rgb555(kColours[i].red(), kColours[i].green(), kColours[i].blue())) << i;
    EXPECT_EQ(frames[2][39], rgb555(248, 248, 248)); // white (248 in 15 bits) beside the smaller picture

    // A mask; then files in the order given, with a size, background, rate and codec.
    r = avi({out, pictures, QStringLiteral("--mask"), QStringLiteral("*.PNG")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(probeStream(out, QStringLiteral("v"), true).packets, 2);
    EXPECT_TRUE(QFileInfo::exists(dir.path(QStringLiteral("out.bak")))); // the earlier file

    // Files keep the order given, so c.bmp comes first and is blue.
    r = avi({out, pictures + QStringLiteral("/c.bmp"), pictures + QStringLiteral("/a.png"), QStringLiteral("--size"), QStringLiteral("20x12"),
             QStringLiteral("--background"), QStringLiteral("102030"), QStringLiteral("--rate"), QStringLiteral("25")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    probe = probeStream(out);
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(20, 12));
    EXPECT_EQ(probe.frameRate, QStringLiteral("25/1"));
    frames = decodeVideoFrames555(out, &error);
    ASSERT_EQ(frames.size(), 2u) << error.toStdString();
    EXPECT_EQ(frames[0][0], rgb555(0, 0, 248));
    // The bottom-right pixel (19,11) is not covered by c.bmp (16x8), so it shows the 102030
    // background; a.png (40x24) has the frame's 5:3 shape and does cover it.
    EXPECT_EQ(frames[0][11 * 20 + 19], rgb555(0x10, 0x20, 0x30));
    EXPECT_EQ(frames[1][11 * 20 + 19], rgb555(248, 0, 0));

    r = avi({out, pictures, QStringLiteral("--codec"), QStringLiteral("ffv1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(probeStream(out).codecName, QStringLiteral("ffv1"));
}

TEST(AviCommand, BadRequestsAndFailuresGiveOneLineAndAnExitCode)
{
    TempDir dir;
    const QString a = dir.path(QStringLiteral("a.png")), broken = dir.path(QStringLiteral("broken.png"));
    fw::imaging::writeImageFile(a, flat(8, 8, Qt::red));
    ASSERT_TRUE(writeAll(broken, "not a picture"));
    const QString out = dir.path(QStringLiteral("o.avi"));
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{}, 2, "expected OUT and a folder or image files"},
        {{out}, 2, "expected OUT and a folder or image files"},
        {{out, a, QStringLiteral("--rate"), QStringLiteral("0")}, 2, "invalid --rate \"0\""},
        {{out, a, QStringLiteral("--size"), QStringLiteral("10x0")}, 2, "invalid --size \"10x0\""},
        {{out, a, QStringLiteral("--background"), QStringLiteral("red")}, 2, "invalid --background \"red\""},
        {{out, a, QStringLiteral("--codec"), QStringLiteral("vp9")}, 2, "unknown or unavailable codec \"vp9\""},
        {{out, a, QStringLiteral("--mask"), QStringLiteral("*.png")}, 2, "--mask goes with a folder"},
        {{out, a, QStringLiteral("--speed")}, 2, "unknown option \"--speed\""},
        {{out, dir.root(), QStringLiteral("--mask"), QStringLiteral("*.gif")}, 1, "no file in"},
        {{out, dir.path(QStringLiteral("gone.png"))}, 1, "does not exist"},
        {{a, a, broken}, 1, "is one of the pictures"},
        {{out, a, broken}, 1, "Cannot read"},
    };
    for (const auto& c : cases) {
        const AviCli r = avi(c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("framewell-cli avi: ")) && r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // Every case must leave the output path unwritten.
        EXPECT_FALSE(QFileInfo::exists(out)) << c.message;
    }
}

// The built executable must dispatch avi the same way: three 32x32 pictures give three packets.
TEST(AviCommand, FramewellCliStartsTheAviTool)
{
    TempDir dir;
    for (int i = 0; i < 3; ++i)
        fw::imaging::writeImageFile(dir.path(QStringLiteral("%1.png").arg(i)), flat(32, 32, kColours[i]));
    const QString out = dir.path(QStringLiteral("out.avi"));
    const ToolResult r = runTool(QStringLiteral(FW_CLI_PATH), {QStringLiteral("avi"), out, dir.root()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(probeStream(out, QStringLiteral("v"), true).packets, 3);
}
