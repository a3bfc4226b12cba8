#pragma once

#include "camera/FrameTimeline.h"
#include "platform/media/avi/AviCodecs.h"
#include "platform/media/camera/CameraSource.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fw::camera {

/// Records a camera to an AVI file that follows the clock: every frame the camera delivers is
/// laid on the movie's rate by its capture time (FrameTimeline), so a minute recorded plays a
/// minute and the sound, taken from the same moment on, stays in step.
///
///   capture thread --addFrame--> [queue] --recorder thread--> AviWriter --workers--> file
///   owner thread  --addAudio---> [queue] ------------^
///
/// Threading: start(), stop() and the accessors on the owner's thread (the camera window);
/// addFrame() from the camera's capture thread (the frame tap); addAudio() from the owner. The
/// recorder's own thread owns the AVI writer. When the queue holds more than two seconds of
/// frames (the encoder is behind), further frames are not queued but counted (framesSkipped);
/// the timeline then shows the last queued picture longer, so time is never lost. A writing
/// failure is sticky: the thread stops taking frames and `failed` is called on it once.
class MovieRecorder {
public:
    struct Settings {
        QString path;
        int framesPerSecond = 15;
        media::AviCodec codec = media::AviCodec::Mjpeg;
        int sampleRate = 0; ///< 0: no sound stream
        int channels = 0;
        /// Camera frames that may wait for the encoder before further ones are left out;
        /// 0: two seconds' worth. (A producer faster than any camera, such as a test feeding
        /// frames in a loop, raises it.)
        int queueLimit = 0;
    };

    MovieRecorder();
    /// Stops and finalises a recording still running.
    ~MovieRecorder();
    MovieRecorder(const MovieRecorder&) = delete;
    MovieRecorder& operator=(const MovieRecorder&) = delete;

    /// Creates the file and starts the recorder's thread; the movie's time starts at
    /// `startUs`. False with `error` naming the file and the reason.
    bool start(const Settings& settings, std::int64_t startUs, QString& error);
    /// Ends the movie at `stopUs`: the last frame is shown up to then, the file is finalised.
    /// False with `error` when anything failed since start (what was written stays readable).
    bool stop(std::int64_t stopUs, QString& error);
    bool isRecording() const;

    /// A captured frame (any thread; cheap: the picture is shared, not copied).
    void addFrame(const media::CameraFrame& frame);
    /// Sound captured since the start, interleaved 16-bit.
    void addAudio(const std::int16_t* samples, int frames);

    /// Called once on the recorder's thread when writing fails, with the error.
    std::function<void(const QString& error)> failed;

    std::int64_t framesWritten() const;
    std::int64_t framesSkipped() const;

private:
    struct Item {
        media::CameraFrame frame;
        std::vector<std::int16_t> sound;
        bool isSound = false;
    };
    void run(Settings settings, std::int64_t startUs);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable created_;
    std::deque<Item> queue_;
    int queuedFrames_ = 0;
    int queueLimit_ = 30;
    int channels_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    std::int64_t stopUs_ = 0;
    bool createDone_ = false;
    bool broken_ = false;
    QString error_;
    std::int64_t written_ = 0;
    std::int64_t skipped_ = 0;
    std::thread thread_;
};

} // namespace fw::camera
