// The splitter's engine on real files made by the ffmpeg program, checked by independent
// readers: ffmpeg's own stream copy, ffprobe, sox and the tests' RIFF reader.
#include "tools/AviSplitEngine.h"

#include "support/ExternalTools.h"
#include "support/MediaFixtures.h"
#include "support/RiffChunks.h"
#include "support/SplitChecks.h"
#include "support/TestImages.h"
#include "support/VideoProbe.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace fw::tools;
using namespace fw::test;

TEST(AviSplitEngine, CopiesTheVideoAndTheFirstSoundStreamUnchanged)
{
    TempDir dir;
    // Each case names a fixture and what its first sound stream must look like once copied into
    // the sound file.
    const struct {
        const char* fixture;
        const char* audioCodec; ///< ffprobe's name for the WAVE file's codec
        int audioStream;        ///< the first sound stream's index among the file's streams
    } cases[] = {
        {"clip.avi", "mp3", 1},
        {"pcm.avi", "pcm_s16le", 1},
        {"ac3.avi", "ac3", 1},
        {"vbrmp3.avi", "mp3", 1},
        {"twoaudio.avi", "pcm_s16le", 1}, // the PCM stream, not the MP3 one after it
        {"long.avi", "pcm_u8", 1},
    };
    for (const auto& c : cases) {
        // The trace adds the fixture's name to any failure in this pass; the output paths are the
        // same each pass and are overwritten.
        SCOPED_TRACE(c.fixture);
        QString error;
        const QString source = mediaFixture(QString::fromLatin1(c.fixture), &error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        // The sound file is named .mp3 here but is checked as a WAVE file holding the first sound
        // stream, so the name does not choose the format.
        const SplitPaths paths{source, dir.path(QStringLiteral("video.avi")), dir.path(QStringLiteral("audio.mp3"))};
        const SplitRun run = runSplit(paths);
        ASSERT_EQ(run.build.outcome, SplitBuild::Built) << run.build.error.toStdString();
        EXPECT_TRUE(run.build.audio);
        ASSERT_TRUE(run.gotEvent);
        EXPECT_EQ(run.event.code, SplitEvent::kComplete) << run.event.reason.toStdString();
        EXPECT_TRUE(run.event.reason.isEmpty()) << run.event.reason.toStdString();
        // The position reaching the duration means progress ran to the end of the source.
        EXPECT_EQ(run.position, run.duration);

        expectSameVideo(source, paths.video);
        expectWavHoldsFirstAudio(source, paths.audio, c.audioStream, QString::fromLatin1(c.audioCodec));
    }
}

TEST(AviSplitEngine, ASourceWithoutSoundGivesTheVideoAloneAndOneWithoutVideoNothing)
{
    TempDir dir;
    QString error;
    const QString silent = mediaFixture(QStringLiteral("silent.avi"), &error);
    ASSERT_FALSE(silent.isEmpty()) << error.toStdString();
    SplitPaths paths{silent, dir.path(QStringLiteral("v.avi")), dir.path(QStringLiteral("a.wav"))};
    SplitRun run = runSplit(paths);
    ASSERT_EQ(run.build.outcome, SplitBuild::Built);
    // A source without sound builds with audio false and creates no sound file at all, not an
    // empty one.
    EXPECT_FALSE(run.build.audio);
    EXPECT_EQ(run.event.code, SplitEvent::kComplete);
    expectSameVideo(silent, paths.video);
    EXPECT_FALSE(QFileInfo::exists(paths.audio));

    const QString audioOnly = mediaFixture(QStringLiteral("audioonly.avi"), &error);
    ASSERT_FALSE(audioOnly.isEmpty()) << error.toStdString();
    paths = {audioOnly, dir.path(QStringLiteral("v2.avi")), dir.path(QStringLiteral("a2.wav"))};
    run = runSplit(paths);
    // A source without video stops at build time with NoVideo, and neither output is created.
    EXPECT_EQ(run.build.outcome, SplitBuild::NoVideo);
    EXPECT_FALSE(QFileInfo::exists(paths.video));
    EXPECT_FALSE(QFileInfo::exists(paths.audio));

    // Files that are not AVI, including an MP4 given an .avi name, fail at build time with a
    // message saying so; the contents decide, not the extension.
    for (const char* name : {"notvideo.avi", "mp4renamed.avi"}) {
        const QString bad = mediaFixture(QString::fromLatin1(name), &error);
        ASSERT_FALSE(bad.isEmpty()) << error.toStdString();
        paths = {bad, dir.path(QStringLiteral("v3.avi")), dir.path(QStringLiteral("a3.wav"))};
        run = runSplit(paths);
        EXPECT_EQ(run.build.outcome, SplitBuild::Failed) << name;
        EXPECT_TRUE(run.build.error.contains(QStringLiteral("is not an AVI file"))) << run.build.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(paths.video));
    }
}

