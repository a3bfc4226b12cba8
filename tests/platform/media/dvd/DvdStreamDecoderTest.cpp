// The DVD stream decoder fed straight from a title set's VOB, without the navigator: pictures,
// sound and the timeline across segments.
#include "platform/media/dvd/DvdStreamDecoder.h"

#include <cstring>
#include "support/DvdFixtures.h"
#include "support/TestImages.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <vector>

using namespace fw::media;
using namespace fw::test;

namespace {

/// Hands out the blocks of a file; a segment ends after `segmentEnds` blocks (each a count from
/// the start of the file), and the reading ends at the end of the file.
struct BlockFile {
    QByteArray bytes;
    std::vector<int> segmentEnds;
    int next = 0;
    int ends = 0;

    DvdBlock read(std::uint8_t* block)
    {
        DvdBlock b;
        if (ends < int(segmentEnds.size()) && next == segmentEnds[size_t(ends)]) {
            ++ends;
            return b; // the end of a segment, as at a still or a wait
        }
        if ((next + 1) * kDvdBlockSize > bytes.size())
            return b;
        std::memcpy(block, bytes.constData() + qsizetype(next) * kDvdBlockSize, kDvdBlockSize);
        ++next;
        b.bytes = kDvdBlockSize;
        // A navigation pack: pack header, system header, then the PCI packet, whose general
        // information holds the video unit's start and end times (big-endian, 90 kHz).
        if (block[38] == 0 && block[39] == 0 && block[40] == 1 && block[41] == 0xbf && block[44] == 0) {
            auto be32 = [&](int at) {
                return std::uint32_t(block[at]) << 24 | std::uint32_t(block[at + 1]) << 16 | std::uint32_t(block[at + 2]) << 8 | block[at + 3];
            };
            b.navPack = true;
            b.unitStart = be32(57);
            b.unitEnd = be32(61);
        }
        return b;
    }
};

struct Decoded {
    std::vector<MediaTime> pictures;
    std::vector<int> codes;
    std::vector<AudioChunk> sound;
    qint64 soundFrames = 0;
};

Decoded decodeAll(BlockFile& file)
{
    Decoded out;
    DvdStreamDecoder decoder([&](std::uint8_t* block) { return file.read(block); });
    decoder.setAudio(0, [&](const AudioChunk& c) {
        AudioChunk copy = c;
        copy.samples = nullptr; // only the timing is kept
        out.sound.push_back(copy);
        out.soundFrames += c.frames;
    });
    QString error;
    SwsContext* scaler = nullptr;
    for (int segment = 0; segment <= int(file.segmentEnds.size()); ++segment) {
        EXPECT_TRUE(decoder.beginSegment(error)) << error.toStdString();
        auto keep = [&] {
            out.pictures.push_back(decoder.frameTime());
            const AVFrame* f = decoder.frame();
            out.codes.push_back(readDvdBarCode(convertDvdFrame(f, dvdDisplaySize(f, 0), scaler)));
        };
        while (decoder.next() == DvdStreamDecoder::Result::Frame)
            keep();
        while (decoder.drain())
            keep();
    }
    sws_freeContext(scaler);
    return out;
}

} // namespace

TEST(DvdStreamDecoder, DecodesEveryPictureAndTheSoundOfAVob)
{
    QString error;
    const QString disc = dvdFixtureFolder(&error);
    ASSERT_FALSE(disc.isEmpty()) << error.toStdString();
    BlockFile file{readAll(disc + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")), {}};
    ASSERT_GT(file.bytes.size(), 100 * kDvdBlockSize);
    const Decoded d = decodeAll(file);

    // Titles 1 and 2, 60 pictures each, every one in order at 29.97 a second.
    ASSERT_EQ(d.pictures.size(), size_t(2 * kDvdTitleFrames));
    for (size_t i = 0; i < d.codes.size(); ++i)
        EXPECT_EQ(d.codes[i], int(i) % kDvdTitleFrames) << i;
    EXPECT_LT(d.pictures.front(), kUnitsPerSecond / 30); // the timeline starts at the first packet, sound or picture
    // Where title 2 begins its timestamps start again; its first video unit follows the end of
    // title 1's last one, which may leave a few milliseconds more than a picture's duration.
    for (size_t i = 1; i < d.pictures.size(); ++i) {
        const double step = double(d.pictures[i] - d.pictures[i - 1]);
        if (i + 1 >= size_t(kDvdTitleFrames) && i <= size_t(kDvdTitleFrames)) // the pictures next to the join
            EXPECT_TRUE(step >= 300000 && step < 333667 + kUnitsPerSecond / 50) << step;
        else
            EXPECT_NEAR(step, 333667.0, 2.0) << i;
    }

    // The AC-3 sound of both titles, 48 kHz stereo, about 4 s of it, in order: the second title's
    // timestamps start again, and its navigation packs lay it after the first.
    ASSERT_FALSE(d.sound.empty());
    EXPECT_NEAR(double(d.soundFrames) / DvdStreamDecoder::kAudioRate, 4.0, 0.2);
    for (size_t i = 1; i < d.sound.size(); ++i)
        EXPECT_GT(d.sound[i].start, d.sound[i - 1].start);
}

TEST(DvdStreamDecoder, SegmentsFollowEachOtherOnOneTimeline)
{
    QString error;
    const QString disc = dvdFixtureFolder(&error);
    ASSERT_FALSE(disc.isEmpty()) << error.toStdString();
    const QByteArray vob = readAll(disc + QStringLiteral("/VIDEO_TS/VTS_02_1.VOB"));
    // The title played twice in a row, as a disc does when it jumps back: the second copy's
    // timestamps start again, and its pictures must still come after the first's.
    BlockFile file{vob + vob, {int(vob.size() / kDvdBlockSize)}};
    const Decoded d = decodeAll(file);
    ASSERT_EQ(d.pictures.size(), size_t(2 * kDvdTitleFrames));
    for (size_t i = 1; i < d.pictures.size(); ++i) {
        EXPECT_GT(d.pictures[i], d.pictures[i - 1]) << i;
        EXPECT_LT(d.pictures[i] - d.pictures[i - 1], kUnitsPerSecond / 10) << i;
    }
    EXPECT_EQ(d.codes[kDvdTitleFrames], 0);
    EXPECT_EQ(d.codes.back(), kDvdTitleFrames - 1);
}
