/*
 * Drives the motion command through runCli on a recorded file, through runMotionOnCamera on a
 * pattern camera, and once as the installed program. The file tests check the printed recording
 * line and the written AVI's codec, rate, size and packet count. They also check the per-frame
 * CSV. The table test ties each kind of bad request to exit code 2 or 1 and a phrase of the error.
 */
#include "cli/CliCommands.h"
#include "cli/MotionCommand.h"
#include "platform/media/camera/PatternCamera.h"
#include "support/ExternalTools.h"
#include "support/MediaFixtures.h"
#include "support/TestImages.h"
#include "support/VideoProbe.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace fw::test;

namespace {

struct MotionRun {
    int code = -1;
    QString out;
    QString err;
};

// Prefixes "motion" and flushes both streams into the returned strings.
MotionRun motion(const QStringList& args)
{
    MotionRun r;
    QTextStream o(&r.out), e(&r.err);
    r.code = fw::cli::runCli(QStringList{QStringLiteral("motion")} + args, o, e);
    o.flush();
    e.flush();
    return r;
}

} // namespace

// The file holds a still scene with a box from 8 s to 10 s. Learning takes the first five
// seconds from the second frame (threshold 1: the scene is perfectly still); the box's arrival
// at 8.0 s starts a recording of exactly five seconds on the file's own time, which the box's
// leaving at 10.1 s does not lengthen.
TEST(MotionCommand, DecidesOnTheFilesOwnTime)
{
    const QString video = mediaFixture(QStringLiteral("still-box.avi"));
    ASSERT_FALSE(video.isEmpty());
    TempDir dir;
    const QString out = dir.path(QStringLiteral("motion.avi"));
    const QString csv = dir.path(QStringLiteral("frames.csv"));
    const MotionRun r = motion({video, QStringLiteral("--out"), out, QStringLiteral("--csv"), csv});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // At 10 frames a second, 8.0 s to 13.0 s is 50 frames.
    EXPECT_EQ(r.out, QStringLiteral("recording 1: 8.000 s to 13.000 s, 50 frames\n"));
    EXPECT_TRUE(r.err.isEmpty());

    const StreamProbe probe = probeStream(out, QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));
    EXPECT_EQ(probe.frameRate, QStringLiteral("10/1"));
    EXPECT_EQ(probe.packets, 50);
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(320, 240));

    const QStringList lines = QString::fromUtf8(readAll(csv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 200 frames at 10 a second make the file 20 s long.
    ASSERT_EQ(lines.size(), 201) << "a header and a row for every one of the 200 frames";
    EXPECT_EQ(lines[0], QStringLiteral("frame,time,similarity,threshold"));
    // Frame 0, at time 0, has similarity 1 and threshold 1.
    EXPECT_EQ(lines[1], QStringLiteral("0,0.000000,1,1"));
    // Row 81 is frame 80, because row 0 is the header.
    EXPECT_EQ(lines[81].section(QLatin1Char(','), 0, 1), QStringLiteral("80,8.000000"));
    EXPECT_LT(lines[81].section(QLatin1Char(','), 2, 2).toDouble(), 1.0) << "the box arrives";
    EXPECT_EQ(lines[81].section(QLatin1Char(','), 3, 3), QStringLiteral("1")) << "the learned threshold";
}

TEST(MotionCommand, ScalesToTheAskedSizeAndRate)
{
    const QString video = mediaFixture(QStringLiteral("still-box.avi"));
    TempDir dir;
    const QString out = dir.path(QStringLiteral("small.avi"));
    const MotionRun r = motion({video, QStringLiteral("--out"), out, QStringLiteral("--fps"), QStringLiteral("25"),
                                QStringLiteral("--width"), QStringLiteral("162"), QStringLiteral("--height"), QStringLiteral("121")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const StreamProbe probe = probeStream(out, QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(164, 124)) << "msvc sizes padded to multiples of 4";
    EXPECT_EQ(probe.frameRate, QStringLiteral("25/1"));
    // Still 50 packets: the recording keeps its frame count, and --fps only sets the rate written
    // to the file.
    EXPECT_EQ(probe.packets, 50);
}

TEST(MotionCommand, ExitCodesFollowConvert)
{
    TempDir dir;
    const QString video = mediaFixture(QStringLiteral("still-box.avi"));
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    // Faults in the arguments give 2: --width needs --height, and --seconds is refused for a file.
    // An input that does not exist, or an output or CSV in a missing folder, gives 1.
    const Case cases[] = {
        {{}, 2, "expected one INPUT"},
        {{video}, 2, "--out is required"},
        {{video, "--out", dir.path("a.avi"), "--fps", "0"}, 2, "invalid --fps"},
        {{video, "--out", dir.path("a.avi"), "--width", "100"}, 2, "go together"},
        {{video, "--out", dir.path("a.avi"), "--seconds", "3"}, 2, "for a camera"},
        {{video, "--out", dir.path("a.avi"), "--bogus"}, 2, "unknown option"},
        {{dir.path("none.avi"), "--out", dir.path("a.avi")}, 1, "none.avi"},
        {{video, "--out", dir.path("no/such/a.avi")}, 1, "a.avi"},
        {{video, "--out", dir.path("a.avi"), "--csv", dir.path("no/such/f.csv")}, 1, "f.csv"},
    };
    for (const Case& c : cases) {
        // Names the arguments in every failure report of this case.
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const MotionRun r = motion(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
    }
}

TEST(MotionCommand, ACameraRunsForTheSecondsAskedAndFinalisesTheFile)
{
    fw::media::PatternScript script;
    // A 160 x 120 pattern at 20 frames a second with one moving-square scene.
    script.size = {160, 120};
    script.rate = 20;
    script.scenes = {{fw::media::PatternScene::Kind::MovingSquare, -1}};
    fw::media::PatternCamera camera(fw::media::PatternCamera::singleDevice(script));
    // Set before the run, so the one second asked for is taken in real time.
    camera.setRealTime(true);
    TempDir dir;
    const QString out = dir.path(QStringLiteral("camera.avi"));
    QString o, e;
    QTextStream os(&o), es(&e);
    const int code = fw::cli::runMotionOnCamera(camera,
                                                {QStringLiteral("--camera"), QStringLiteral("pattern:0"), QStringLiteral("--out"), out,
                                                 QStringLiteral("--seconds"), QStringLiteral("1")},
                                                os, es);
    es.flush();
    ASSERT_EQ(code, 0) << e.toStdString();
    // The command closes the camera when it is done.
    EXPECT_FALSE(camera.isOpen());
    const StreamProbe probe = probeStream(out);
    EXPECT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));

    QString o2, e2;
    QTextStream os2(&o2), es2(&e2);
    // The same camera object with a device name that cannot be opened must give exit code 1.
    EXPECT_EQ(fw::cli::runMotionOnCamera(camera, {QStringLiteral("--camera"), QStringLiteral("/dev/nothing"), QStringLiteral("--out"), out},
                                         os2, es2),
              1);
}

TEST(MotionCommand, TheInstalledProgramStartsTheMotionTool)
{
    const QString video = mediaFixture(QStringLiteral("still-box.avi"));
    TempDir dir;
    const ToolResult r = runTool(QStringLiteral(FW_CLI_PATH), {QStringLiteral("motion"), video, QStringLiteral("--out"), dir.path(QStringLiteral("m.avi"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The installed program prints the same line as the in-process run.
    EXPECT_EQ(r.out, QStringLiteral("recording 1: 8.000 s to 13.000 s, 50 frames\n"));
}
