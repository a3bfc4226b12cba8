// Stepping back through the decoded-frame cache and seeking with non-reference pictures
// skipped: every picture must be the one ffmpeg decodes at that frame, and the same picture the
// decoder gives without either.

#include "platform/media/player/DecodedFrameCache.h"
#include "platform/media/player/FfmpegPlayer.h"
#include "platform/media/player/VideoDecoder.h"
#include "support/ExternalTools.h"
#include "support/MediaFixtures.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fw::media;
using namespace fw::test;

namespace {

constexpr double kSameFramePsnr = 40.0;

QString fixtureOrFail(const char* name)
{
    QString error;
    const QString path = mediaFixture(QString::fromLatin1(name), &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

/// A third of the way into frame k, as a media time.
MediaTime inside(const ReferenceFrames& ref, int k)
{
    const int last = int(ref.times.size()) - 1;
    const double next = k < last ? ref.times[size_t(k + 1)] : ref.times[size_t(k)] + 0.04;
    const double t = ref.times[size_t(k)] + (next - ref.times[size_t(k)]) * 0.3;
    return MediaTime(std::llround(t * kUnitsPerSecond));
}

/// ffprobe's picture type of every frame ("I", "P", "B"), in display order.
std::vector<QString> pictureTypes(const QString& path)
{
    const ToolResult probe = runTool(QStringLiteral("ffprobe"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                      QStringLiteral("-show_entries"), QStringLiteral("frame=pict_type"), QStringLiteral("-of"),
                                      QStringLiteral("default=nw=1:nk=1"), path});
    std::vector<QString> types;
    for (const QString& line : probe.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        types.push_back(line.trimmed());
    return types;
}

struct Walk {
    std::int64_t decoded = 0;
    std::int64_t hits = 0;
    std::int64_t bytesPerPicture = 0;
};

/// Goes to the last frame, then steps back one frame at a time to the first, checking each
/// picture and that the cache never passes its bound.
Walk walkBack(const QString& path, const ReferenceFrames& ref, std::int64_t cacheLimit)
{
    FfmpegPlayer player;
    player.setInputFile(path);
    player.setFrameGrabbing(true);
    player.setFrameCacheLimit(cacheLimit);
    EXPECT_TRUE(player.connectPlayer()) << player.lastError().toStdString();
    const int last = int(ref.times.size()) - 1;
    Walk walk;
    for (int k = last; k >= 0; --k) {
        EXPECT_TRUE(player.seekAndWait(inside(ref, k)));
        EXPECT_GT(psnr(player.currentFrame(), ref.image(k)), kSameFramePsnr) << "frame " << k << ", cache " << cacheLimit;
        const DecoderStats s = player.decoderStats();
        EXPECT_LE(s.cachedBytes, cacheLimit) << "frame " << k;
        if (s.cachedFrames > 0)
            walk.bytesPerPicture = s.cachedBytes / s.cachedFrames;
    }
    const DecoderStats s = player.decoderStats();
    walk.decoded = s.decodedFrames;
    walk.hits = s.cacheHits;
    return walk;
}

} // namespace

// Holding the step-back button from the last frame to the first crosses every GOP boundary
// (open GOPs in the MKV and MPEG-2 files); with a bound of 8 pictures it also passes the
// cache's bound again and again. Each step shows ffmpeg's frame, and the cache saves decoding.
TEST(FrameStepping, StepBackShowsFfmpegsFrameWithTheCacheOnAndOff)
{
    for (const char* name : {"bframes.mp4", "bframes.mkv", "clip.mpg", "clip.avi"}) {
        SCOPED_TRACE(name);
        const QString path = fixtureOrFail(name);
        const ReferenceFrames ref = referenceFrames(path);
        ASSERT_TRUE(ref.ok()) << ref.error.toStdString();
        const std::int64_t frames = std::int64_t(ref.times.size());

        const Walk whole = walkBack(path, ref, DecodedFrameCache::kDefaultLimitBytes);
        ASSERT_GT(whole.bytesPerPicture, 0);
        const Walk bounded = walkBack(path, ref, 8 * whole.bytesPerPicture);
        const Walk off = walkBack(path, ref, 0);

        // With room for the clip, each segment is decoded about once.
        EXPECT_LE(whole.decoded, 3 * frames);
        EXPECT_GT(whole.hits, frames / 2);
        // A bound smaller than a GOP still saves decoding; without the cache each step
        // decodes from its keyframe.
        EXPECT_LT(bounded.decoded, off.decoded * 2 / 3);
        EXPECT_GT(bounded.hits, 0);
        EXPECT_EQ(off.hits, 0);
        EXPECT_GT(off.decoded, 4 * frames);
    }
}

// Non-reference pictures skipped on the way to a target never change the picture reached:
// every frame, B-frames included (the target itself may be a non-reference picture), is the
// same bit for bit as without skipping, and ffmpeg's frame.
TEST(FrameStepping, SkippingNonReferencePicturesNeverChangesThePicture)
{
    for (const char* name : {"bframes.mp4", "bframes.mkv", "clip.mpg", "clip.avi"}) {
        SCOPED_TRACE(name);
        const QString path = fixtureOrFail(name);
        const ReferenceFrames ref = referenceFrames(path);
        ASSERT_TRUE(ref.ok()) << ref.error.toStdString();
        const std::vector<QString> types = pictureTypes(path);
        ASSERT_EQ(types.size(), ref.times.size());

        VideoDecoder skipping, plain;
        QString error;
        ASSERT_TRUE(skipping.open(path, error)) << error.toStdString();
        ASSERT_TRUE(plain.open(path, error)) << error.toStdString();
        plain.setSkipNonReference(false);
        for (VideoDecoder* d : {&skipping, &plain})
            d->setFrameCacheLimit(0); // every seek decodes, with the least decoded in full

        int bFrames = 0;
        const int last = int(ref.times.size()) - 1;
        for (int k = 0; k <= last; ++k) {
            for (VideoDecoder* d : {&skipping, &plain}) {
                // From the far end, so each target is reached from its keyframe.
                ASSERT_TRUE(d->seek(k < last / 2 ? inside(ref, last) : 0));
                ASSERT_TRUE(d->seek(inside(ref, k)));
            }
            const QImage got = skipping.currentImage();
            EXPECT_EQ(got, plain.currentImage()) << "frame " << k << " (" << types[size_t(k)].toStdString() << ")";
            EXPECT_GT(psnr(got, ref.image(k)), kSameFramePsnr) << "frame " << k;
            EXPECT_EQ(skipping.currentTime(), plain.currentTime()) << "frame " << k;
            bFrames += types[size_t(k)] == QLatin1String("B");
        }
        EXPECT_GT(bFrames, 10);
        const DecoderStats s = skipping.stats();
        const DecoderStats p = plain.stats();
        EXPECT_EQ(p.skippedPackets, 0);
        if (QString::fromLatin1(name).endsWith(QLatin1String(".avi"))) {
            // AVI packets carry no presentation times: nothing is skipped there.
            EXPECT_EQ(s.skippedPackets, 0);
        } else {
            EXPECT_GT(s.skippedPackets, 0);
            EXPECT_LT(s.decodedFrames, p.decodedFrames);
            // Where a picture's time may have moved, the seek is decoded again; rarely.
            EXPECT_LE(s.redone * 10, 2 * last) << "of " << 2 * last << " seeks";
        }
    }
}

// After a step back onto a cached picture, playing on gives the frames after it, in order,
// and a step forward from there is as exact.
TEST(FrameStepping, PlayingOnFromACachedPictureGivesTheFramesAfterIt)
{
    const QString path = fixtureOrFail("bframes.mp4");
    const ReferenceFrames ref = referenceFrames(path);
    ASSERT_TRUE(ref.ok()) << ref.error.toStdString();
    VideoDecoder decoder;
    QString error;
    ASSERT_TRUE(decoder.open(path, error)) << error.toStdString();
    ASSERT_TRUE(decoder.seek(inside(ref, 55)));
    ASSERT_TRUE(decoder.seek(inside(ref, 50))); // decodes the segment before and keeps it
    const std::int64_t hits = decoder.stats().cacheHits;
    ASSERT_TRUE(decoder.seek(inside(ref, 40)));
    ASSERT_TRUE(decoder.seek(inside(ref, 39))); // both already decoded
    EXPECT_EQ(decoder.stats().cacheHits, hits + 2);
    EXPECT_GT(psnr(decoder.currentImage(), ref.image(39)), kSameFramePsnr);
    for (int k = 40; k < 50; ++k) {
        MediaTime due = 0;
        ASSERT_TRUE(decoder.peekNext(due)) << k;
        EXPECT_NEAR(double(due) / kUnitsPerSecond, ref.times[size_t(k)], 1e-3);
        decoder.advance();
        EXPECT_GT(psnr(decoder.currentImage(), ref.image(k)), kSameFramePsnr) << "frame " << k;
    }
    ASSERT_TRUE(decoder.seek(inside(ref, 35)));
    EXPECT_GT(psnr(decoder.currentImage(), ref.image(35)), kSameFramePsnr);
    ASSERT_TRUE(decoder.seek(inside(ref, 62)));
    EXPECT_GT(psnr(decoder.currentImage(), ref.image(62)), kSameFramePsnr);
}

// Another file never shows a picture kept from the one before, though its times are the same.
TEST(FrameStepping, OpeningAnotherFileEmptiesTheCache)
{
    const QString first = fixtureOrFail("bframes.mp4");
    const QString second = fixtureOrFail("negated.mp4");
    const ReferenceFrames firstRef = referenceFrames(first);
    const ReferenceFrames secondRef = referenceFrames(second);
    ASSERT_TRUE(firstRef.ok() && secondRef.ok());

    // Through the player (disconnect, connect) and through the decoder alone (open on open).
    FfmpegPlayer player;
    player.setFrameGrabbing(true);
    VideoDecoder decoder;
    for (const char* how : {"player", "decoder"}) {
        SCOPED_TRACE(how);
        const bool viaPlayer = how[0] == 'p';
        auto open = [&](const QString& path) {
            QString error;
            if (!viaPlayer)
                return decoder.open(path, error);
            player.disconnectPlayer();
            player.setInputFile(path);
            return player.connectPlayer();
        };
        auto seek = [&](int k) { return viaPlayer ? player.seekAndWait(inside(firstRef, k)) : decoder.seek(inside(firstRef, k)); };
        auto picture = [&] { return viaPlayer ? player.currentFrame() : decoder.currentImage(); };
        auto stats = [&] { return viaPlayer ? player.decoderStats() : decoder.stats(); };

        ASSERT_TRUE(open(first));
        for (int k : {50, 49, 48, 47})
            ASSERT_TRUE(seek(k));
        EXPECT_GT(stats().cachedFrames, 3);
        EXPECT_GT(stats().cacheHits, 0);

        ASSERT_TRUE(open(second));
        EXPECT_EQ(stats().cachedFrames, 0);
        EXPECT_EQ(stats().cachedBytes, 0);
        for (int k : {49, 48, 47}) {
            ASSERT_TRUE(seek(k));
            EXPECT_GT(psnr(picture(), secondRef.image(k)), kSameFramePsnr) << "frame " << k;
            EXPECT_LT(psnr(picture(), firstRef.image(k)), 25.0) << "frame " << k;
        }
    }
}
