#include "platform/media/avi/AviWriter.h"
#include "platform/media/avi/FramePadding.h"
#include "support/TestImages.h"
#include "support/VideoProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace fw::media;
using namespace fw::test;

namespace {

/// Limits the size of files this process writes (as a full disk would), for its lifetime.
/// Writes past the limit fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

void expectNamesFile(const QString& error, const QString& path)
{
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
}

} // namespace

// Nothing is created, and nothing that exists is touched, when create() refuses; the error
// says "unable to create AVI file", the name and why.
TEST(AviWriterErrors, CreateRefusesWithTheFileAndTheReason)
{
    TempDir dir;
    const QString existing = dir.path(QStringLiteral("keep.avi"));
    ASSERT_TRUE(writeAll(existing, "precious"));
    struct Case {
        QString path;
        int rate;
        QSize size;
        const char* reason;
    };
    const Case cases[] = {
        {dir.path(QStringLiteral("missing/clip.avi")), 10, {}, "no such file or directory"},
        {dir.root(), 10, {}, "is a directory"},
        {existing, 0, {}, "frame rate 0"},
        {existing, 1001, {}, "frame rate 1001"},
        {existing, 10, {322, 241}, "width and height must be multiples of 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        AviWriterSettings settings;
        settings.framesPerSecond = c.rate;
        settings.frameSize = c.size;
        AviWriter writer;
        EXPECT_FALSE(writer.create(c.path, settings));
        EXPECT_FALSE(writer.isOpen());
        EXPECT_TRUE(writer.lastError().startsWith(QStringLiteral("unable to create AVI file"))) << writer.lastError().toStdString();
        expectNamesFile(writer.lastError(), c.path);
        EXPECT_TRUE(writer.lastError().contains(QLatin1String(c.reason), Qt::CaseInsensitive)) << writer.lastError().toStdString();
        EXPECT_FALSE(writer.appendFrame(makeTestImage(8, 8)));
        EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("missing"))));
        if (c.size.isEmpty()) {
            EXPECT_EQ(readAll(existing), QByteArray("precious"));
        }
    }
    // The size case opened the file before the encoder refused: it is gone rather than left
    // empty, and the ones refused before opening kept the old content.
    EXPECT_FALSE(QFileInfo::exists(existing));
}

TEST(AviWriterErrors, ExistingFileIsReplaced)
{
    TempDir dir;
    const QString path = dir.path(QStringLiteral("old.avi"));
    ASSERT_TRUE(writeAll(path, QByteArray(100000, 'x')));
    AviWriter writer;
    ASSERT_TRUE(writer.create(path, 5));
    ASSERT_TRUE(writer.appendFrame(makeTestImage(32, 32)));
    ASSERT_TRUE(writer.close()) << writer.lastError().toStdString();
    const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.packets, 1);
}

// msvc takes sizes in multiples of 4 only: a frame of another size is refused with the
// encoder's words and nothing is written; padded, the same picture goes in.
TEST(AviWriterErrors, MsvcRefusesSizesNotMultiplesOf4UntilPadded)
{
    TempDir dir;
    const QString path = dir.path(QStringLiteral("odd.avi"));
    const QImage odd = makeTestImage(322, 241);
    AviWriter writer;
    ASSERT_TRUE(writer.create(path, 25));
    EXPECT_FALSE(writer.appendFrame(odd));
    EXPECT_TRUE(writer.lastError().contains(QStringLiteral("width and height must be multiples of 4"))) << writer.lastError().toStdString();
    expectNamesFile(writer.lastError(), path);
    EXPECT_EQ(writer.framesAppended(), 0);

    ASSERT_TRUE(writer.appendFrame(padToMultipleOf4(odd, Qt::black))) << writer.lastError().toStdString();
    // Every later frame must have the size the first one fixed.
    EXPECT_FALSE(writer.appendFrame(makeTestImage(320, 240)));
    EXPECT_TRUE(writer.lastError().contains(QStringLiteral("320x240 but the video is 324x244"))) << writer.lastError().toStdString();
    EXPECT_FALSE(writer.appendFrame(padToMultipleOf4(odd, Qt::black), 0));
    ASSERT_TRUE(writer.appendFrame(padToMultipleOf4(odd, Qt::black)));
    ASSERT_TRUE(writer.close()) << writer.lastError().toStdString();

    const StreamProbe probe = probeStream(path);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.width, 324);
    EXPECT_EQ(probe.height, 244);
    EXPECT_EQ(probe.frames, 2);
}

// The disk fills during a recording: the error names the file and the reason, close() keeps
// what was written as a readable AVI, discard() removes the file.
TEST(AviWriterErrors, WriteFailureKeepsAReadableFileOrIsDiscarded)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        TempDir dir;
        const QString path = dir.path(QStringLiteral("full.avi"));
        const QImage frame = makeTestImage(320, 240); // 230 KB a frame uncompressed
        AviWriter writer;
        bool closed = true;
        int appended = 0;
        {
            FileSizeLimit limit(1200 * 1024);
            ASSERT_TRUE(limit.ok());
            ASSERT_TRUE(writer.create(path, 10, AviCodec::Uncompressed)) << writer.lastError().toStdString();
            while (appended < 40 && writer.appendFrame(frame))
                ++appended;
            if (keep)
                closed = writer.close();
            else
                writer.discard();
        }
        if (!keep) {
            EXPECT_FALSE(QFileInfo::exists(path));
            continue;
        }
        // Frames are encoded and written behind appendFrame(), so the full disk may surface
        // at a later append or only at close(); it must surface somewhere.
        ASSERT_TRUE(appended < 40 || !closed) << "the failure never showed";
        EXPECT_FALSE(closed);
        expectNamesFile(writer.lastError(), path);
        EXPECT_TRUE(writer.lastError().contains(QStringLiteral("file too large"), Qt::CaseInsensitive)) << writer.lastError().toStdString();
        const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        EXPECT_EQ(probe.codecName, QStringLiteral("rawvideo"));
        EXPECT_GE(probe.packets, 3) << "the frames that fitted are still there";
        const std::vector<QImage> frames = decodeVideoFrames(path);
        ASSERT_FALSE(frames.empty());
        EXPECT_TRUE(samePixels(frames.front(), frame));
    }
}
