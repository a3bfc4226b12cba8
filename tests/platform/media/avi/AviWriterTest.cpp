#include "platform/media/avi/AviWriter.h"
#include "platform/media/avi/FramePadding.h"
#include "support/ExternalTools.h"
#include "support/TestImages.h"
#include "support/VideoProbe.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace fw::media;
using namespace fw::test;

namespace {

/// Frame k of a flat-colour sequence: a top and a bottom half in colours that are multiples
/// of 8 (exact in 15-bit RGB) and an 8 x 8 square moving 4 pixels a frame, so that delta
/// frames skip most blocks and a flipped or reordered frame shows. Red is never 8: a flat
/// block with 15-bit red 1 would read as a skip code, so the format stores red 0 instead.
QColor topColour(int k) { return QColor(16 + (k * 8) % 232, 248 - (k * 16) % 248, 64); }
QColor bottomColour(int k) { return QColor(200, (k * 24) % 256, 8 * (k % 32)); }

QImage flatFrame(QSize size, int k)
{
    QImage image(size, QImage::Format_BGR888);
    QPainter p(&image);
    p.fillRect(0, 0, size.width(), size.height() / 2, topColour(k));
    p.fillRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2, bottomColour(k));
    p.fillRect((4 * k) % (size.width() - 8), 4, 8, 8, Qt::white);
    return image;
}

/// Frames whose top is reddish and bottom bluish, different per index: a picture stored
/// upside down or out of order decodes far from it. The edge lies on a multiple of 8 rows,
/// where subsampled chroma does not blur it.
QImage twoTone(QSize size, int k)
{
    QImage image(size, QImage::Format_BGR888);
    QPainter p(&image);
    const int edge = size.height() / 2 / 8 * 8;
    p.fillRect(0, 0, size.width(), edge, QColor(224, 32 + 40 * k, 32));
    p.fillRect(0, edge, size.width(), size.height() - edge, QColor(32, 32, 160 + 24 * k));
    return image;
}

bool hasEncoder(const QString& name)
{
    const ToolResult r = runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
    return r.out.contains(QLatin1Char(' ') + name + QLatin1Char(' '));
}

} // namespace

// The default stream as other programs read it, on one encoder and on several encoding
// stretches side by side: Microsoft Video 1 tagged "msvc", the rate as R/1, every frame in
// order, flat colours exact in 15 bits, upright.
TEST(AviWriter, MsvcStreamReadsBackExactInOrderAndUpright)
{
    struct Case {
        int threads;
        int rate;
        int frames;
    };
    for (const Case c : {Case{1, 10, 30}, Case{2, 30, 60}, Case{3, 1, 80}}) {
        SCOPED_TRACE(c.threads);
        TempDir dir;
        const QString path = dir.path(QStringLiteral("flat.avi"));
        const QSize size(160, 120);
        AviWriterSettings settings;
        settings.framesPerSecond = c.rate;
        settings.threads = c.threads;
        AviWriter writer;
        ASSERT_TRUE(writer.create(path, settings)) << writer.lastError().toStdString();
        for (int k = 0; k < c.frames; ++k)
            ASSERT_TRUE(writer.appendFrame(flatFrame(size, k))) << writer.lastError().toStdString();
        EXPECT_EQ(writer.framesAppended(), c.frames);
        // A window waits this way, repainting, before it closes.
        while (writer.pendingFrames() > 0)
            std::this_thread::yield();
        ASSERT_TRUE(writer.close()) << writer.lastError().toStdString();
        EXPECT_EQ(writer.framesWritten(), c.frames);

        const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        EXPECT_EQ(probe.codecName, QStringLiteral("msvideo1"));
        EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));
        EXPECT_EQ(probe.frameRate, QStringLiteral("%1/1").arg(c.rate));
        EXPECT_EQ(probe.frames, c.frames);
        EXPECT_EQ(probe.packets, c.frames);
        EXPECT_EQ(probe.width, 160);
        EXPECT_EQ(probe.height, 120);

        QString error;
        const auto decoded = decodeVideoFrames555(path, &error);
        ASSERT_EQ(int(decoded.size()), c.frames) << error.toStdString();
        for (int k = 0; k < c.frames; ++k) {
            const QImage expected = flatFrame(size, k);
            int wrong = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb px = expected.pixel(x, y);
                    wrong += decoded[size_t(k)][size_t(y * size.width() + x)] != rgb555(qRed(px), qGreen(px), qBlue(px));
                }
            EXPECT_EQ(wrong, 0) << "frame " << k;
        }
    }
}

