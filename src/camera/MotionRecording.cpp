/*
 * Writes motion-detector frames to an msvc AVI file: create() resets the pace, size and counters
 * and opens the writer, append() pads each frame and fits it to the first frame's size before
 * handing it over, and close() finalises only a writer that is open.
 */
#include "MotionRecording.h"

#include "platform/media/avi/FramePadding.h"

#include <QPainter>

namespace fw::camera {

bool MotionRecording::create(const QString& path, int framesPerSecond, QString& error, Pace pace)
{
    // The counters and size are reset before the writer is tried, so a failed create() still
    // leaves them at zero.
    pace_ = pace;
    size_ = QSize();
    appended_ = 0;
    dropped_ = 0;
    if (!writer_.create(path, framesPerSecond, media::AviCodec::Msvc)) {
        error = writer_.lastError();
        return false;
    }
    return true;
}

bool MotionRecording::append(const QImage& frame, QString& error)
{
    // A null frame reports success but counts as neither appended nor dropped.
    if (frame.isNull())
        return true;
    if (pace_ == Pace::Live && writer_.wouldBlock()) {
        ++dropped_;
        return true;
    }
    QImage padded = media::padToMultipleOf4(frame, Qt::black);
    // The first written frame fixes the movie size; if it pads to 640x480 and a later one to
    // 800x600, the later one is drawn at the top left of a black 640x480 canvas and cut.
    if (size_.isEmpty())
        size_ = padded.size();
    if (padded.size() != size_) {
        // The camera changed its size midway: the movie keeps its first size.
        QImage canvas(size_, QImage::Format_BGR888);
        canvas.fill(Qt::black);
        QPainter(&canvas).drawImage(0, 0, padded);
        padded = canvas;
    }
    if (!writer_.appendFrame(padded)) {
        error = writer_.lastError();
        return false;
    }
    ++appended_;
    return true;
}

bool MotionRecording::close(QString& error)
{
    // Closing without an open file succeeds, so close() may follow a failed create() or be called
    // twice.
    if (!writer_.isOpen())
        return true;
    if (!writer_.close()) {
        error = writer_.lastError();
        return false;
    }
    return true;
}

} // namespace fw::camera
