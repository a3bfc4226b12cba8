#pragma once

#include "AviVideoEncoder.h"

#include <QString>

#include <cstdint>

struct AVFormatContext;

namespace fw::media {

/// libavformat's AVI muxer on one file: a video stream with scale 1 and rate R, optionally a
/// 16-bit PCM stream, packets written interleaved, and the index and headers finished at the
/// end. Past 1 GB the muxer goes on in OpenDML form (AVIX chunks, super index). Not
/// thread-safe: one thread at a time (the writer hands it from its owner to its muxing thread
/// and back). Every failure gives a lower-case reason without the file name.
class AviMuxer {
public:
    AviMuxer() = default;
    ~AviMuxer();
    AviMuxer(const AviMuxer&) = delete;
    AviMuxer& operator=(const AviMuxer&) = delete;

    /// Creates (or empties) the file. The muxer is chosen by name, so any file name gives AVI.
    bool open(const QString& path, QString& reason);
    /// Adds the video stream from an opened encoder; time base 1/framesPerSecond.
    bool addVideo(const AviVideoEncoder& encoder, int framesPerSecond, QString& reason);
    /// Adds a signed 16-bit little-endian PCM stream.
    bool addAudio(int sampleRate, int channels, QString& reason);
    bool writeHeader(QString& reason);
    bool headerWritten() const { return m_headerWritten; }

    /// Writes a video packet (pts in frame periods).
    bool writeVideo(AviPacket packet, QString& reason);
    /// Writes a sound packet (pts in sample frames).
    bool writeAudio(AviPacket packet, QString& reason);

    /// Writes the index and the final headers and closes the file.
    bool finish(QString& reason);
    /// Closes the file as it stands, without finishing it.
    void abandon();
    bool isOpen() const { return m_context != nullptr; }

private:
    bool write(AviPacket packet, int stream, int units, QString& reason);
    void freeContext();

    AVFormatContext* m_context = nullptr;
    int m_videoStream = -1;
    int m_audioStream = -1;
    int m_framesPerSecond = 1;
    int m_sampleRate = 0;
    bool m_headerWritten = false;
};

} // namespace fw::media
