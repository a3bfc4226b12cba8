#include "tools/WavWriter.h"

#include "support/ExternalTools.h"
#include "support/RiffChunks.h"
#include "support/TestImages.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

using namespace fw::tools;
using namespace fw::test;

namespace {

/// A sink in memory that can be told to refuse chosen writes.
class MemorySink : public ByteSink {
public:
    QByteArray bytes;
    std::set<int> failingWrites; ///< 0-based numbers of the writes to refuse
    int writes = 0;
    int seeks = 0;

    bool seek(qint64 offset) override
    {
        ++seeks;
        at_ = offset;
        return true;
    }
    bool write(const char* data, qint64 size) override
    {
        if (failingWrites.count(writes++)) {
            error_ = QStringLiteral("No space left on device");
            return false;
        }
        if (at_ + size > bytes.size())
            bytes.resize(at_ + size, '\0');
        std::copy(data, data + size, bytes.begin() + at_);
        at_ += size;
        return true;
    }
    qint64 pos() const override { return at_; }
    QString errorString() const override { return error_; }

private:
    qint64 at_ = 0;
    QString error_;
};

/// A sink that keeps nothing: it only moves its position, for the 4 GB edge.
class CountingSink : public ByteSink {
public:
    qint64 end = 0;
    bool seek(qint64 offset) override
    {
        at_ = offset;
        return true;
    }
    bool write(const char*, qint64 size) override
    {
        at_ += size;
        end = std::max(end, at_);
        return true;
    }
    qint64 pos() const override { return at_; }
    QString errorString() const override { return {}; }

private:
    qint64 at_ = 0;
};

/// A WAVEFORMATEX-style block of `size` bytes with recognisable contents.
QByteArray formatBlock(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(0x40 + i);
    return b;
}

/// PCM format block: 16 bytes (PCMWAVEFORMAT) or 18 (WAVEFORMATEX with cbSize 0).
QByteArray pcmFormat(int channels, int rate, int size)
{
    QByteArray b;
    auto put16 = [&](int v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    put16(1);
    put16(channels);
    put32(std::uint32_t(rate));
    put32(std::uint32_t(rate * channels * 2));
    put16(channels * 2);
    put16(16);
    if (size == 18)
        put16(0);
    return b;
}

} // namespace

TEST(WavWriter, WritesTheHeaderByteForByteForEachFormatBlockSize)
{
    const struct {
        int formatSize;
        std::uint32_t headerSize;
    } cases[] = {
        {16, 44}, // PCMWAVEFORMAT
        {18, 46}, // WAVEFORMATEX
        {30, 58}, // MPEGLAYER3WAVEFORMAT: data at offset 58
        {14, 42}, // WAVEFORMAT
        {21, 50}, // odd: one pad byte, the chunk size stays 21
        {49, 78},
    };
    const QByteArray samples[] = {QByteArray("first"), QByteArray(1000, 'x'), QByteArray("odd")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formatSize);
        MemorySink sink;
        WavWriter filter(&sink);
        const QByteArray format = formatBlock(c.formatSize);
        ASSERT_TRUE(filter.SetInputType({true, format}));
        ASSERT_EQ(filter.StartStreaming(), WavResult::Ok);
        EXPECT_EQ(filter.headerSize(), c.headerSize);
        QByteArray all;
        for (const QByteArray& s : samples) {
            ASSERT_EQ(filter.Receive(s.constData(), std::uint32_t(s.size())), WavResult::Ok);
            all += s;
        }
        ASSERT_EQ(filter.StopStreaming(), WavResult::Ok);

        const QByteArray& b = sink.bytes;
        const std::uint32_t d = std::uint32_t(all.size());
        ASSERT_EQ(b.size(), qsizetype(c.headerSize + d));
        EXPECT_EQ(b.left(4), "RIFF");
        EXPECT_EQ(readLe32(b, 4), std::uint32_t(b.size()) - 8); // D + F + 20 (+1 pad)
        EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(readLe32(b, 16), std::uint32_t(c.formatSize));
        EXPECT_EQ(b.mid(20, c.formatSize), format);
        if (c.formatSize % 2) {
            EXPECT_EQ(b[20 + c.formatSize], '\0');
        }
        EXPECT_EQ(b.mid(c.headerSize - 8, 4), "data");
        EXPECT_EQ(readLe32(b, c.headerSize - 4), d);
        EXPECT_EQ(b.mid(c.headerSize), all);
        // The independent reader agrees: two chunks, nothing else.
        const WavFile w = parseWav(b);
        EXPECT_EQ(w.chunkIds, (QStringList{QStringLiteral("fmt "), QStringLiteral("data")}));
        EXPECT_EQ(w.fmt, format);
        EXPECT_EQ(w.data, all);
        EXPECT_EQ(WavWriter::header(format, d), b.left(c.headerSize));
    }
}

