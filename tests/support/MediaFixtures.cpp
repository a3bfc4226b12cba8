/*
 * Builds small video fixtures with the ffmpeg program on first request and caches them in a
 * versioned folder under the build folder, so later requests only check that the file exists.
 * mediaFixture looks in the cache and otherwise calls makeFixture, which picks a recipe by name;
 * some recipes call mediaFixture for another fixture and edit its bytes. referenceFrames pairs
 * ffprobe's frame times with PNG pictures that ffmpeg decodes into a folder named after the file's
 * MD5 hash. Both kinds of output are written under a name carrying the process id and then renamed
 * into place, so test programs running at the same time never read a partly written result.
 */
#include "support/MediaFixtures.h"

#include "support/ExternalTools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace fw::test {

namespace {

/// Bump when a recipe changes, so stale caches are not reused.
const char kCacheVersion[] = "v1";

// Creates the folder on every call, so callers may write into it at once. The versioned last
// component means a new kCacheVersion starts an empty folder instead of reusing files made by old
// recipes.
QString cacheDir()
{
    const QString dir = QStringLiteral(FW_TEST_BUILD_DIR "/media-fixtures/") + QLatin1String(kCacheVersion);
    QDir().mkpath(dir);
    return dir;
}

// Input 0 is always the video pattern and, with sound, input 1 is a 440 Hz sine; recipes that add
// inputs of their own (twoaudio.avi adds input 2) rely on this numbering in their -map options.
QStringList pattern(int seconds, bool sound)
{
    QStringList a{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=160x120:rate=25:duration=%1").arg(seconds)};
    if (sound)
        a << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
          << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds);
    return a;
}

/// Runs ffmpeg writing to a temporary name and renames it into place, so test programs
/// running side by side never see half a file.
bool runFfmpeg(const QStringList& args, const QString& out, QString& error)
{
    // The process id in the name keeps two programs that build the same fixture at once from
    // writing into the same partial file.
    const QString part = out + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    // -y overwrites a partial file left by a killed run; -v error limits standard error to real
    // errors, which become the error text.
    QStringList all{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    all << args << part;
    const ToolResult r = runTool(QStringLiteral("ffmpeg"), all, 120000);
    if (!r.ok()) {
        error = QStringLiteral("ffmpeg failed for %1: %2").arg(out, r.err);
        QFile::remove(part);
        return false;
    }
    // QFile::rename does not replace an existing file, so the old one is removed first. If the
    // rename still fails but the target exists, another program put its copy there first, and that
    // copy is used.
    QFile::remove(out);
    if (!QFile::rename(part, out) && !QFileInfo::exists(out)) {
        error = QStringLiteral("cannot rename %1").arg(part);
        return false;
    }
    return true;
}

bool makeFixture(const QString& name, const QString& out, QString& error)
{
    // Turns the recipe's C-string option lists into QStringList entries so they can be appended to
    // pattern()'s inputs.
    auto args = [](std::initializer_list<const char*> list) {
        QStringList l;
        for (const char* s : list)
            l << QString::fromLatin1(s);
        return l;
    };
    if (name == QLatin1String("clip.avi"))
        return runFfmpeg(pattern(4, true) + args({"-c:v", "mpeg4", "-g", "12", "-bf", "2", "-q:v", "4", "-c:a", "libmp3lame", "-b:a", "64k", "-f", "avi"}), out, error);
    if (name == QLatin1String("clip.divx"))
        return runFfmpeg(pattern(4, true) + args({"-c:v", "mpeg4", "-vtag", "DIVX", "-g", "12", "-bf", "2", "-q:v", "4", "-c:a", "libmp3lame", "-b:a", "64k", "-f", "avi"}), out, error);
    if (name == QLatin1String("clip.mpg"))
        return runFfmpeg(pattern(4, true) + args({"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-q:v", "4", "-c:a", "mp2", "-f", "vob"}), out, error);
    if (name == QLatin1String("clip.dat"))
        return runFfmpeg(pattern(4, true) + args({"-c:v", "mpeg1video", "-g", "12", "-bf", "2", "-q:v", "4", "-c:a", "mp2", "-f", "mpeg"}), out, error);
    if (name == QLatin1String("bframes.mp4"))
        return runFfmpeg(pattern(4, true) + args({"-c:v", "libx264", "-preset", "veryfast", "-g", "30", "-bf", "3", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mp4"}), out, error);
    if (name == QLatin1String("negated.mp4"))
        return runFfmpeg(pattern(4, false) + args({"-vf", "negate", "-c:v", "libx264", "-preset", "veryfast", "-g", "30", "-bf", "3", "-pix_fmt", "yuv420p", "-f", "mp4"}), out, error);
    if (name == QLatin1String("bframes.mkv"))
        return runFfmpeg(pattern(4, true) + args({"-c:v", "libx264", "-preset", "veryfast", "-g", "30", "-bf", "3", "-x264-params", "open_gop=1", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "matroska"}), out, error);
    if (name == QLatin1String("portrait.mp4")) {
        // This ffmpeg writes a display matrix only when copying streams: encode, then remux.
        const QString plain = out + QStringLiteral(".plain.mp4");
        // The intermediate file is named after the output, so programs building other fixtures
        // never share it. It is removed whether or not the remux succeeds.
        if (!runFfmpeg(pattern(2, false) + args({"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-f", "mp4"}), plain, error))
            return false;
        const bool ok = runFfmpeg(QStringList{QStringLiteral("-i"), plain} + args({"-c", "copy", "-metadata:s:v:0", "rotate=90", "-f", "mp4"}), out, error);
        QFile::remove(plain);
        return ok;
    }
    if (name == QLatin1String("anamorphic.mpg"))
        return runFfmpeg(pattern(2, false) + args({"-vf", "setsar=4/3", "-c:v", "mpeg2video", "-q:v", "4", "-f", "vob"}), out, error);
    if (name == QLatin1String("bt709.mp4"))
        return runFfmpeg(pattern(2, false) + args({"-vf", "scale=out_color_matrix=bt709", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                                    "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-f", "mp4"}), out, error);
    if (name == QLatin1String("silent.avi"))
        return runFfmpeg(pattern(2, false) + args({"-c:v", "mpeg4", "-q:v", "4", "-f", "avi"}), out, error);
    if (name == QLatin1String("mjpeg.avi"))
        return runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("testsrc2=size=320x240:rate=30:duration=2")}
                             + args({"-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj422p", "-f", "avi"}),
                         out, error);
    if (name == QLatin1String("still-box.avi"))
        return runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("color=c=0x808080:size=320x240:rate=10:duration=20")}
                             + args({"-vf", "drawbox=x=100:y=80:w=60:h=60:color=white:t=fill:enable='between(t,8,10)'", "-c:v", "ffv1",
                                     "-pix_fmt", "yuv420p", "-f", "avi"}),
                         out, error);
    if (name == QLatin1String("mjpeg-damaged.avi")) {
        // Every fifth JPEG picture has bytes overwritten inside its entropy-coded data.
        const QString whole = mediaFixture(QStringLiteral("mjpeg.avi"), &error);
        QFile in(whole);
        if (whole.isEmpty() || !in.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = in.readAll();
        int picture = 0;
        // Each match of the searched marker counts as one picture. The post-increment damages
        // pictures 0, 5, 10 and so on. In each, 29 bytes are flipped, at offsets 40, 47 and so on
        // up to 236 past the marker, and the file's last byte is never touched.
        for (qsizetype at = bytes.indexOf("\xff\xda"); at >= 0; at = bytes.indexOf("\xff\xda", at + 2)) {
            if (picture++ % 5 == 0)
                for (qsizetype i = at + 40; i < at + 240 && i + 1 < bytes.size(); i += 7)
                    bytes[i] = char(bytes[i] ^ 0x5a);
        }
        QFile f(out);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    if (name == QLatin1String("pcm.avi"))
        return runFfmpeg(pattern(4, true) + args({"-c:v", "mpeg4", "-g", "12", "-q:v", "4", "-c:a", "pcm_s16le", "-f", "avi"}), out, error);
    if (name == QLatin1String("ac3.avi"))
        return runFfmpeg(pattern(4, true) + args({"-c:v", "mpeg4", "-g", "12", "-q:v", "4", "-c:a", "ac3", "-b:a", "96k", "-f", "avi"}), out, error);
    if (name == QLatin1String("vbrmp3.avi"))
        return runFfmpeg(pattern(4, true) + args({"-c:v", "mpeg4", "-g", "12", "-q:v", "4", "-c:a", "libmp3lame", "-q:a", "5", "-f", "avi"}), out, error);
    if (name == QLatin1String("twoaudio.avi"))
        return runFfmpeg(pattern(4, true) + args({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=22050:duration=4", "-map", "0:v", "-map", "1:a",
                                                  "-map", "2:a", "-c:v", "mpeg4", "-q:v", "4", "-c:a:0", "pcm_s16le", "-c:a:1", "libmp3lame", "-f", "avi"}),
                         out, error);
    if (name == QLatin1String("audioonly.avi"))
        return runFfmpeg(args({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "pcm_s16le", "-f", "avi"}), out, error);
    if (name == QLatin1String("long.avi"))
        return runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=64x48:rate=8:duration=12.5"),
                                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("sine=frequency=440:sample_rate=8000:duration=12.5")}
                             + args({"-c:v", "mpeg4", "-q:v", "8", "-c:a", "pcm_u8", "-f", "avi"}),
                         out, error);
    if (name == QLatin1String("mp4renamed.avi")) {
        const QString mp4 = mediaFixture(QStringLiteral("bframes.mp4"), &error);
        return !mp4.isEmpty() && QFile::copy(mp4, out);
    }
    if (name == QLatin1String("truncated.avi")) {
        const QString whole = mediaFixture(QStringLiteral("clip.avi"), &error);
        if (whole.isEmpty())
            return false;
        QFile in(whole);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = in.readAll();
        QFile f(out);
        // Keeps the first 60 % of the bytes: a 100000-byte clip becomes 60000 bytes.
        return f.open(QIODevice::WriteOnly) && f.write(bytes.left(bytes.size() * 6 / 10)) > 0;
    }
    // The media grabber's files.
    if (name == QLatin1String("clip.wmv"))
        return runFfmpeg(pattern(4, true) + args({"-c:v", "wmv2", "-q:v", "4", "-c:a", "wmav2", "-b:a", "64k", "-f", "asf"}), out, error);
    if (name == QLatin1String("my.clip.asf"))
        return runFfmpeg(pattern(2, true) + args({"-c:v", "wmv2", "-q:v", "4", "-c:a", "wmav2", "-b:a", "64k", "-f", "asf"}), out, error);
    if (name == QLatin1String("clip.mov"))
        return runFfmpeg(pattern(2, true) + args({"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mov"}), out, error);
    if (name == QLatin1String("vga.wmv") || name == QLatin1String("qcif.wmv") || name == QLatin1String("hd1080.wmv")) {
        // The name's first letters choose the frame size; anything not starting "vga" or "qcif"
        // falls through to 1920x1080.
        const char* size = name.startsWith(QLatin1String("vga")) ? "640x480" : name.startsWith(QLatin1String("qcif")) ? "176x144" : "1920x1080";
        return runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("testsrc2=size=%1:rate=25:duration=1").arg(QLatin1String(size))}
                             + args({"-c:v", "wmv2", "-q:v", "8", "-f", "asf"}),
                         out, error);
    }
    if (name == QLatin1String("truncated.wmv")) {
        const QString whole = mediaFixture(QStringLiteral("clip.wmv"), &error);
        if (whole.isEmpty())
            return false;
        QFile in(whole);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        // The header object and the start of the data object: no whole frame.
        const QByteArray bytes = in.readAll();
        // Reads the 64-bit little-endian value at byte 16 as the header object's length. Writing
        // that length plus 60 bytes keeps the whole header and only the start of the data object:
        // a 5000-byte header gives a 5060-byte file.
        qint64 header = 0;
        for (int i = 0; i < 8 && 16 + i < bytes.size(); ++i)
            header |= qint64(quint8(bytes[16 + i])) << (8 * i);
        QFile f(out);
        // A length of 0 or one beyond the file's size means the value is not a usable header
        // length, and the recipe fails.
        return header > 0 && header < bytes.size() && f.open(QIODevice::WriteOnly) && f.write(bytes.left(header + 60)) > 0;
    }
    if (name == QLatin1String("notvideo.avi")) {
        QFile f(out);
        return f.open(QIODevice::WriteOnly) && f.write("This is a plain text file, not a video.\n") > 0;
    }
    // Names without a recipe fail here without any file being written.
    error = QStringLiteral("unknown fixture ") + name;
    return false;
}

} // namespace

