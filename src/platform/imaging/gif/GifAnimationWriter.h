#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace fw::imaging {

struct GifWriterSettings {
    /// "Smaller file": each frame codes only what changed since the frame before (cropped to
    /// the changed rectangle, unchanged pixels transparent, disposal "do not dispose"), and a
    /// frame identical to the one before adds its delay to it instead of being written.
    /// A viewer shows the same pictures either way.
    bool optimize = false;
    /// Threads that reduce the colours of frames ahead of the file; 0 takes one per core.
    int threads = 0;
};

/// Writes an animated GIF89a one frame at a time, so a long animation never sits whole in
/// memory:
///
///     GIF89a, logical screen = the size given, no global colour table
///     [NETSCAPE2.0 loop count 0]                 before the first frame only
///     per frame: graphic control extension (delay, disposal 0, no transparency)
///                image at (0, 0), full screen, its own 256-entry table (quantizeGifFrame)
///     trailer
///
/// (with `optimize`, frames sit at their changed rectangle and may name a transparent entry).
/// The file is written under a temporary name in the target's folder and renamed over the
/// target only by close(), so a failed or abandoned write never harms an existing file.
///
///     GifAnimationWriter w;
///     if (!w.create(path, size)) report(w.lastError());
///     for (...) if (!w.appendFrame(canvas, delay)) { report(w.lastError()); w.discard(); return; }
///     if (!w.close()) report(w.lastError());
///
/// Threading: all calls come from one thread, the owner. Colours are reduced on worker threads
/// (frames in any order) and the file is written on one more thread in frame order;
/// appendFrame() only queues a shallow copy of the picture and returns at once while fewer
/// than queueCapacity() frames wait, else it waits for room. close() waits for everything.
///
/// Failures: a call that fails returns false and lastError() says "Cannot write "FILE":
/// REASON."; a failure on a worker is sticky and shows at the next call.
class GifAnimationWriter {
public:
    GifAnimationWriter();
    /// Discards a file that was not closed.
    ~GifAnimationWriter();
    GifAnimationWriter(const GifAnimationWriter&) = delete;
    GifAnimationWriter& operator=(const GifAnimationWriter&) = delete;

    /// Starts the file for frames of `screen` size (1 to 65535 on each side).
    bool create(const QString& path, QSize screen, const GifWriterSettings& settings = {});
    /// Appends a frame of the screen size (any format; Format_BGR888 avoids a conversion)
    /// shown for `delayCentiseconds` (0 to 65535) hundredths of a second.
    bool appendFrame(const QImage& frame, int delayCentiseconds);
    /// Writes what is queued and the trailer, then puts the file in place of the target.
    bool close();
    /// Stops at once; the temporary file goes and the target stays as it was.
    void discard();

    bool isOpen() const;
    QString path() const;
    QString lastError() const;
    /// Frames appended and not yet written.
    int pendingFrames() const;
    int queueCapacity() const;
    /// Images in the file so far (with `optimize`, merged frames count once).
    int imagesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fw::imaging