TEST(WavWriter, CountsAndStampsSamplesInArrivalOrder)
{
    MemorySink sink;
    WavWriter filter(&sink);
    const QByteArray format = pcmFormat(2, 44100, 16);
    ASSERT_TRUE(filter.SetInputType({true, format}));
    ASSERT_EQ(filter.StartStreaming(), WavResult::Ok);
    // The provisional header is there before any sample.
    EXPECT_EQ(sink.bytes.size(), 44);
    EXPECT_EQ(readLe32(sink.bytes, 40), WavWriter::kProvisionalDataLength);

    std::int64_t start = 0, stop = 0;
    const QByteArray sample(4608, 's');
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(filter.Receive(sample.constData(), 4608), WavResult::Ok);
    }
    EXPECT_EQ(filter.dataByteCount(), 4'608'000u);
    // The next stamp follows without a gap.
    ASSERT_EQ(filter.Transform(10, start, stop), WavResult::Ok);
    EXPECT_EQ(start, 44 + 4'608'000);
    EXPECT_EQ(stop, start + 10);
    ASSERT_EQ(filter.StopStreaming(), WavResult::Ok);
    EXPECT_EQ(readLe32(sink.bytes, 40), 4'608'010u);
    EXPECT_EQ(readLe32(sink.bytes, 4), 4'608'010u + 16 + 20);
    // Samples went on one after another: only the final header moved the position.
    EXPECT_EQ(sink.seeks, 1);
}

TEST(WavWriter, StoppingWithoutSamplesGivesAnEmptyDataChunk)
{
    for (int f : {16, 18, 30}) {
        MemorySink sink;
        WavWriter filter(&sink);
        ASSERT_TRUE(filter.SetInputType({true, formatBlock(f)}));
        ASSERT_EQ(filter.StartStreaming(), WavResult::Ok);
        ASSERT_EQ(filter.StopStreaming(), WavResult::Ok);
        EXPECT_EQ(sink.bytes.size(), f + 28);
        EXPECT_EQ(readLe32(sink.bytes, 4), std::uint32_t(f + 20));
        EXPECT_EQ(readLe32(sink.bytes, f + 24), 0u);
    }
}

TEST(WavWriter, AFailedWriteIsNotCountedAndTheNextSampleTakesItsPlace)
{
    MemorySink sink;
    sink.failingWrites = {2}; // write 0 is the provisional header; 1 the first sample
    WavWriter filter(&sink);
    ASSERT_TRUE(filter.SetInputType({true, formatBlock(18)}));
    ASSERT_EQ(filter.StartStreaming(), WavResult::Ok);
    ASSERT_EQ(filter.Receive("AAAA", 4), WavResult::Ok);
    EXPECT_EQ(filter.Receive("BBBB", 4), WavResult::WriteFailed);
    EXPECT_EQ(filter.errorString(), QStringLiteral("No space left on device"));
    EXPECT_EQ(filter.dataByteCount(), 4u);
    ASSERT_EQ(filter.Receive("CCCC", 4), WavResult::Ok);
    ASSERT_EQ(filter.StopStreaming(), WavResult::Ok);
    EXPECT_EQ(sink.bytes.mid(46), "AAAACCCC");
    EXPECT_EQ(readLe32(sink.bytes, 42), 8u);

    // A header that cannot be written is reported.
    MemorySink full;
    full.failingWrites = {0};
    WavWriter first(&full);
    ASSERT_TRUE(first.SetInputType({true, formatBlock(16)}));
    EXPECT_EQ(first.StartStreaming(), WavResult::WriteFailed);
}

TEST(WavWriter, RefusesSamplesPastTheFourGigabyteEdge)
{
    CountingSink sink;
    WavWriter filter(&sink);
    ASSERT_TRUE(filter.SetInputType({true, formatBlock(30)}));
    ASSERT_EQ(filter.StartStreaming(), WavResult::Ok);
    const std::uint32_t header = filter.headerSize();
    const std::uint32_t room = 0xFFFFFFFFu - header; // data bytes that still fit
    const QByteArray chunk(1 << 20, '\0');
    std::uint32_t fed = 0;
    while (room - fed >= std::uint32_t(chunk.size())) {
        ASSERT_EQ(filter.Receive(chunk.constData(), std::uint32_t(chunk.size())), WavResult::Ok);
        fed += std::uint32_t(chunk.size());
    }
    // Exactly up to the edge still fits; one byte more does not, and is not counted.
    const std::uint32_t last = room - fed;
    EXPECT_EQ(filter.Receive(chunk.constData(), last + 1), WavResult::Overflow);
    EXPECT_EQ(filter.dataByteCount(), fed);
    ASSERT_EQ(filter.Receive(chunk.constData(), last), WavResult::Ok);
    EXPECT_EQ(filter.dataByteCount(), room);
    EXPECT_EQ(sink.end, qint64(0xFFFFFFFFu));
    EXPECT_EQ(filter.Receive(chunk.constData(), 1), WavResult::Overflow);
    std::int64_t start = 0, stop = 0;
    EXPECT_EQ(filter.Transform(1, start, stop), WavResult::Overflow);
    EXPECT_EQ(filter.dataByteCount(), room);
    ASSERT_EQ(filter.StopStreaming(), WavResult::Ok);
}