// A cached file is returned without any check of its contents. A recipe that reports success but
// leaves no file also counts as a failure, and an empty reason becomes "cannot make" plus the
// name.
QString mediaFixture(const QString& name, QString* error)
{
    const QString out = cacheDir() + QLatin1Char('/') + name;
    if (QFileInfo::exists(out))
        return out;
    QString why;
    if (!makeFixture(name, out, why) || !QFileInfo::exists(out)) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("cannot make ") + name : why;
        return {};
    }
    return out;
}

int ReferenceFrames::indexAt(double t) const
{
    // The 1e-9 slack makes a t equal to a frame's start pick that frame despite rounding. With
    // times {0, 0.04, 0.08}, t = 0.04 finds the bound at index 2 and returns 1. A t before the
    // first frame, or empty times, gives 0; a t past the last frame gives the last index.
    const auto it = std::upper_bound(times.begin(), times.end(), t + 1e-9);
    return std::max(0, int(it - times.begin()) - 1);
}

QImage ReferenceFrames::image(int index) const
{
    // An index outside the list gives a null QImage rather than failing.
    return index >= 0 && size_t(index) < files.size() ? QImage(files[size_t(index)]) : QImage();
}

ReferenceFrames referenceFrames(const QString& videoPath)
{
    ReferenceFrames r;
    // Keyed by content: copies of a fixture share one set, different files never do.
    QFile video(videoPath);
    if (!video.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("cannot read ") + videoPath;
        return r;
    }
    // The whole file is read into memory to hash it; the folder is "frames-" followed by 32 hex
    // digits.
    const QString dir = cacheDir() + QStringLiteral("/frames-")
        + QString::fromLatin1(QCryptographicHash::hash(video.readAll(), QCryptographicHash::Md5).toHex());
    // Prints one "best_effort_timestamp_time=..." line for each decoded frame of the first video
    // stream, in decoding output order; nw=1 drops the section wrappers.
    const ToolResult probe = runTool(QStringLiteral("ffprobe"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                      QStringLiteral("-show_entries"), QStringLiteral("frame=best_effort_timestamp_time"),
                                      QStringLiteral("-of"), QStringLiteral("default=nw=1"), videoPath});
    if (!probe.ok()) {
        r.error = probe.err;
        return r;
    }
    for (const QString& line : probe.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("best_effort_timestamp_time="))) {
            // A frame without a timestamp follows the one before at the same spacing.
            bool known = false;
            double t = value.toDouble(&known);
            const size_t n = r.times.size();
            if (!known)
                t = n == 0 ? 0 : n == 1 ? r.times[0] + 0.04 : 2 * r.times[n - 1] - r.times[n - 2];
            r.times.push_back(t);
        }
    }
    // Times count from the first picture.
    const double start = r.times.empty() ? 0 : r.times.front();
    for (double& t : r.times)
        t -= start;
    // Renaming a whole folder makes the full set appear at once, so checking only that the folder
    // exists is enough.
    if (!QFileInfo::exists(dir)) {
        // Decode into a private folder and rename it into place, so test programs running
        // side by side never read a half-written set.
        const QString part = dir + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
        QDir(part).removeRecursively();
        QDir().mkpath(part);
        // passthrough writes each decoded frame once, with no frames dropped or doubled, so the
        // number of PNG files can match ffprobe's count. %05d numbers from 00001 with fixed width.
        const ToolResult dec = runTool(QStringLiteral("ffmpeg"),
                                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), videoPath,
                                        QStringLiteral("-vsync"), QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("image2"),
                                        part + QStringLiteral("/%05d.png")},
                                       120000);
        if (!dec.ok()) {
            QDir(part).removeRecursively();
            r.error = dec.err;
            return r;
        }
        // The rename fails when the folder already exists; that set is used and this copy is
        // deleted.
        if (!QDir().rename(part, dir))
            QDir(part).removeRecursively(); // another program got there first
    }
    // Sorting the zero-padded names keeps the pictures in decoding order, matching times.
    const QStringList pngs = QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString& p : pngs)
        r.files.push_back(dir + QLatin1Char('/') + p);
    // On a count mismatch both lists are still returned, and ok() reports false.
    if (r.files.size() != r.times.size())
        r.error = QStringLiteral("%1 pictures for %2 frame times").arg(r.files.size()).arg(r.times.size());
    return r;
}

// nk=1 prints only the value. Containers that store no count print "N/A", which fails the
// conversion, so the result is -1, as it is when ffprobe fails.
long long probeFrameCount(const QString& videoPath)
{
    const ToolResult probe = runTool(QStringLiteral("ffprobe"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                      QStringLiteral("-show_entries"), QStringLiteral("stream=nb_frames"), QStringLiteral("-of"),
                                      QStringLiteral("default=nw=1:nk=1"), videoPath});
    bool ok = false;
    const long long n = probe.out.trimmed().toLongLong(&ok);
    return probe.ok() && ok ? n : -1;
}

} // namespace fw::test