// Every codec the writer offers gives a file ffmpeg decodes: the right codec and tag, every
// frame period (a frame shown twice counts twice), upright; lossless codecs exact. Sizes
// that are no multiple of 4 go where the codec takes them (uncompressed rows are padded).
TEST(AviWriter, EveryOfferedCodecDecodesUprightWithRepeats)
{
    for (const AviCodecInfo& info : availableAviCodecs()) {
        const QSize size = info.sizeMultiple == 1 ? QSize(61, 47) : QSize(64, 48);
        SCOPED_TRACE(info.name.toStdString());
        TempDir dir;
        const QString path = dir.path(QStringLiteral("codec.avi"));
        AviWriter writer;
        ASSERT_TRUE(writer.create(path, 12, info.codec)) << writer.lastError().toStdString();
        ASSERT_TRUE(writer.appendFrame(twoTone(size, 0)));
        ASSERT_TRUE(writer.appendFrame(twoTone(size, 1), 2));
        ASSERT_TRUE(writer.appendFrame(twoTone(size, 2)));
        ASSERT_TRUE(writer.close()) << writer.lastError().toStdString();
        EXPECT_EQ(writer.framesAppended(), 4);

        const StreamProbe probe = probeStream(path);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        const char* names[] = {"msvideo1", "mjpeg", "ffv1", "h264", "rawvideo"};
        const char* tags[] = {"msvc", "MJPG", "FFV1", "H264", "[0][0][0][0]"};
        EXPECT_EQ(probe.codecName, QString::fromLatin1(names[int(info.codec)]));
        EXPECT_EQ(probe.codecTag, QString::fromLatin1(tags[int(info.codec)]));
        EXPECT_EQ(probe.frameRate, QStringLiteral("12/1"));
        EXPECT_EQ(probe.frames, 4);

        QString error;
        const std::vector<QImage> frames = decodeVideoFrames(path, &error);
        ASSERT_EQ(frames.size(), 4u) << error.toStdString();
        const int expectedIndex[] = {0, 1, 1, 2};
        for (int k = 0; k < 4; ++k) {
            const QImage expected = twoTone(size, expectedIndex[k]);
            if (info.lossless)
                EXPECT_TRUE(samePixels(frames[size_t(k)], expected)) << "frame " << k;
            else
                EXPECT_GT(psnr(frames[size_t(k)], expected), 30.0) << "frame " << k;
        }
    }
}

TEST(AviWriter, CodecListFollowsThisLibavcodec)
{
    const std::vector<AviCodecInfo> list = availableAviCodecs();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().codec, AviCodec::Msvc);
    auto offered = [&](AviCodec c) {
        return std::any_of(list.begin(), list.end(), [c](const AviCodecInfo& i) { return i.codec == c; });
    };
    EXPECT_TRUE(offered(AviCodec::Uncompressed));
    EXPECT_EQ(offered(AviCodec::Mjpeg), hasEncoder(QStringLiteral("mjpeg")));
    EXPECT_EQ(offered(AviCodec::Ffv1), hasEncoder(QStringLiteral("ffv1")));
    EXPECT_EQ(offered(AviCodec::H264), hasEncoder(QStringLiteral("libx264")) || hasEncoder(QStringLiteral("libopenh264")));
    for (const AviCodecInfo& info : list)
        EXPECT_EQ(aviCodecFromName(info.name), info.codec) << info.name.toStdString();
    EXPECT_EQ(aviCodecFromName(QStringLiteral("MSVC")), AviCodec::Msvc);
    EXPECT_EQ(aviCodecFromName(QStringLiteral("MJPG")), AviCodec::Mjpeg);
    EXPECT_FALSE(aviCodecFromName(QStringLiteral("divx")).has_value());
}