TEST(WavWriter, RefusesInputsThatAreNotWaveFormats)
{
    MemorySink sink;
    WavWriter filter(&sink);
    EXPECT_FALSE(WavWriter::CheckInputType({false, formatBlock(18)}));
    EXPECT_TRUE(WavWriter::CheckInputType({true, formatBlock(18)}));
    EXPECT_FALSE(filter.SetInputType({false, formatBlock(18)}));
    EXPECT_FALSE(filter.isConnected());
    EXPECT_EQ(filter.StartStreaming(), WavResult::NotStreaming);
    EXPECT_EQ(filter.Receive("x", 1), WavResult::NotStreaming);
    EXPECT_EQ(filter.StopStreaming(), WavResult::NotStreaming);
    EXPECT_TRUE(sink.bytes.isEmpty());
}

TEST(WavWriter, OtherProgramsReadTheFilesWhetherFinishedOrCutShort)
{
    TempDir dir;
    // One second of 16-bit stereo at 8000 Hz: 32,000 bytes, 8000 sample frames.
    QByteArray pcm(32000, '\0');
    for (int i = 0; i < pcm.size(); ++i)
        pcm[i] = char((i * 37) & 0xff);
    const struct {
        const char* name;
        QByteArray format;
        bool finished;
    } cases[] = {
        {"pcm16.wav", pcmFormat(2, 8000, 16), true},
        {"pcm18.wav", pcmFormat(2, 8000, 18), true},
        // An odd block (cbSize 1 and one extra byte): the pad byte lets readers find "data".
        {"odd19.wav", pcmFormat(2, 8000, 18).left(16) + QByteArray("\x01\x00\x7f", 3), true},
        // Cut short before the final header: the provisional one still reads to the end.
        {"crashed.wav", pcmFormat(2, 8000, 16), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path(QString::fromLatin1(c.name));
        FileByteSink sink(path);
        ASSERT_TRUE(sink.open());
        WavWriter filter(&sink);
        ASSERT_TRUE(filter.SetInputType({true, c.format}));
        ASSERT_EQ(filter.StartStreaming(), WavResult::Ok);
        for (int at = 0; at < pcm.size(); at += 4000)
            ASSERT_EQ(filter.Receive(pcm.constData() + at, 4000), WavResult::Ok);
        if (c.finished) {
            ASSERT_EQ(filter.StopStreaming(), WavResult::Ok);
        }
        ASSERT_TRUE(sink.close());

        const ToolResult probe = runTool(QStringLiteral("ffprobe"),
                                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                          QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                                          QStringLiteral("default=nw=1"), path});
        ASSERT_TRUE(probe.ok()) << probe.err.toStdString();
        EXPECT_TRUE(probe.out.contains(QStringLiteral("codec_name=pcm_s16le"))) << probe.out.toStdString();
        EXPECT_TRUE(probe.out.contains(QStringLiteral("sample_rate=8000")));
        EXPECT_TRUE(probe.out.contains(QStringLiteral("channels=2")));
        // The decoded samples are the bytes given.
        const ToolResult decoded = runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                                                     QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
        ASSERT_TRUE(decoded.ok()) << decoded.err.toStdString();
        EXPECT_TRUE(decoded.bytes == pcm);
        // sox reads every sample (16,000 over two channels); soxi counts 8000 sample frames
        // from a final header. (sox's reader ignores the RIFF pad after an odd chunk, so it
        // cannot read the odd case, which libavformat reads only with the pad.)
        if (c.format.size() % 2)
            continue;
        const ToolResult stat = runTool(QStringLiteral("sox"), {path, QStringLiteral("-n"), QStringLiteral("stat")});
        ASSERT_TRUE(stat.ok()) << stat.err.toStdString();
        EXPECT_TRUE(stat.err.contains(QRegularExpression(QStringLiteral("Samples read:\\s+16000\\n")))) << stat.err.toStdString();
        if (c.finished) {
            const ToolResult samples = runTool(QStringLiteral("soxi"), {QStringLiteral("-s"), path});
            ASSERT_TRUE(samples.ok()) << samples.err.toStdString();
            EXPECT_EQ(samples.out.trimmed(), QStringLiteral("8000"));
        }
    }
}
