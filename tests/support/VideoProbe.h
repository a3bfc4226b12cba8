#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace fw::test {

/// What ffprobe reads of one stream of a media file.
struct StreamProbe {
    bool ok = false;
    QString error;
    QString formatName;   ///< the container, e.g. "avi"
    QString codecName;    ///< e.g. "msvideo1", "pcm_s16le"
    QString codecTag;     ///< the four-character code as stored, e.g. "msvc"
    QString frameRate;    ///< r_frame_rate, e.g. "10/1"
    int width = 0;
    int height = 0;
    long long frames = -1;  ///< nb_frames from the headers (-1 when unknown)
    long long packets = -1; ///< packets ffprobe actually read (with countPackets)
    int sampleRate = 0;
    int channels = 0;
    double duration = 0;    ///< seconds (stream duration)
};

/// Probes the first stream of `kind` ("v" or "a") of `path` with ffprobe; with `countPackets`
/// ffprobe also reads the whole file and counts the stream's packets.
StreamProbe probeStream(const QString& path, const QString& kind = QStringLiteral("v"), bool countPackets = false);

/// Every frame of the first video stream as the ffmpeg program decodes it, converted to
/// Format_BGR888 (upright, as ffmpeg shows it). Empty with `error` set when ffmpeg fails.
std::vector<QImage> decodeVideoFrames(const QString& path, QString* error = nullptr);

/// Every frame as ffmpeg decodes it to 15-bit RGB (rgb555le), one value per pixel (unused top
/// bit cleared) in rows top to bottom: lets a test compare Microsoft Video 1 output without any expansion to
/// 8 bits in between.
std::vector<std::vector<quint16>> decodeVideoFrames555(const QString& path, QString* error = nullptr);

/// The 15-bit value of an 8-bit colour, as an RGB555 encoder stores it (each channel >> 3).
quint16 rgb555(int r, int g, int b);

} // namespace fw::test
