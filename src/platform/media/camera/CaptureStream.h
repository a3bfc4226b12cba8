#pragma once

#include "CameraSource.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fw::media {

/// Reads a live stream through a libavformat/libavdevice input ("v4l2", "lavfi", or a file),
/// decodes each packet with libavcodec (Motion JPEG, H.264, raw pixels, ...) and keeps the
/// newest picture; libswscale converts it to 24 bits on request.
///
/// Threading: start(), stop() and the accessors are called from one owner thread. Reading and
/// decoding run on a thread of the stream's own, which calls the callbacks: `frameReady`
/// after each decoded frame, `tap` with each frame converted (only when set), `ended` once
/// when the stream breaks or ends. A packet that does not decode is skipped and counted.
class CaptureStream {
public:
    struct Options {
        QString inputFormat; ///< libavdevice/libavformat input name ("v4l2", "lavfi"); empty: probe a file
        QString url;         ///< device node, filter graph or file
        std::vector<std::pair<QString, QString>> options; ///< demuxer options ("video_size", "640x480")
        /// Deliver packets no faster than their timestamps (a file played as if it were live).
        bool paceToRealTime = false;
    };
    struct Callbacks {
        std::function<void()> frameReady;
        std::function<void(const CameraFrame&)> tap;
        std::function<void(const QString& reason)> ended;
    };

    CaptureStream();
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    /// Opens the input and its decoder (on the calling thread, so a failure is known at once)
    /// and starts the reading thread. False with `error` saying why.
    bool start(const Options& options, Callbacks callbacks, QString& error);
    /// Stops the thread and closes the input; nothing when not started.
    void stop();
    bool isRunning() const;

    /// Coded picture size and the decoder's name ("mjpeg"), known after start().
    QSize size() const;
    QString codecName() const;
    /// The stream's frame rate (0 when unknown).
    double rate() const;

    /// The newest frame at full size as Format_BGR888; null before the first.
    CameraFrame frame();
    /// The newest frame scaled to fit in `box`, aspect kept, Format_BGR888.
    QImage preview(QSize box);
    /// Replaces the tap while running (called on the capture thread from the next frame on).
    void setTap(std::function<void(const CameraFrame&)> tap);

    std::uint64_t framesDecoded() const;
    std::uint64_t packetsSkipped() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// The libavdevice input_format name for a V4L2 pixel format ("MJPG" -> "mjpeg",
/// "YUYV" -> "yuyv422"); empty when there is none.
QString ffmpegInputFormatFor(const QString& fourcc);

} // namespace fw::media
