#include "platform/media/avi/AviWriter.h"
#include "support/ExternalTools.h"
#include "support/TestImages.h"
#include "support/VideoProbe.h"

#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace fw::media;
using namespace fw::test;

namespace {

/// A folder in memory when the machine has room there (the test writes and reads 1.1 GB;
/// on disk that costs seconds of write-back), else the usual temporary folder.
std::unique_ptr<QTemporaryDir> bigFileFolder()
{
    const QStorageInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isValid() && shm.bytesAvailable() > (4ll << 30)) {
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/framewell-test-XXXXXX"));
        if (dir->isValid())
            return dir;
    }
    return std::make_unique<QTemporaryDir>();
}

std::uint32_t le32(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

// Past 1 GB an AVI goes on in OpenDML form: a second RIFF chunk "AVIX" and a super index.
// Every frame must stay readable, the last one reachable by seeking. The file is about
// 1.1 GB of uncompressed 1080p video; one picture repeated costs a single conversion.
TEST(AviOpenDml, FilePast1GbGoesOnAsOpenDmlWithEveryFrameReadable)
{
    const std::unique_ptr<QTemporaryDir> dir = bigFileFolder();
    ASSERT_TRUE(dir->isValid());
    const QString path = dir->filePath(QStringLiteral("big.avi"));
    const QSize size(1920, 1088); // 6.27 MB a frame
    const QImage first = makeTestImage(size.width(), size.height(), 1);
    const QImage middle = makeTestImage(size.width(), size.height(), 2);
    const QImage last = makeTestImage(size.width(), size.height(), 3);
    AviWriter writer;
    ASSERT_TRUE(writer.create(path, 10, AviCodec::Uncompressed)) << writer.lastError().toStdString();
    ASSERT_TRUE(writer.appendFrame(first));
    ASSERT_TRUE(writer.appendFrame(middle, 174));
    ASSERT_TRUE(writer.appendFrame(last));
    ASSERT_TRUE(writer.close()) << writer.lastError().toStdString();
    EXPECT_GT(QFile(path).size(), 1100ll * 1000 * 1000);

    // The first RIFF chunk ends with the frame that took it past 1 GiB and an "AVIX" RIFF
    // chunk follows it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(12);
    ASSERT_TRUE(head.startsWith("RIFF") && head.mid(8, 4) == "AVI ");
    const qint64 firstEnd = 8 + qint64(le32(head.mid(4, 4)));
    EXPECT_LT(firstEnd, (1ll << 30) + 2 * 1920 * 1088 * 3);
    ASSERT_TRUE(file.seek(firstEnd));
    const QByteArray next = file.read(12);
    EXPECT_TRUE(next.startsWith("RIFF") && next.mid(8, 4) == "AVIX") << next.toHex().toStdString();
    file.close();

    const StreamProbe probe = probeStream(path, QStringLiteral("v"), true);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.frames, 176);
    EXPECT_EQ(probe.packets, 176);

    // The last frame, found through the index past the first gigabyte.
    const QString raw = dir->filePath(QStringLiteral("last.raw"));
    const ToolResult r = runTool(QStringLiteral("ffmpeg"),
                                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QStringLiteral("17.5"),
                                  QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                  QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgr24"), raw});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QByteArray bytes = readAll(raw);
    ASSERT_EQ(bytes.size(), qsizetype(size.width()) * size.height() * 3);
    QImage decoded(reinterpret_cast<const uchar*>(bytes.constData()), size.width(), size.height(), size.width() * 3,
                   QImage::Format_BGR888);
    EXPECT_TRUE(samePixels(decoded, last));
}