// A file that never got a frame is still an AVI that readers open, whether or not the size
// was known; a name without extension still gives AVI.
TEST(AviWriter, FileWithoutFramesOrExtensionIsValidAvi)
{
    TempDir dir;
    for (const QSize size : {QSize(320, 240), QSize()}) {
        const QString path = dir.path(QStringLiteral("empty%1").arg(size.width()));
        AviWriterSettings settings;
        settings.frameSize = size;
        settings.audio = {22050, 1};
        AviWriter writer;
        ASSERT_TRUE(writer.create(path, settings)) << writer.lastError().toStdString();
        ASSERT_TRUE(writer.close()) << writer.lastError().toStdString();
        const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        EXPECT_EQ(probe.formatName, QStringLiteral("avi"));
        EXPECT_EQ(probe.codecName, QStringLiteral("msvideo1"));
        EXPECT_LE(probe.frames, 0) << "ffprobe shows no count for none";
        EXPECT_LE(probe.packets, 0);
        EXPECT_EQ(probe.width, size.isEmpty() ? 4 : size.width());
        const StreamProbe sound = probeStream(path, QStringLiteral("a"));
        EXPECT_TRUE(sound.ok) << sound.error.toStdString();
    }
}

// Sound given before the first frame and between frames comes back sample for sample.
TEST(AviWriter, PcmSoundComesBackUnchanged)
{
    TempDir dir;
    const QString path = dir.path(QStringLiteral("sound.avi"));
    AviWriterSettings settings;
    settings.framesPerSecond = 10;
    settings.audio = {8000, 2};
    AviWriter writer;
    ASSERT_TRUE(writer.create(path, settings)) << writer.lastError().toStdString();
    std::vector<std::int16_t> all;
    auto sound = [&](int frames) {
        std::vector<std::int16_t> chunk;
        for (int i = 0; i < frames; ++i) {
            const int n = int(all.size() / 2) + i;
            chunk.push_back(std::int16_t(std::lround(12000 * std::sin(n * 0.05))));
            chunk.push_back(std::int16_t(n % 30000 - 15000));
        }
        ASSERT_TRUE(writer.appendAudio(chunk.data(), frames)) << writer.lastError().toStdString();
        all.insert(all.end(), chunk.begin(), chunk.end());
    };
    sound(1200);
    for (int k = 0; k < 20; ++k) {
        ASSERT_TRUE(writer.appendFrame(flatFrame(QSize(64, 48), k)));
        sound(800);
    }
    ASSERT_TRUE(writer.close()) << writer.lastError().toStdString();

    const StreamProbe probe = probeStream(path, QStringLiteral("a"));
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codecName, QStringLiteral("pcm_s16le"));
    EXPECT_EQ(probe.sampleRate, 8000);
    EXPECT_EQ(probe.channels, 2);
    const QString raw = dir.path(QStringLiteral("sound.raw"));
    const ToolResult r = runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                                             QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c"),
                                                             QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("s16le"), raw});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QByteArray bytes = readAll(raw);
    ASSERT_EQ(bytes.size(), qsizetype(all.size() * 2));
    EXPECT_EQ(std::memcmp(bytes.constData(), all.data(), size_t(bytes.size())), 0);
}

// A writer dropped while open finishes its file, as a window closed while recording must.
TEST(AviWriter, DestructorFinishesTheFile)
{
    TempDir dir;
    const QString path = dir.path(QStringLiteral("dropped.avi"));
    {
        AviWriter writer;
        ASSERT_TRUE(writer.create(path, 15, AviCodec::Mjpeg));
        for (int k = 0; k < 5; ++k)
            ASSERT_TRUE(writer.appendFrame(twoTone(QSize(64, 48), k % 3)));
    }
    const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.frames, 5);
    EXPECT_EQ(probe.packets, 5);
}
