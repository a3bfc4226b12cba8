#pragma once

#include "platform/media/avi/AviWriter.h"

#include <QImage>
#include <QString>

#include <cstdint>

namespace fw::camera {

/// The motion detector's AVI file: Microsoft Video 1 ("msvc") at a whole frame rate, frames
/// written back to back in the order appended (without time stamps of their own, so the
/// recorded stretches play one after the other). Frames are padded with black to the
/// multiples of 4 msvc needs and encoded on the writer's worker threads.
///
/// A live camera must not wait for the encoder (about 110 ms a 1080p frame here): in Live
/// pace a frame that would have to wait is not written but counted in framesDropped(), which
/// the window shows. In Wait pace (the command line on a file) append() waits, so nothing is
/// ever dropped. Owner thread only.
class MotionRecording {
public:
    enum class Pace { Live, Wait };

    /// Creates the file (replacing one of that name). False with `error` naming the file and
    /// the reason.
    bool create(const QString& path, int framesPerSecond, QString& error, Pace pace = Pace::Live);
    /// Appends one stamped frame. False with `error` when writing failed (the file stays
    /// readable up to there; close() it).
    bool append(const QImage& frame, QString& error);
    /// Writes everything queued and finalises; false with `error` when anything failed.
    bool close(QString& error);
    bool isOpen() const { return writer_.isOpen(); }
    QString path() const { return writer_.path(); }

    std::int64_t framesAppended() const { return appended_; }
    std::int64_t framesDropped() const { return dropped_; }
    std::int64_t framesWritten() const { return writer_.framesWritten(); }

private:
    media::AviWriter writer_;
    Pace pace_ = Pace::Live;
    QSize size_;
    std::int64_t appended_ = 0;
    std::int64_t dropped_ = 0;
};

} // namespace fw::camera
