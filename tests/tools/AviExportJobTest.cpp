// AVIs from image series, decoded by the ffmpeg program: flat colours in multiples of 8 come
// back exact in Microsoft Video 1's RGB555 (no 4x4 block holds more than two colours).
#include "tools/AviExportJob.h"

#include "platform/imaging/ImageFile.h"
#include "support/TestImages.h"
#include "support/VideoProbe.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace fw::tools;
using namespace fw::test;
using fw::media::AviCodec;

namespace {

// A flat image gives every 4x4 block a single colour, which Microsoft Video 1 reproduces exactly.
QImage flat(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(c);
    return image;
}

/// Expects the 15-bit frame to show `picture` at the top left cut at `frame`, the rest `background`.
void expectCanvas(const std::vector<quint16>& got, QSize encoded, const QImage& picture, QSize frame, QColor background)
{
    // An ASSERT inside a helper returns from the helper only, so the calling test goes on to its
    // next check.
    ASSERT_EQ(got.size(), size_t(encoded.width() * encoded.height()));
    int wrong = 0;
    for (int y = 0; y < encoded.height(); ++y)
        for (int x = 0; x < encoded.width(); ++x) {
            // A pixel shows the picture only inside both the requested frame and the picture;
            // columns and rows added beyond the frame to reach the encoded size show the
            // background.
            const bool inPicture = x < frame.width() && y < frame.height() && x < picture.width() && y < picture.height();
            const QColor want = inPicture ? picture.pixelColor(x, y) : background;
            // Comparing 15-bit values treats colours that differ only in their low 3 bits as
            // equal; wrong pixels are counted, so each frame gives one failure, not one per pixel.
            wrong += got[size_t(y * encoded.width() + x)] != rgb555(want.red(), want.green(), want.blue());
        }
    EXPECT_EQ(wrong, 0);
}

struct Series {
    TempDir dir;
    QStringList files;
    void add(const QString& name, const QImage& image)
    {
        // The write result is not checked. Names are stored relative to the folder, and request()
        // sets that folder as the job's root.
        fw::imaging::writeImageFile(dir.path(name), image);
        files << name;
    }
    // Red 8 is avoided: a flat block of 15-bit red 1 would read as Microsoft Video 1's skip code.
    AviExportRequest request(const QString& target, QSize frame, QColor background = QColor(16, 32, 48))
    {
        // The default background (16, 32, 48) uses multiples of 8, so it survives RGB555 exactly.
        AviExportRequest r;
        r.folder = dir.root();
        r.files = files;
        r.target = dir.path(target);
        r.frame = frame;
        r.background = background;
        return r;
    }
};

} // namespace

TEST(AviExportJob, EachFileBecomesOneFrameOnTheBackgroundCutAtTheFrameSize)
{
    Series s;
    // 248 is 31<<3 and 96 is 12<<3, so both colours are exact in 5 bits.
    const QImage big = flat(320, 240, QColor(248, 0, 0));
    const QImage small = flat(50, 30, QColor(0, 248, 96));
    s.add(QStringLiteral("a.png"), big);
    s.add(QStringLiteral("b.bmp"), small);
    const struct {
        QSize frame;
        QSize encoded;
    } cases[] = {{{100, 100}, {100, 100}}, {{101, 102}, {104, 104}}, {{640, 480}, {640, 480}}};
    for (const auto& c : cases) {
        // Each loop pass is labelled by its width in failure messages.
        SCOPED_TRACE(c.frame.width());
        AviExportRequest r = s.request(QStringLiteral("out.avi"), c.frame);
        AviExportJob job(r);
        const AviExportResult result = job.run();
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.frames, 2);
        const StreamProbe probe = probeStream(r.target);
        EXPECT_EQ(probe.codecTag, QStringLiteral("msvc"));
        EXPECT_EQ(probe.width, c.encoded.width());
        EXPECT_EQ(probe.height, c.encoded.height());
        // With framesPerSecond left at its default, the stream plays at 10 frames a second.
        EXPECT_EQ(probe.frameRate, QStringLiteral("10/1"));
        QString error;
        const auto frames = decodeVideoFrames555(r.target, &error);
        ASSERT_EQ(frames.size(), 2u) << error.toStdString();
        expectCanvas(frames[0], c.encoded, big, c.frame, r.background);
        expectCanvas(frames[1], c.encoded, small, c.frame, r.background);
    }
}

