/*
 * A recorder thread owns the AVI writer. start() launches it and blocks until it has tried to
 * create the file. addFrame() and addAudio() append items to one queue under a single mutex. run()
 * pops them in order, laying each frame on the FrameTimeline and writing the previously held
 * picture once for each slot the timeline returns. stop() sets stopping_ and wakes the thread,
 * which drains the queue, writes the last picture up to the stop time, closes the file and leaves
 * any error for stop() to report.
 */
#include "MovieRecorder.h"

#include "platform/media/avi/AviWriter.h"
#include "platform/media/avi/FramePadding.h"

#include <QPainter>

#include <algorithm>

namespace fw::camera {

namespace {

/// A frame on a canvas of the movie's size: padded with black where it is smaller (codecs
/// that need sizes in multiples of 2 or 4), cut where a size change made it larger.
QImage onCanvas(const QImage& frame, QSize size)
{
    // A frame already of the movie's size and format is returned unchanged, without painting.
    if (frame.size() == size && frame.format() == QImage::Format_BGR888)
        return frame;
    QImage canvas(size, QImage::Format_BGR888);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    // Drawing at the origin clips: a 1280x720 frame on a 640x480 canvas keeps only its top-left
    // 640x480.
    p.drawImage(0, 0, frame);
    return canvas;
}

} // namespace

MovieRecorder::MovieRecorder() = default;

MovieRecorder::~MovieRecorder()
{
    // The destructor ends the movie at the current steady time and discards any error.
    QString ignored;
    if (isRecording())
        stop(media::steadyMicroseconds(), ignored);
}

bool MovieRecorder::isRecording() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

std::int64_t MovieRecorder::framesWritten() const
{
    std::lock_guard lock(mutex_);
    return written_;
}

std::int64_t MovieRecorder::framesSkipped() const
{
    std::lock_guard lock(mutex_);
    return skipped_;
}

bool MovieRecorder::start(const Settings& settings, std::int64_t startUs, QString& error)
{
    if (isRecording()) {
        error = QStringLiteral("A recording is already running.");
        return false;
    }
    // A thread that ended on its own (after a failed creation) is still joinable; assigning a new
    // std::thread over a joinable one would call std::terminate.
    if (thread_.joinable())
        thread_.join();
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        queuedFrames_ = 0;
        // With no limit given the queue holds two seconds of frames but at least 4: 15 fps gives
        // 30, 1 fps gives max(4, 2) = 4.
        queueLimit_ = settings.queueLimit > 0 ? settings.queueLimit : std::max(4, 2 * settings.framesPerSecond);
        channels_ = settings.channels;
        stopping_ = false;
        createDone_ = false;
        broken_ = false;
        error_.clear();
        written_ = 0;
        skipped_ = 0;
        running_ = true;
    }
    thread_ = std::thread([this, settings, startUs] { run(settings, startUs); });
    std::unique_lock lock(mutex_);
    // run() sets createDone_ only after trying to create the file, so on return start() knows
    // whether creation succeeded.
    created_.wait(lock, [this] { return createDone_; });
    if (broken_) {
        error = error_;
        lock.unlock();
        // run() has already returned on a failed creation, so this join does not wait on any
        // writing.
        thread_.join();
        return false;
    }
    return true;
}

void MovieRecorder::addFrame(const media::CameraFrame& frame)
{
    if (frame.image.isNull())
        return;
    std::lock_guard lock(mutex_);
    if (!running_ || stopping_ || broken_)
        return;
    // queuedFrames_ counts frames only; sound items never count against the limit and are never
    // skipped.
    if (queuedFrames_ >= queueLimit_) {
        ++skipped_; // the encoder is behind: the timeline repeats the last queued picture
        return;
    }
    queue_.push_back({frame, {}, false});
    ++queuedFrames_;
    wake_.notify_one();
}

void MovieRecorder::addAudio(const std::int16_t* samples, int frames)
{
    if (!samples || frames <= 0)
        return;
    std::lock_guard lock(mutex_);
    if (!running_ || stopping_ || broken_)
        return;
    Item item;
    item.isSound = true;
    // A block of `frames` sample frames holds frames x channels samples; with no channels it is
    // taken as mono.
    item.sound.assign(samples, samples + std::size_t(frames) * std::size_t(std::max(1, channels_)));
    queue_.push_back(std::move(item));
    wake_.notify_one();
}

