/*
 * Shared checks for split tests. runSplit drives the real AviSplitEngine through one build and, if
 * it built, to its end; it then stops the engine and reads position and duration. The other
 * helpers run the ffmpeg, ffprobe and soxi programs through runTool and compare what those tools
 * report for the output with what they report for the source. They report through GoogleTest
 * EXPECT and ASSERT macros, so a mismatch fails the current test and the helper itself returns
 * nothing; probeReads alone returns its answer.
 */
#include "support/SplitChecks.h"

#include "support/ExternalTools.h"
#include "support/RiffChunks.h"
#include "support/TestImages.h"
#include "tools/AviSplitEngine.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>


namespace fw::test {

using namespace fw::tools;

SplitRun runSplit(const SplitPaths& paths)
{
    SplitRun run;
    AviSplitEngine engine;
    // Only a Built outcome runs the split; any other outcome leaves `event` default-constructed
    // and gotEvent false.
    run.build = engine.build(paths);
    if (run.build.outcome == SplitBuild::Built) {
        run.event = runSplitToEnd(engine);
        // A zero event code is taken to mean no event was queued.
        run.gotEvent = run.event.code != 0;
    }
    // stop() runs in every case, also after a failed build, so position and duration are always
    // read from a stopped engine.
    engine.stop();
    run.position = engine.position();
    run.duration = engine.duration();
    return run;
}

namespace {

QString probe(const QString& path, const QStringList& args)
{
    // The caller's arguments sit between the quiet "-v error" pair and the path, which goes last.
    // A failed run is only a non-fatal expectation: its output is still returned, so comparisons
    // go on with whatever text ffprobe printed.
    const ToolResult r = runTool(QStringLiteral("ffprobe"), QStringList{QStringLiteral("-v"), QStringLiteral("error")} + args + QStringList{path});
    EXPECT_TRUE(r.ok()) << path.toStdString() << ": " << r.err.toStdString();
    return r.out;
}

QString videoFrameMd5(const QString& path)
{
    // With "-c copy" and the framemd5 muxer, each packet of the first video stream is hashed as
    // stored, without decoding. Equal output for two files therefore means byte-identical packets
    // with the same timing.
    const ToolResult r = runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                                           QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-c"), QStringLiteral("copy"),
                                                           QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")},
                                 600000);
    EXPECT_TRUE(r.ok()) << path.toStdString() << ": " << r.err.toStdString();
    return r.out;
}

} // namespace