TEST(AviExportJob, RateSkipsAndTheOtherCodecs)
{
    Series s;
    for (int i = 0; i < 3; ++i)
        s.add(QStringLiteral("f%1.png").arg(i), flat(64, 48, QColor(8 * i, 64, 128)));
    // A listed file that does not exist is skipped and counted, and the job still succeeds with
    // three frames.
    s.files.insert(1, QStringLiteral("vanished.png"));
    for (int rate : {1, 30}) {
        AviExportRequest r = s.request(QStringLiteral("r%1.avi").arg(rate), QSize(64, 48));
        r.framesPerSecond = rate;
        const AviExportResult result = AviExportJob(r).run();
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.frames, 3);
        EXPECT_EQ(result.skipped, 1);
        // With countPackets, the packets actually stored are counted, so 3 shows that the missing
        // file added no frame.
        const StreamProbe probe = probeStream(r.target, QStringLiteral("v"), true);
        EXPECT_EQ(probe.frameRate, QStringLiteral("%1/1").arg(rate));
        EXPECT_EQ(probe.packets, 3);
    }
    for (const auto& info : fw::media::availableAviCodecs()) {
        SCOPED_TRACE(info.name.toStdString());
        AviExportRequest r = s.request(QStringLiteral("c.avi"), QSize(63, 47));
        r.codec = info.codec;
        const AviExportResult result = AviExportJob(r).run();
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        const StreamProbe probe = probeStream(r.target, QStringLiteral("v"), true);
        EXPECT_EQ(probe.packets, 3);
        // The width is rounded up to the codec's size multiple: a multiple of 4 gives 63 + (4 − 3)
        // % 4 = 64, and a multiple of 1 leaves 63.
        EXPECT_EQ(probe.width, 63 + (info.sizeMultiple - 63 % info.sizeMultiple) % info.sizeMultiple);
    }
}

TEST(AviExportJob, AnEarlierFileBecomesItsBakFileAndANameWithoutExtensionStays)
{
    Series s;
    s.add(QStringLiteral("1.png"), flat(16, 16, Qt::black));
    s.add(QStringLiteral("2.png"), flat(16, 16, Qt::white));
    const QString target = s.dir.path(QStringLiteral("clip.avi"));
    ASSERT_TRUE(writeAll(target, "earlier"));
    AviExportResult result = AviExportJob(s.request(QStringLiteral("clip.avi"), QSize(16, 16))).run();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // The backup replaces the target's extension with ".bak" and stays in the same folder.
    EXPECT_EQ(result.backup, s.dir.path(QStringLiteral("clip.bak")));
    EXPECT_EQ(readAll(s.dir.path(QStringLiteral("clip.bak"))), "earlier");
    EXPECT_EQ(probeStream(target).formatName, QStringLiteral("avi"));
    // Again: the ".bak" file there is replaced (the window asks first).
    const QByteArray first = readAll(target);
    result = AviExportJob(s.request(QStringLiteral("clip.avi"), QSize(16, 16))).run();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(readAll(s.dir.path(QStringLiteral("clip.bak"))), first);

    // A target without an extension is written under that exact name, still as an AVI.
    result = AviExportJob(s.request(QStringLiteral("movie"), QSize(16, 16))).run();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(probeStream(s.dir.path(QStringLiteral("movie"))).formatName, QStringLiteral("avi"));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(s.dir.root()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("1.png"), QStringLiteral("2.png"), QStringLiteral("clip.avi"), QStringLiteral("clip.bak"),
                           QStringLiteral("movie")}));
}

TEST(AviExportJob, ErrorsNameTheFileAndLeaveTheFolderAsItWas)
{
    Series s;
    s.add(QStringLiteral("1.png"), flat(16, 16, Qt::black));
    // A file that exists but is not a picture fails the whole job, unlike a missing file, which is
    // only skipped.
    ASSERT_TRUE(writeAll(s.dir.path(QStringLiteral("2.png")), "not a picture"));
    s.files << QStringLiteral("2.png");
    const QString target = s.dir.path(QStringLiteral("clip.avi"));
    ASSERT_TRUE(writeAll(target, "earlier"));
    const QStringList before = QDir(s.dir.root()).entryList(QDir::Files | QDir::Hidden);

    AviExportResult result = AviExportJob(s.request(QStringLiteral("clip.avi"), QSize(16, 16))).run();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("Cannot read ")) && result.error.contains(QStringLiteral("2.png")))
        << result.error.toStdString();
    // The folder's file list is unchanged, so no partial AVI, temporary file or backup remains,
    // and the earlier target keeps its bytes.
    EXPECT_EQ(QDir(s.dir.root()).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(readAll(target), "earlier");

    AviExportRequest r = s.request(QStringLiteral("x.avi"), QSize(16, 16));
    r.files = {QStringLiteral("1.png")};
    // The target is placed where a new file cannot be created, so opening the AVI fails.
    r.target = QStringLiteral("/proc/x.avi");
    result = AviExportJob(r).run();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("unable to create AVI file \"/proc/x.avi\""))) << result.error.toStdString();

    // On its own thread, with the position readable meanwhile.
    r = s.request(QStringLiteral("y.avi"), QSize(16, 16));
    r.files = {QStringLiteral("1.png"), QStringLiteral("1.png"), QStringLiteral("1.png")};
    AviExportJob job(r);
    // start() runs the job on another thread while this loop keeps polling finished() and
    // position().
    job.start();
    while (!job.finished())
        EXPECT_LE(job.position(), 2);
    // result() is read only after finished() has returned true.
    EXPECT_TRUE(job.result().ok);
    EXPECT_EQ(job.result().frames, 3);
}