bool MovieRecorder::stop(std::int64_t stopUs, QString& error)
{
    {
        std::lock_guard lock(mutex_);
        // A thread that finished by itself still gets joined below, so its error reaches the
        // caller.
        if (!running_ && !thread_.joinable())
            return true;
        // Setting stopping_ refuses further frames and sound, but items already queued are still
        // written: run() finishes only once the queue is empty.
        stopping_ = true;
        stopUs_ = stopUs;
        wake_.notify_one();
    }
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    // Cleared here as well because run() may still have been running when stopping_ was set.
    running_ = false;
    if (!error_.isEmpty()) {
        error = error_;
        return false;
    }
    return true;
}

void MovieRecorder::run(Settings settings, std::int64_t startUs)
{
    media::AviWriter writer;
    media::AviWriterSettings ws;
    ws.framesPerSecond = settings.framesPerSecond;
    ws.codec = settings.codec;
    ws.audio = {settings.sampleRate, settings.channels};
    const bool created = writer.create(settings.path, ws);
    {
        std::lock_guard lock(mutex_);
        // createDone_ is set under the mutex before the notify, so start()'s wait predicate cannot
        // miss it.
        createDone_ = true;
        if (!created) {
            broken_ = true;
            running_ = false;
            error_ = writer.lastError();
        }
    }
    created_.notify_all();
    if (!created)
        return;

    const int multiple = media::aviCodecInfo(settings.codec).sizeMultiple;
    FrameTimeline timeline(settings.framesPerSecond, startUs);
    QImage held;
    QSize movieSize;
    QString failure;
    bool reported = false;
    // Writes the held picture for `count` timeline slots; a count of zero or less, no picture yet,
    // or an earlier failure writes nothing.
    auto write = [&](std::int64_t count) {
        if (count <= 0 || held.isNull() || !failure.isEmpty())
            return;
        if (!writer.appendFrame(held, int(std::min<std::int64_t>(count, 10000))))
            failure = writer.lastError();
        else {
            std::lock_guard lock(mutex_);
            written_ += count;
        }
    };

    while (true) {
        Item item;
        bool finishing = false;
        std::int64_t stopAt = 0;
        {
            std::unique_lock lock(mutex_);
            // The thread sleeps until an item arrives or stop is requested.
            wake_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            if (queue_.empty()) {
                finishing = true;
                stopAt = stopUs_;
            } else {
                item = std::move(queue_.front());
                queue_.pop_front();
                if (!item.isSound)
                    --queuedFrames_;
            }
        }
        if (finishing) {
            // The last held picture fills the slots up to the stop time.
            write(timeline.finish(stopAt));
            break;
        }
        if (!failure.isEmpty())
            continue; // drain the queue; nothing more is written
        if (item.isSound) {
            // Sound sizes are in samples; dividing by the channel count gives sample frames, e.g.
            // 2048 stereo samples are 1024.
            if (settings.channels > 0 && !writer.appendAudio(item.sound.data(), int(item.sound.size()) / settings.channels))
                failure = writer.lastError();
        } else {
            if (movieSize.isEmpty())
                movieSize = media::paddedSize(item.frame.image.size(), multiple);
            // The slots up to this frame's capture time belong to the picture held before it, so
            // they are written before `held` is replaced; for the first frame nothing is held and
            // nothing is written.
            write(timeline.arrive(item.frame.timeUs));
            held = onCanvas(item.frame.image, movieSize);
        }
        // `failed` is called at most once, on this thread, and only when set.
        if (!failure.isEmpty() && !reported && failed) {
            reported = true;
            failed(failure);
        }
    }
    // The file is closed even after a failure so what was written stays readable.
    const bool closed = writer.close();
    std::lock_guard lock(mutex_);
    // A writing failure is reported in preference to a closing error.
    if (!failure.isEmpty())
        error_ = failure;
    else if (!closed)
        error_ = writer.lastError();
    // Cleared here so isRecording() turns false once the thread ends, even before stop().
    running_ = false;
}

} // namespace fw::camera
