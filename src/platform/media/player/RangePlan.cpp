/*
 * Converts between frame numbers and media times by exact proportion, and builds the file names
 * used when saving a range of samples.
 */
#include "RangePlan.h"

#include <QDir>
#include <QFileInfo>

namespace fw::media {

MediaTime frameTime(std::int64_t n, MediaTime duration, std::int64_t count)
{
    if (count <= 0)
        return 0;
    // 128-bit product: a long clip's duration times a frame number can exceed 64 bits.
    return MediaTime(static_cast<__int128>(n) * duration / count);
}

std::int64_t frameAt(MediaTime t, MediaTime duration, std::int64_t count)
{
    // Truncates: 250 frames over 10 s (100'000'000 units) put t = 500'000 at 250 * 500'000 /
    // 100'000'000 = 1.25, so frame 1.
    if (duration <= 0 || count <= 0)
        return 0;
    return std::int64_t(static_cast<__int128>(count) * t / duration);
}

QString proposedRangeName(const QString& videoPath)
{
    const QFileInfo info(videoPath);
    const QString suffix = info.suffix();
    const QString base = info.completeBaseName();
    // completeBaseName stops at the last dot, so "a.b.avi" proposes "a.b_avi".
    return suffix.isEmpty() ? info.fileName() : base + QLatin1Char('_') + suffix;
}

QString rangeSampleFileName(const QString& folder, const QString& base, const QString& stamp, const QString& extension)
{
    const QString name = base + QLatin1Char('[') + stamp + QLatin1Char(']') + extension;
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

} // namespace fw::media