TEST(AviSplitEngine, ATruncatedSourceGivesEverythingReadableAndSaysHowFarItGot)
{
    TempDir dir;
    QString error;
    const QString source = mediaFixture(QStringLiteral("truncated.avi"), &error);
    ASSERT_FALSE(source.isEmpty()) << error.toStdString();
    const SplitPaths paths{source, dir.path(QStringLiteral("v.avi")), dir.path(QStringLiteral("a.mp3"))};
    const SplitRun run = runSplit(paths);
    ASSERT_EQ(run.build.outcome, SplitBuild::Built) << run.build.error.toStdString();
    ASSERT_TRUE(run.gotEvent);
    // A source that ends early still completes rather than aborting, and the reason says how far
    // it got out of the full 4.0 s.
    EXPECT_EQ(run.event.code, SplitEvent::kComplete);
    EXPECT_TRUE(run.event.reason.contains(QStringLiteral("ends early"))) << run.event.reason.toStdString();
    EXPECT_TRUE(run.event.reason.contains(QStringLiteral("of 4.0 s"))) << run.event.reason.toStdString();
    EXPECT_LT(run.position, run.duration);
    EXPECT_GT(run.position, 0);
    expectSameVideo(source, paths.video, false);
    expectWavHoldsFirstAudio(source, paths.audio, 1, QStringLiteral("mp3"));
}

TEST(AviSplitEngine, AWriteErrorEndsTheSplitNamingTheFileAndBothFilesAreFinished)
{
    TempDir dir;
    QString error;
    const QString source = mediaFixture(QStringLiteral("pcm.avi"), &error);
    ASSERT_FALSE(source.isEmpty()) << error.toStdString();
    // A full disk for the sound: the video file is still finished and readable.
    SplitPaths paths{source, dir.path(QStringLiteral("v.avi")), QStringLiteral("/dev/full")};
    SplitRun run = runSplit(paths);
    ASSERT_EQ(run.build.outcome, SplitBuild::Built) << run.build.error.toStdString();
    ASSERT_TRUE(run.gotEvent);
    EXPECT_EQ(run.event.code, SplitEvent::kErrorAbort);
    EXPECT_EQ(run.event.reason, QStringLiteral("Cannot write /dev/full: No space left on device"));
    // The file that did not fail is still finished, so ffprobe can read the video.
    EXPECT_TRUE(probeReads(paths.video));

    // A full disk for the video: the sound file's header describes the bytes it holds.
    paths = {source, QStringLiteral("/dev/full"), dir.path(QStringLiteral("a.wav"))};
    run = runSplit(paths);
    ASSERT_EQ(run.build.outcome, SplitBuild::Built) << run.build.error.toStdString();
    ASSERT_TRUE(run.gotEvent);
    EXPECT_EQ(run.event.code, SplitEvent::kErrorAbort);
    EXPECT_TRUE(run.event.reason.startsWith(QStringLiteral("Cannot write /dev/full: "))) << run.event.reason.toStdString();
    // The header must describe the bytes written: the data size equals the file size minus the
    // data offset, and the RIFF size equals the file size minus its 8-byte tag and size field.
    const WavFile wav = parseWav(readAll(paths.audio));
    ASSERT_TRUE(wav.riff);
    EXPECT_EQ(qint64(wav.dataSize), QFileInfo(paths.audio).size() - wav.dataOffset);
    EXPECT_EQ(wav.riffSize, QFileInfo(paths.audio).size() - 8);
}

TEST(AviSplitEngine, StopFinishesBothFilesWhetherRunningPausedOrNeverStarted)
{
    TempDir dir;
    QString error;
    const QString source = mediaFixture(QStringLiteral("pcm.avi"), &error);
    ASSERT_FALSE(source.isEmpty()) << error.toStdString();
    // Mode 0 stops without ever running, mode 1 stops while running, and mode 2 pauses first and
    // stops while paused.
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        const SplitPaths paths{source, dir.path(QStringLiteral("v%1.avi").arg(mode)), dir.path(QStringLiteral("a%1.wav").arg(mode))};
        AviSplitEngine engine;
        int notified = 0;
        // The counter shows whether the split reached its end on its own before stop arrived,
        // which a short source may do in modes 1 and 2.
        engine.setNotify([&] { ++notified; });
        ASSERT_EQ(engine.build(paths).outcome, SplitBuild::Built);
        if (mode >= 1)
            engine.run();
        if (mode == 2)
            engine.pause(); // stop must wake it
        engine.stop();
        SplitEvent event;
        // A stop asked for queues nothing; a split that reached its end on its own did.
        EXPECT_EQ(engine.takeEvent(event), notified == 1);
        EXPECT_TRUE(probeReads(paths.video));
        const WavFile wav = parseWav(readAll(paths.audio));
        ASSERT_TRUE(wav.riff);
        EXPECT_EQ(qint64(wav.dataSize), QFileInfo(paths.audio).size() - wav.dataOffset);
        if (mode == 0) {
            // Never started: the WAVE data chunk is empty and the video has no frames.
            EXPECT_EQ(wav.dataSize, 0u);
            EXPECT_EQ(probeFrameCount(paths.video), -1); // no frames: ffprobe says N/A
        }
    }
}

