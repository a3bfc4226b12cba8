#pragma once

#include "AviCodecs.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

namespace fw::media {

/// Sound stored beside the pictures: interleaved signed 16-bit PCM.
struct AviAudioFormat {
    int sampleRate = 0;
    int channels = 0; ///< 0: no sound stream
};

struct AviWriterSettings {
    /// Whole frames per second, 1 to 1000: the stream's scale is 1 and its rate this number.
    int framesPerSecond = 10;
    AviCodec codec = AviCodec::Msvc;
    /// Frame size; left empty, the first appended frame fixes it.
    QSize frameSize;
    AviAudioFormat audio;
    /// Encoding threads; 0 takes one per core. Msvc encodes stretches that start at a key
    /// frame on separate encoders at once; the other codecs use their encoder's own threads.
    int threads = 0;
};

/// Writes an AVI file: one video stream (Microsoft Video 1 with tag "msvc" by default, or
/// Motion JPEG, FFV1, H.264, uncompressed), optionally one 16-bit PCM stream; frames are
/// shown in the order appended, each 1/rate seconds. Past 1 GB the file goes on as OpenDML.
///
///     AviWriter w;
///     if (!w.create(path, 10, AviCodec::Msvc)) report(w.lastError());
///     for (...) if (!w.appendFrame(canvas)) { report(w.lastError()); w.discard(); return; }
///     if (!w.close()) report(w.lastError());
///
/// Threading: all calls come from one thread, the owner (usually the UI thread). Frames are
/// converted, encoded and written on worker threads; appendFrame() only queues the picture (a
/// shallow QImage copy, so the caller may go on drawing into its own) and returns at once
/// while fewer than queueCapacity() frames wait. When the queue is full it waits for room:
/// nothing is ever dropped. A live source that must not wait checks wouldBlock() first and
/// decides itself what to skip. close() waits until everything queued is written.
///
/// Failures: a call that fails returns false and lastError() names the file and the reason;
/// no exception leaves the writer. An encoding or writing failure on a worker is sticky: it
/// shows at the next call. After it, close() keeps what was written as a readable AVI and
/// discard() removes the file.
class AviWriter {
public:
    AviWriter();
    /// Closes (finalises) a file still open.
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    /// Creates the file (an existing one of that name is replaced), whatever its extension.
    /// False with "unable to create AVI file" and the reason when the file cannot be made,
    /// the codec is missing, the rate is out of range or a given size does not suit the codec.
    bool create(const QString& path, int framesPerSecond, AviCodec codec = AviCodec::Msvc);
    bool create(const QString& path, const AviWriterSettings& settings);

    /// Appends `frame` (any format; 24-bit Format_BGR888 avoids a conversion) shown for `count`
    /// frame periods (1 to 10000; msvc, Motion JPEG and uncompressed encode it once). The first frame fixes the size when create() was not given one; every
    /// frame must then have that size. Msvc takes only widths and heights that are multiples
    /// of 4 ("width and height must be multiples of 4"): pad with padToMultipleOf4() first.
    bool appendFrame(const QImage& frame, int count = 1);

    /// Appends `frames` sample frames of interleaved 16-bit sound (channels per the settings).
    bool appendAudio(const std::int16_t* samples, int frames);

    /// True when appendFrame() would wait for the workers now.
    bool wouldBlock() const;
    /// Frames appended and not yet encoded. close() waits for them; a window that must keep
    /// repainting can let events run until this is 0 (a gauge can follow framesWritten()),
    /// after which close() only drains the encoder and writes the index.
    int pendingFrames() const;
    /// Frames that may wait in the queue before appendFrame() waits (set at the first frame).
    int queueCapacity() const;

    /// Writes what is queued, the index and the headers, and closes the file. A file without
    /// frames is a valid AVI too (describing a 4 x 4 picture when no size was ever given). False with lastError() when anything failed since create().
    bool close();
    /// Stops at once, drops what is queued, and removes the file.
    void discard();

    bool isOpen() const;
    QString path() const;
    QString lastError() const;
    QSize frameSize() const;
    /// Frame periods appended so far (counts repeats).
    std::int64_t framesAppended() const;
    /// Frame periods written to the file so far; an encoder with delay (H.264) may hold the
    /// last few until close().
    std::int64_t framesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fw::media
