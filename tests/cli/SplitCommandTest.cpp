/*
 * Runs the split command in-process and as the installed program, and compares what it writes
 * against the source with shared checks. Standard output lists every file written, one per line.
 * Each refusal is a single error line starting with the command's prefix, with nothing on standard
 * output. Usage faults exit with code 2, and input or output faults with code 1.
 */
#include "cli/CliCommands.h"
#include "support/ExternalTools.h"
#include "support/MediaFixtures.h"
#include "support/SplitChecks.h"
#include "support/TestImages.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace fw::test;

namespace {

struct SplitCli {
    int code = -1;
    QString out;
    QString err;
};

// Prefixes "split" and flushes both streams into the result.
SplitCli split(const QStringList& args)
{
    SplitCli r;
    QTextStream o(&r.out), e(&r.err);
    r.code = fw::cli::runCli(QStringList{QStringLiteral("split")} + args, o, e);
    o.flush();
    e.flush();
    return r;
}

// Records a test failure when the fixture is missing but still returns the empty path, so the
// caller goes on.
QString fixture(const char* name)
{
    QString error;
    const QString path = mediaFixture(QString::fromLatin1(name), &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

} // namespace

TEST(SplitCommand, WritesTheVideoAndTheSoundAndListsThem)
{
    TempDir dir;
    const QString source = fixture("clip.avi");
    const QString video = dir.path(QStringLiteral("v.avi")), audio = dir.path(QStringLiteral("a.wav"));
    SplitCli r = split({source, QStringLiteral("--video"), video, QStringLiteral("--audio"), audio});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The video path first, then the audio path, each ending a line.
    EXPECT_EQ(r.out, video + QLatin1Char('\n') + audio + QLatin1Char('\n'));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    expectSameVideo(source, video);
    expectWavHoldsFirstAudio(source, audio, 1, QStringLiteral("mp3"));

    // Without --audio the sound is left out; existing outputs are replaced.
    QFile::remove(audio);
    r = split({source, QStringLiteral("--video"), video});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, video + QLatin1Char('\n'));
    EXPECT_FALSE(QFileInfo::exists(audio));
    expectSameVideo(source, video);

    // A source without sound: the video, and a note that there was no sound to write.
    r = split({fixture("silent.avi"), QStringLiteral("--video"), video, QStringLiteral("--audio"), audio});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // A missing sound stream is only a note: exit code 0 and no WAV.
    EXPECT_TRUE(r.err.contains(QStringLiteral("has no sound stream"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(audio));
}

TEST(SplitCommand, BadRequestsAndFailuresGiveOneLineAndAnExitCode)
{
    TempDir dir;
    const QString source = fixture("pcm.avi");
    const QString video = dir.path(QStringLiteral("v.avi")), audio = dir.path(QStringLiteral("a.wav"));
    const struct {
        QStringList args;
        int code;
        QString message;
    } cases[] = {
        {{}, 2, QStringLiteral("expected one IN")},
        {{source}, 2, QStringLiteral("--video is required")},
        {{source, QStringLiteral("--video")}, 2, QStringLiteral("--video needs a value")},
        {{source, QStringLiteral("--video"), video, QStringLiteral("--fast")}, 2, QStringLiteral("unknown option \"--fast\"")},
        {{source, QStringLiteral("--video"), source, QStringLiteral("--audio"), audio}, 1, QStringLiteral("The video output cannot be the source file.")},
        {{source, QStringLiteral("--video"), video, QStringLiteral("--audio"), video}, 1,
         QStringLiteral("The video and audio outputs must be two different files.")},
        {{fixture("notvideo.avi"), QStringLiteral("--video"), video}, 1, QStringLiteral("is not an AVI file.")},
        {{fixture("audioonly.avi"), QStringLiteral("--video"), video}, 1, QStringLiteral("has no video stream")},
        {{source, QStringLiteral("--video"), video, QStringLiteral("--audio"), QStringLiteral("/dev/full")}, 1,
         QStringLiteral("Cannot write /dev/full: No space left on device")},
    };
    for (const auto& c : cases) {
        // Each case starts without a video output, so what one case wrote cannot affect the next.
        QFile::remove(video);
        const SplitCli r = split(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        // Every message starts with the command's name and contains the expected text.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("framewell-cli split: ")) && r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST(SplitCommand, FramewellCliStartsTheSplitTool)
{
    TempDir dir;
    const QString source = fixture("pcm.avi");
    const QString video = dir.path(QStringLiteral("v.avi")), audio = dir.path(QStringLiteral("a.wav"));
    const ToolResult r = runTool(QStringLiteral(FW_CLI_PATH), {QStringLiteral("split"), source, QStringLiteral("--video"), video,
                                                              QStringLiteral("--audio"), audio});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    expectSameVideo(source, video);
    // The PCM source's first sound stream is expected as 16-bit little-endian PCM in the WAV.
    expectWavHoldsFirstAudio(source, audio, 1, QStringLiteral("pcm_s16le"));
    // Without --video the program exits with the usage code 2.
    const ToolResult bad = runTool(QStringLiteral(FW_CLI_PATH), {QStringLiteral("split"), source});
    EXPECT_EQ(bad.exitCode, 2);
}