TEST(AviSplitEngine, ASplitPastOneGigabyteGoesOnAsOpenDml)
{
    // 1200 frames of 640x480 raw BGR24 (1.1 GB) with PCM sound, made here and removed after.
    TempDir dir;
    // At 640 * 480 * 3 = 921,600 bytes a frame, 1200 frames make 1,105,920,000 bytes, above the
    // 1,073,741,824 of 1 GiB; -shortest ends the endless sine when the video ends.
    const QString source = dir.path(QStringLiteral("raw.avi"));
    const ToolResult made = runTool(QStringLiteral("ffmpeg"),
                                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("testsrc2=size=640x480:rate=25"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("sine=frequency=440:sample_rate=22050"), QStringLiteral("-frames:v"), QStringLiteral("1200"),
                                     QStringLiteral("-c:v"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgr24"),
                                     QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-shortest"), QStringLiteral("-f"),
                                     QStringLiteral("avi"), source},
                                    600000);
    ASSERT_TRUE(made.ok()) << made.err.toStdString();
    const SplitPaths paths{source, dir.path(QStringLiteral("v.avi")), dir.path(QStringLiteral("a.wav"))};
    const SplitRun run = runSplit(paths);
    ASSERT_EQ(run.build.outcome, SplitBuild::Built) << run.build.error.toStdString();
    ASSERT_TRUE(run.gotEvent);
    EXPECT_EQ(run.event.code, SplitEvent::kComplete) << run.event.reason.toStdString();
    EXPECT_GT(QFileInfo(paths.video).size(), qint64(1) << 30);

    // The first RIFF chunk ends at 1 GB (libavformat starts the next after the packet that
    // passes it); an "AVIX" chunk follows it.
    QFile video(paths.video);
    ASSERT_TRUE(video.open(QIODevice::ReadOnly));
    const QByteArray head = video.read(12);
    ASSERT_EQ(head.left(4), "RIFF");
    EXPECT_EQ(head.mid(8, 4), "AVI ");
    // The first RIFF chunk ends 8 bytes (its tag and size field) past the little-endian size
    // stored at byte 4.
    const qint64 next = 8 + qint64(readLe32(head, 4));
    // The bounds allow for the chunk closing after the packet that crosses 1 GiB: above 512 MiB,
    // and below 1 GiB plus two raw frames.
    EXPECT_GT(next, qint64(1) << 29);
    EXPECT_LT(next, (qint64(1) << 30) + 2 * 640 * 480 * 3);
    ASSERT_TRUE(video.seek(next));
    const QByteArray second = video.read(12);
    EXPECT_EQ(second.left(4), "RIFF");
    EXPECT_EQ(second.mid(8, 4), "AVIX");
    video.close();

    // Both outputs must still match the source after crossing into the AVIX part.
    expectSameVideo(source, paths.video);
    expectWavHoldsFirstAudio(source, paths.audio, 1, QStringLiteral("pcm_s16le"));
}

TEST(AviSplitEngine, SoundWithoutAUsableFormatBlockCountsAsNone)
{
    // pcm.avi with its sound stream's "strf" chunk renamed: the stream has no format block.
    TempDir dir;
    QString error;
    const QString pcm = mediaFixture(QStringLiteral("pcm.avi"), &error);
    ASSERT_FALSE(pcm.isEmpty()) << error.toStdString();
    QByteArray bytes = readAll(pcm);
    // The search starts 4 bytes past the first strf, which belongs to the video stream, so it
    // finds the sound stream's.
    const qsizetype second = bytes.indexOf("strf", bytes.indexOf("strf") + 4);
    ASSERT_GT(second, 0);
    // JUNK is RIFF's padding chunk id, so readers skip it and the sound stream is left with no
    // format block.
    bytes.replace(second, 4, "JUNK");
    const QString source = dir.path(QStringLiteral("noformat.avi"));
    ASSERT_TRUE(writeAll(source, bytes));

    const SplitPaths paths{source, dir.path(QStringLiteral("v.avi")), dir.path(QStringLiteral("a.wav"))};
    const SplitRun run = runSplit(paths);
    ASSERT_EQ(run.build.outcome, SplitBuild::Built) << run.build.error.toStdString();
    EXPECT_FALSE(run.build.audio);
    EXPECT_EQ(run.event.code, SplitEvent::kComplete);
    EXPECT_FALSE(QFileInfo::exists(paths.audio));
    // The video is still copied whole, all 100 packets.
    EXPECT_EQ(probeStream(paths.video, QStringLiteral("v"), true).packets, 100);
}