void expectSameVideo(const QString& source, const QString& copy, bool wholeSource)
{
    const QString want = videoFrameMd5(source);
    const QString got = videoFrameMd5(copy);
    EXPECT_EQ(got, want);
    // framemd5 header lines start with '#', and every other line is one packet. For example, 4
    // header lines and 12 packet lines give 12.
    const int packets = int(want.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^[^#]"))).size());
    // This keeps two empty or unreadable files from passing merely by matching each other.
    EXPECT_GT(packets, 0);

    const QStringList flags{QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                            QStringLiteral("packet=flags"), QStringLiteral("-of"), QStringLiteral("csv=p=0")};
    // "csv=p=0" prints one line of flags per packet, so keyframe flags are compared packet by
    // packet.
    EXPECT_EQ(probe(copy, flags), probe(source, flags));

    const QStringList stream{QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                             QStringLiteral("stream=codec_name,codec_tag_string,width,height,r_frame_rate,time_base"),
                             QStringLiteral("-of"), QStringLiteral("default=nw=1")};
    EXPECT_EQ(probe(copy, stream), probe(source, stream));
    // The copy's header counts what the source's does (empty frames included), or for a cut
    // source at least the packets copied; it holds one stream.
    const QStringList count{QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                            QStringLiteral("stream=nb_frames"), QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1")};
    if (wholeSource)
        EXPECT_EQ(probe(copy, count), probe(source, count));
    else
        EXPECT_GE(probe(copy, count).trimmed().toInt(), packets);
    // "nk=1" prints only the value, so "1" means the copy holds no stream besides the video.
    EXPECT_EQ(probe(copy, {QStringLiteral("-show_entries"), QStringLiteral("format=nb_streams"), QStringLiteral("-of"),
                           QStringLiteral("default=nw=1:nk=1")})
                  .trimmed(),
              QStringLiteral("1"));
}

void expectWavHoldsFirstAudio(const QString& source, const QString& wavPath, int streamIndex, const QString& codec)
{
    // readAll gives an empty array for an unreadable file, which fails the riff check below and
    // ends this helper early.
    const QByteArray bytes = readAll(wavPath);
    const WavFile wav = parseWav(bytes);
    ASSERT_TRUE(wav.riff) << wavPath.toStdString();
    // The chunk list must match exactly and in order: "fmt " first, then "data", and nothing else.
    EXPECT_EQ(wav.chunkIds, (QStringList{QStringLiteral("fmt "), QStringLiteral("data")}));
    // The RIFF size field excludes the 8 bytes of the "RIFF" id and the size itself; for example,
    // a 1044-byte file must state 1036.
    EXPECT_EQ(qint64(wav.riffSize), bytes.size() - 8);
    // The data chunk must run to the end of the file, leaving no padding byte or trailing chunk.
    EXPECT_EQ(qint64(wav.dataSize), bytes.size() - wav.dataOffset);

    // `streamIndex` picks the format block compared here, while the ffmpeg copy below always takes
    // the first audio stream. The "auds" check confirms the index names a sound stream.
    const AviStreamFormat format = aviStreamFormat(readAll(source), streamIndex);
    EXPECT_EQ(format.type, "auds");
    EXPECT_EQ(wav.fmt, format.format);

    // "-f data" writes the copied packets' payloads to standard output with no container around
    // them, so they can be compared byte for byte with the data chunk.
    const ToolResult copy = runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), source,
                                                              QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-c"), QStringLiteral("copy"),
                                                              QStringLiteral("-f"), QStringLiteral("data"), QStringLiteral("-")});
    ASSERT_TRUE(copy.ok()) << copy.err.toStdString();
    // This keeps an empty audio stream from passing by matching an empty data chunk.
    EXPECT_FALSE(copy.bytes.isEmpty());
    EXPECT_TRUE(wav.data == copy.bytes) << "data chunk of " << wav.data.size() << " bytes, ffmpeg's copy " << copy.bytes.size();

    EXPECT_EQ(probe(wavPath, {QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"), QStringLiteral("-of"),
                              QStringLiteral("default=nw=1:nk=1")})
                  .trimmed(),
              codec);
    if (codec.startsWith(QLatin1String("pcm"))) {
        // In a WAVEFORMATEX block, bytes 12 and 13 hold nBlockAlign, little-endian; 16-bit stereo
        // PCM gives 4.
        const int blockAlign = int(std::uint8_t(wav.fmt[12])) | int(std::uint8_t(wav.fmt[13])) << 8;
        // A non-zero block align is required before it is used as a divisor.
        ASSERT_GT(blockAlign, 0);
        const ToolResult soxi = runTool(QStringLiteral("soxi"), {QStringLiteral("-s"), wavPath});
        ASSERT_TRUE(soxi.ok()) << soxi.err.toStdString();
        // The sample count soxi reports must equal the stream bytes divided by the block align;
        // for example, 40000 bytes with an align of 4 give 10000.
        EXPECT_EQ(soxi.out.trimmed().toLongLong(), copy.bytes.size() / blockAlign);
    }
}

bool probeReads(const QString& path)
{
    const ToolResult r = runTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                            QStringLiteral("stream=codec_name"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    // The file passes only if ffprobe exits successfully, prints nothing at error level, and
    // prints at least one codec line.
    return r.ok() && r.err.trimmed().isEmpty() && !r.out.trimmed().isEmpty();
}

} // namespace fw::test
