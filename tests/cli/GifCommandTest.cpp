/*
 * Runs the gif command in-process through runCli and checks what it writes with ImageMagick's
 * convert and gifsicle, QImage and a stream probe. Each test builds its own Inputs in a temporary
 * folder. The output's extension picks a GIF, numbered pictures or an AVI. Bad usage ends with
 * exit code 2 and bad input with exit code 1, and neither may leave an output file behind.
 */
#include "cli/CliCommands.h"
#include "platform/imaging/ImageFile.h"
#include "support/ExternalTools.h"
#include "support/TestImages.h"
#include "support/VideoProbe.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace fw::test;

namespace {

// Exit code and standard error of one run; standard output is dropped.
struct CliRun {
    int code;
    QString err;
};

// Puts "gif" before args so they read as on the program's command line; only the error stream is
// flushed, since only it is returned.
CliRun cli(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = fw::cli::runCli(QStringList{QStringLiteral("gif")} + args, o, e);
    e.flush();
    return {code, err};
}

/// Two 40 x 30 pictures and a two-frame GIF of 20 x 50.
struct Inputs {
    // Declared first: members are built in declaration order, and a, b and g take their paths from
    // dir.
    TempDir dir;
    QString a = dir.path(QStringLiteral("a.png"));
    QString b = dir.path(QStringLiteral("b.bmp"));
    QString g = dir.path(QStringLiteral("c.gif"));

    Inputs()
    {
        QImage red(40, 30, QImage::Format_RGB32), green(40, 30, QImage::Format_RGB32);
        red.fill(qRgb(255, 0, 0));
        green.fill(qRgb(0, 255, 0));
        red.save(a);
        green.save(b);
        // ImageMagick writes two 20 x 50 frames, blue then white, so the GIF input adds two frames
        // of another size than the pictures.
        const ToolResult r = runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("20x50"),
                                                                 QStringLiteral("xc:blue"), QStringLiteral("xc:white"), g});
        EXPECT_TRUE(r.ok()) << r.err.toStdString();
    }
};

} // namespace

TEST(GifCommand, WritesAGifAnAviOrNumberedImagesByTheOutputsExtension)
{
    Inputs in;
    const QString gif = in.dir.path(QStringLiteral("out.gif"));
    // The inputs a, b and g's two frames give four frames; --delay is in milliseconds, so 120 is
    // the 0.12 s counted below.
    CliRun r = cli({gif, in.a, in.b, in.g, QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("--background"),
                    QStringLiteral("FFFF00"), QStringLiteral("--backward")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const ToolResult info = runTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), gif});
    EXPECT_TRUE(info.out.contains(QStringLiteral("4 images"))) << info.out.toStdString();
    // The screen takes the widest and tallest frame: 40 from the pictures, 50 from the GIF.
    EXPECT_TRUE(info.out.contains(QStringLiteral("logical screen 40x50")));
    EXPECT_EQ(info.out.count(QStringLiteral("delay 0.12s")), 4);
    // The first frame: backward, the GIF's white frame on yellow.
    const QImage first = fw::imaging::readImageFile(gif).image.convertToFormat(QImage::Format_RGB32);
    // With --backward the GIF's last, white frame comes first; (5, 5) falls on it and (30, 40)
    // lies outside it, where the yellow background shows.
    EXPECT_EQ(first.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(first.pixel(30, 40), qRgb(255, 255, 0));

    // --optimize: the same frames in a smaller file; --transition adds nine frames per pair.
    const QString small = in.dir.path(QStringLiteral("small.gif"));
    ASSERT_EQ(cli({small, in.a, in.b, QStringLiteral("--optimize"), QStringLiteral("--transition"),
                   QStringLiteral("crossdissolve")}).code, 0);
    // Two pictures plus nine transition frames between them give 11.
    EXPECT_TRUE(runTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), small}).out.contains(QStringLiteral("11 images")));

    // Split into numbered pictures of OUT's type, each as stored.
    ASSERT_EQ(cli({in.dir.path(QStringLiteral("part.PNG")), in.a, in.g}).code, 0);
    EXPECT_EQ(QImage(in.dir.path(QStringLiteral("part000001.png"))).size(), QSize(40, 30));
    // Picture 3 is the GIF's second frame, kept at its own 20 x 50 rather than a shared screen
    // size.
    EXPECT_EQ(QImage(in.dir.path(QStringLiteral("part000003.png"))).size(), QSize(20, 50));

    // AVI through the program, which hands it to the video tool.
    const QString avi = in.dir.path(QStringLiteral("out.avi"));
    // Run as a separate process through the installed program, since the AVI is written by another
    // tool.
    const ToolResult run = runTool(QStringLiteral(FW_CLI_PATH), {QStringLiteral("gif"), avi, in.a, in.b, in.a,
                                                                  QStringLiteral("--delay"), QStringLiteral("100"),
                                                                  QStringLiteral("--size"), QStringLiteral("42x30")});
    ASSERT_TRUE(run.ok()) << run.err.toStdString();
    const StreamProbe probe = probeStream(avi, QStringLiteral("v"), true);
    EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));
    // A delay of 100 ms gives 10 frames a second.
    EXPECT_EQ(probe.frameRate, QStringLiteral("10/1"));
    // 42 x 30 becomes 44 x 32, each side padded up to a multiple of 4.
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(44, 32));
    // One packet per input picture: a, b and a again.
    EXPECT_EQ(probe.packets, 3);
}

TEST(GifCommand, BadUsageAndBadInputAreRefusedWithTheirExitCodes)
{
    Inputs in;
    const QString out = in.dir.path(QStringLiteral("out.gif"));
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    const QString missing = in.dir.path(QStringLiteral("missing.png"));
    const QString text = in.dir.path(QStringLiteral("notes.gif"));
    ASSERT_TRUE(writeAll(text, "no picture here"));
    // Exit code 2 marks bad usage and 1 a file that cannot be read or written; for an AVI the
    // delay range ends at 1000, not 90000.
    const Case cases[] = {
        {{out}, 2, "expected OUT"},
        {{out, in.a, QStringLiteral("--delay")}, 2, "needs a value"},
        {{out, in.a, QStringLiteral("--delay"), QStringLiteral("39")}, 2, "40 to 90000"},
        {{in.dir.path(QStringLiteral("o.avi")), in.a, QStringLiteral("--delay"), QStringLiteral("1001")}, 2, "40 to 1000"},
        {{out, in.a, QStringLiteral("--size"), QStringLiteral("10by10")}, 2, "--size"},
        {{out, in.a, QStringLiteral("--background"), QStringLiteral("red")}, 2, "RRGGBB"},
        {{out, in.a, QStringLiteral("--transition"), QStringLiteral("Sparkle")}, 2, "CrossDissolve"},
        {{out, in.a, QStringLiteral("--loud")}, 2, "unknown option"},
        {{in.dir.path(QStringLiteral("out.txt")), in.a}, 2, "out.txt"},
        {{out, missing}, 1, "missing.png"},
        {{out, text}, 1, "notes.gif"},
        {{in.dir.path(QStringLiteral("none/out.gif")), in.a}, 1, "out.gif"},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
    // None of the refused runs may leave out.gif behind.
    EXPECT_FALSE(QFile::exists(out));
}
