/*
 * Vets a split before anything is written. inspectSplitSource reads only the AVI header, sameFile
 * compares file identity, and checkSplitPaths runs its checks in a fixed order and returns the
 * first failure's message. outputProblem tests an existing output by opening it without changing
 * it, and a new one by creating and dropping a probe file in its folder. roundedSeconds turns
 * media time into whole seconds with ties to even.
 */
#include "SplitRules.h"

#include "WavWriter.h"
#include "platform/media/avi/AviHeader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

namespace fw::tools {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

/// The folder takes new files: tried with a temporary file, removed at once (permission
/// bits alone say nothing for the superuser or on read-only mounts).
bool folderTakesFiles(const QString& folder)
{
    // QTemporaryFile replaces the XXXXXX with unique characters and removes the file when probe
    // goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".framewell-XXXXXX")));
    return probe.open();
}

/// Why `path` cannot be written as an output, or empty.
QString outputProblem(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a file.").arg(shown(path));
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("The folder %1 does not exist.").arg(shown(folder));
    if (info.exists()) {
        QFile existing(path);
        // Append keeps the existing length and contents, whereas WriteOnly alone would truncate
        // the file.
        if (!existing.open(QIODevice::WriteOnly | QIODevice::Append)) // opened, not changed
            return QStringLiteral("%1 cannot be written: %2").arg(shown(path), existing.errorString());
    } else if (!folderTakesFiles(folder)) {
        return QStringLiteral("Files cannot be written in the folder %1.").arg(shown(folder));
    }
    return {};
}

} // namespace

SplitSource inspectSplitSource(const QString& path)
{
    SplitSource s;
    const QFileInfo info(path);
    // The empty path is refused before QFileInfo is consulted, and isFile rejects folders.
    s.exists = !path.isEmpty() && info.isFile();
    if (!s.exists)
        return s;
    const media::AviHeaderInfo header = media::readAviHeader(path);
    s.isAvi = header.isAvi;
    const int audio = header.firstOfType("auds");
    // A sound stream whose format block is shorter than kMinWaveFormat bytes counts as no sound,
    // so no audio path is required.
    s.hasAudio = audio >= 0 && header.streams[size_t(audio)].format.size() >= kMinWaveFormat;
    return s;
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    const QByteArray na = QFile::encodeName(a), nb = QFile::encodeName(b);
    // stat follows symbolic links, so a link and its target compare equal.
    const bool ea = ::stat(na.constData(), &sa) == 0, eb = ::stat(nb.constData(), &sb) == 0;
    if (ea && eb)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // If one path exists and the other does not, they cannot be the same file.
    if (ea != eb)
        return false;
    // Neither exists yet: the same name in the same folder (however the folder is spelt).
    const QFileInfo ia(a), ib(b);
    // canonicalFilePath is empty when the folder does not exist. In that case the absolute paths
    // are compared as written instead.
    const QString fa = QFileInfo(ia.absolutePath()).canonicalFilePath(), fb = QFileInfo(ib.absolutePath()).canonicalFilePath();
    return ia.fileName() == ib.fileName() && (fa.isEmpty() ? ia.absolutePath() == ib.absolutePath() : fa == fb);
}

QString checkSplitPaths(const SplitPaths& paths, bool soundWanted)
{
    if (paths.source.trimmed().isEmpty())
        return QStringLiteral("Choose the source AVI file.");
    SplitSource source = inspectSplitSource(paths.source);
    // With soundWanted false, hasAudio is cleared, so every audio check below is skipped.
    source.hasAudio = source.hasAudio && soundWanted;
    if (!source.exists)
        return QStringLiteral("The source file %1 does not exist.").arg(shown(paths.source));
    if (!source.isAvi)
        return QStringLiteral("%1 is not an AVI file.").arg(shown(paths.source));
    if (paths.video.trimmed().isEmpty())
        return QStringLiteral("Choose a file for the video output.");
    if (source.hasAudio && paths.audio.trimmed().isEmpty())
        return QStringLiteral("The source has sound: choose a file for the audio output.");
    if (sameFile(paths.video, paths.source))
        return QStringLiteral("The video output cannot be the source file.");
    if (source.hasAudio) {
        if (sameFile(paths.audio, paths.source))
            return QStringLiteral("The audio output cannot be the source file.");
        // Two outputs that do not exist yet are caught here when they share a name and folder.
        if (sameFile(paths.audio, paths.video))
            return QStringLiteral("The video and audio outputs must be two different files.");
    }
    if (const QString problem = outputProblem(paths.video); !problem.isEmpty())
        return problem;
    if (source.hasAudio)
        if (const QString problem = outputProblem(paths.audio); !problem.isEmpty())
            return problem;
    return {};
}

int roundedSeconds(media::MediaTime t)
{
    const media::MediaTime unit = media::kUnitsPerSecond;
    media::MediaTime whole = t / unit, rest = t % unit;
    // C++ division truncates toward zero, so a negative t leaves a negative rest. This step turns
    // it into floor division with rest in [0, unit).
    if (rest < 0) {
        rest += unit;
        --whole;
    }
    // For example, 25,000,000 gives whole 2 and rest exactly half; 2 is even, so the result is 2.
    // 35,000,000 gives 4. -5,000,000 becomes whole -1, rest 5,000,000; -1 is odd, so the result is
    // 0.
    if (rest * 2 > unit || (rest * 2 == unit && (whole & 1)))
        ++whole;
    return int(whole);
}

} // namespace fw::tools
