/*
 * Wraps the ffprobe and ffmpeg programs for tests. probeStream runs ffprobe once and parses its
 * key=value lines into a StreamProbe. The two decode functions first probe for the frame size,
 * then have ffmpeg write the first video stream as raw frames into a temporary file, and finally
 * slice those bytes into equal-sized frames. The optional error text is written only on failure.
 */
#include "support/VideoProbe.h"

#include "support/ExternalTools.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace fw::test {

StreamProbe probeStream(const QString& path, const QString& kind, bool countPackets)
{
    StreamProbe p;
    // Appending ":0" to the kind selects its first stream, and a single -show_entries call
    // requests both format and stream fields.
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), kind + QStringLiteral(":0"),
                     QStringLiteral("-show_entries"),
                     QStringLiteral("format=format_name:stream=codec_name,codec_tag_string,r_frame_rate,width,height,"
                                    "nb_frames,nb_read_packets,sample_rate,channels,duration"),
                     QStringLiteral("-of"), QStringLiteral("default=nw=1")};
    // -count_packets makes ffprobe read the whole file, which is slower, and adds nb_read_packets
    // to the output.
    if (countPackets)
        args << QStringLiteral("-count_packets");
    args << path;
    const ToolResult r = runTool(QStringLiteral("ffprobe"), args, 300000);
    if (!r.ok()) {
        p.error = QStringLiteral("ffprobe failed: ") + r.err;
        return p;
    }
    bool sawStream = false;
    for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The key is the text before the first '='; the value is everything after it, so a value
        // that contains '=' stays whole.
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        // A value that is not an integer, such as ffprobe's N/A, becomes -1.
        auto number = [&value] {
            bool ok = false;
            const long long n = value.toLongLong(&ok);
            return ok ? n : -1;
        };
        if (key == QLatin1String("format_name"))
            p.formatName = value;
        else if (key == QLatin1String("codec_name"))
            sawStream = true, p.codecName = value;
        else if (key == QLatin1String("codec_tag_string"))
            p.codecTag = value;
        else if (key == QLatin1String("r_frame_rate"))
            p.frameRate = value;
        else if (key == QLatin1String("width"))
            p.width = int(number());
        else if (key == QLatin1String("height"))
            p.height = int(number());
        else if (key == QLatin1String("nb_frames"))
            p.frames = number();
        else if (key == QLatin1String("nb_read_packets"))
            p.packets = number();
        else if (key == QLatin1String("sample_rate"))
            p.sampleRate = int(number());
        else if (key == QLatin1String("channels"))
            p.channels = int(number());
        else if (key == QLatin1String("duration"))
            p.duration = value.toDouble();
    }
    // A successful ffprobe run that lists no stream of `kind` still yields ok false, with its own
    // error text.
    p.ok = sawStream;
    if (!p.ok)
        p.error = QStringLiteral("ffprobe found no stream of kind ") + kind;
    return p;
}

namespace {

/// Decodes the first video stream to a raw file of `pixelFormat` and returns its bytes.
QByteArray decodeRaw(const QString& path, const QString& pixelFormat, QString* error)
{
    // QTemporaryDir removes the folder and the raw file when the function returns, after readAll
    // has copied the bytes.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("frames.raw"));
    // Raw video output has no header, so frames lie back to back; -y lets ffmpeg write the output
    // path.
    const ToolResult r = runTool(QStringLiteral("ffmpeg"),
                                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                                  QStringLiteral("0:v:0"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                  pixelFormat, QStringLiteral("-y"), out},
                                 300000);
    QFile file(out);
    // A failed run or a missing output file gives an empty array; the error text carries ffmpeg's
    // stderr.
    if (!r.ok() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("ffmpeg failed: ") + r.err;
        return {};
    }
    return file.readAll();
}

} // namespace

std::vector<QImage> decodeVideoFrames(const QString& path, QString* error)
{
    std::vector<QImage> frames;
    const StreamProbe p = probeStream(path);
    // Width and height are needed to slice the raw bytes; when the probe fails, its error text is
    // passed on.
    if (!p.ok || p.width <= 0 || p.height <= 0) {
        if (error)
            *error = p.error;
        return frames;
    }
    const QByteArray raw = decodeRaw(path, QStringLiteral("bgr24"), error);
    // bgr24 has the same byte order as Format_BGR888; a 320x240 frame takes 230400 bytes.
    const qsizetype frameBytes = qsizetype(p.width) * p.height * 3;
    // The loop stops once fewer than a full frame's bytes remain, so a trailing partial frame is
    // dropped.
    for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes) {
        QImage image(p.width, p.height, QImage::Format_BGR888);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(image.scanLine(y), raw.constData() + at + qsizetype(y) * p.width * 3, size_t(p.width) * 3);
        frames.push_back(image);
    }
    return frames;
}

std::vector<std::vector<quint16>> decodeVideoFrames555(const QString& path, QString* error)
{
    std::vector<std::vector<quint16>> frames;
    const StreamProbe p = probeStream(path);
    if (!p.ok || p.width <= 0 || p.height <= 0) {
        if (error)
            *error = p.error;
        return frames;
    }
    const QByteArray raw = decodeRaw(path, QStringLiteral("rgb555le"), error);
    const qsizetype pixels = qsizetype(p.width) * p.height;
    // Each pixel takes two bytes; a trailing partial frame is dropped, as above.
    for (qsizetype at = 0; at + pixels * 2 <= raw.size(); at += pixels * 2) {
        std::vector<quint16> frame(static_cast<size_t>(pixels));
        for (qsizetype i = 0; i < pixels; ++i) {
            const auto* b = reinterpret_cast<const uchar*>(raw.constData() + at + i * 2);
            // Building the value from its two bytes reads little-endian on any host.
            frame[size_t(i)] = quint16((b[0] | b[1] << 8) & 0x7fff); // the top bit is unused
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

quint16 rgb555(int r, int g, int b)
{
    // Each channel keeps its top 5 bits, with red in bits 10 to 14; (248, 0, 0) gives 31<<10,
    // which is 0x7C00.
    return quint16((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

} // namespace fw::test
