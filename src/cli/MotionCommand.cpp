/*
 * Runs the motion detector headlessly, either on each frame of a decoded video file or on frames a
 * camera delivers inside an event loop. Both paths parse the same Options, build one MotionRun and
 * call begin() once, frame() for each picture in time order, and finish() once at the end.
 * MotionRun is also the detector's Timer: start() and stop() only record state, and frame()
 * decides whether the five-second period has run out by comparing the frames' own timestamps,
 * never the wall clock. On a camera, a SIGINT handler sets a shared atomic flag that a polling
 * timer reads to end the loop, so the output file is still closed properly.
 */
#include "MotionCommand.h"

#include "CliCommands.h"
#include "camera/DateStamp.h"
#include "camera/DateTimeTexts.h"
#include "camera/MotionDetector.h"
#include "camera/MotionRecording.h"
#include "platform/media/camera/CameraSource.h"
#include "platform/media/player/VideoDecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <optional>

namespace fw::cli {

namespace {

// Printed after every command-line error and for --help. The second form is the camera run, the
// only one that accepts --seconds.
const char kUsage[] = "usage: motion INPUT --out FILE.avi [--fps N] [--width W --height H] [--csv FILE]\n"
                      "       motion --camera DEVICE --out FILE.avi [--fps N] [--width W --height H] [--csv FILE] [--seconds S]";

// Five seconds in microseconds, the same unit as the frame times frame() receives.
constexpr std::int64_t kTimerUs = 5'000'000; ///< the detector's learning and recording period

// Filled by parse(). Exactly one of input and camera ends up non-empty.
struct Options {
    QString input;
    QString camera;
    QString out;
    QString csv;
    int fps = 10;
    QSize size; ///< empty: as delivered
    double seconds = 0; ///< camera only; 0: until interrupted
};

/// Parses the command line; a message for a wrong one.
std::optional<QString> parse(const QStringList& args, Options& o)
{
    // Arguments that do not start with "--" are collected here. Width and height stay separate
    // until parse() has checked that both were given.
    QStringList files;
    int width = 0, height = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Every option in this list consumes the next argument, so its presence is checked before
        // anything reads it.
        const bool needsValue = QStringList{QStringLiteral("--out"), QStringLiteral("--fps"), QStringLiteral("--width"),
                                            QStringLiteral("--height"), QStringLiteral("--csv"), QStringLiteral("--camera"),
                                            QStringLiteral("--seconds")}
                                    .contains(a);
        if (needsValue && i + 1 >= args.size())
            return a + QStringLiteral(" needs a value");
        // Advances i onto the value, so the loop's own ++i steps past it, and the error messages
        // that follow quote args[i], the value. Example: "--fps 0" parses, but 0 < 1, so parse()
        // returns "invalid --fps \"0\"".
        auto number = [&](int min, int max, int& value) -> bool {
            bool ok = false;
            value = args[++i].toInt(&ok);
            return ok && value >= min && value <= max;
        };
        if (a == QLatin1String("--out"))
            o.out = args[++i];
        else if (a == QLatin1String("--csv"))
            o.csv = args[++i];
        else if (a == QLatin1String("--camera"))
            o.camera = args[++i];
        else if (a == QLatin1String("--fps")) {
            if (!number(1, 1000, o.fps))
                return QStringLiteral("invalid --fps \"%1\" (expected 1 to 1000)").arg(args[i]);
        } else if (a == QLatin1String("--width")) {
            if (!number(1, 16384, width))
                return QStringLiteral("invalid --width \"%1\" (expected 1 to 16384)").arg(args[i]);
        } else if (a == QLatin1String("--height")) {
            if (!number(1, 16384, height))
                return QStringLiteral("invalid --height \"%1\" (expected 1 to 16384)").arg(args[i]);
        } else if (a == QLatin1String("--seconds")) {
            bool ok = false;
            o.seconds = args[++i].toDouble(&ok);
            // The negated comparison also rejects a NaN, which a plain `o.seconds <= 0` test would
            // let through.
            if (!ok || !(o.seconds > 0) || o.seconds > 1e7)
                return QStringLiteral("invalid --seconds \"%1\" (expected a positive number)").arg(args[i]);
        } else if (a.startsWith(QLatin1String("--")))
            return QStringLiteral("unknown option \"%1\"").arg(a);
        else
            files << a;
    }
    // Checks that the arguments combine sensibly: one INPUT or a camera but not both, a required
    // --out, width and height given together or not at all, and --seconds only with a camera.
    if (o.camera.isEmpty() && files.size() != 1)
        return QStringLiteral("expected one INPUT, or --camera DEVICE");
    if (!o.camera.isEmpty() && !files.isEmpty())
        return QStringLiteral("give either INPUT or --camera, not both");
    if (o.out.isEmpty())
        return QStringLiteral("--out is required");
    if ((width > 0) != (height > 0))
        return QStringLiteral("--width and --height go together");
    if (o.seconds > 0 && o.camera.isEmpty())
        return QStringLiteral("--seconds is for a camera");
    if (!files.isEmpty())
        o.input = files.first();
    if (width > 0)
        o.size = QSize(width, height);
    return std::nullopt;
}

/// The detector, its timer on the frames' own clock, the writer and the reports.
class MotionRun : public camera::MotionDetector::Timer {
public:
    // Keeps references to the options and the output streams, so all three must outlive the run.
    // Pace is passed to the recording when begin() creates it.
    MotionRun(const Options& options, QTextStream& out, QTextStream& err, camera::MotionRecording::Pace pace)
        : options_(options), out_(out), err_(err), pace_(pace)
    {
    }

    bool isActive() const override { return timerActive_; }
    // Called by the detector. The timer's start is the time of the frame being processed, because
    // frame() sets now_ before the detector sees that frame.
    void start() override
    {
        timerActive_ = true;
        timerStart_ = now_;
    }
    void stop() override { timerActive_ = false; }

    // Opens the CSV file and writes its header before creating the recording. Any failure is
    // reported on err and returns false, and the caller must not call frame() afterwards.
    bool begin()
    {
        if (!options_.csv.isEmpty()) {
            csvFile_.setFileName(options_.csv);
            if (!csvFile_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
                err_ << "framewell-cli motion: cannot write \"" << QDir::toNativeSeparators(options_.csv) << "\": "
                     << csvFile_.errorString() << "\n";
                return false;
            }
            csv_.setDevice(&csvFile_);
            csv_ << "frame,time,similarity,threshold\n";
        }
        QString error;
        if (!recording_.create(options_.out, options_.fps, error, pace_)) {
            err_ << "framewell-cli motion: " << error << "\n";
            return false;
        }
        detector_.reset();
        return true;
    }

    /// One frame at `timeUs` on the input's clock. False when writing failed (reported).
    bool frame(QImage picture, std::int64_t timeUs)
    {
        // Set first so that a start() the detector makes while handling this frame uses this
        // frame's time.
        now_ = timeUs;
        // The timer fires before a frame that comes 5 s or more after it started.
        if (timerActive_ && now_ - timerStart_ >= kTimerUs) {
            // Read before timerFired(), which can switch the detector back to learning. Example:
            // the timer started at 2.0 s and a frame arrives at 7.04 s; 5.04 s ≥ 5 s, so the timer
            // fires, and a running recording is reported as ending at 7.000 s rather than at the
            // frame's time.
            const bool wasRecording = !detector_.Learning;
            detector_.timerFired();
            if (wasRecording)
                endRecording(timerStart_ + kTimerUs);
        }
        // Scaling happens only when --width/--height were given and the size differs. A null
        // picture goes to the detector unchanged.
        if (!picture.isNull() && options_.size.isValid() && picture.size() != options_.size)
            picture = picture.scaled(options_.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!picture.isNull())
            picture = picture.convertToFormat(QImage::Format_BGR888);
        const camera::MotionDetector::Step step = detector_.processFrame(picture);
        // A skipped frame writes no CSV row, does not advance the frame counter and does not
        // update lastTime_.
        if (step.skipped)
            return true;
        // The frame that switches the detector into recording mode opens a new numbered recording
        // and marks where it starts.
        if (step.modeChanged && step.mode == camera::MotionDetector::Mode::Recording) {
            ++recordings_;
            recordingStart_ = now_;
            recordingFrames_ = 0;
        }
        // csv_ has a device only when begin() opened the --csv file.
        if (csv_.device())
            csv_ << frames_ << ',' << QString::number(double(now_) / 1e6, 'f', 6) << ','
                 << QString::number(step.similarity, 'g', 10) << ',' << QString::number(detector_.Threshold, 'g', 10) << '\n';
        ++frames_;
        if (step.write) {
            // The stamp shows the current wall-clock date and time, not the frame's media time.
            camera::drawStamp(picture, texts_.dateTimeText(texts_.now()));
            QString error;
            if (!recording_.append(picture, error)) {
                err_ << "framewell-cli motion: " << error << "\n";
                return false;
            }
            ++recordingFrames_;
        }
        // Remembered for finish(), which ends an open recording at the last processed frame.
        lastTime_ = now_;
        return true;
    }

    /// The input ended at `timeUs`; a recording still running ends with it.
    bool finish()
    {
        // The timer running while the detector is not learning means a recording is still open.
        // finish() always closes the recording and flushes the CSV, even when closing fails.
        if (timerActive_ && !detector_.Learning)
            endRecording(lastTime_);
        QString error;
        const bool closed = recording_.close(error);
        if (csv_.device())
            csv_.flush();
        if (!closed) {
            err_ << "framewell-cli motion: " << error << "\n";
            return false;
        }
        // Dropped frames are reported only as a warning. The run still counts as successful.
        if (recording_.framesDropped() > 0)
            err_ << "framewell-cli motion: " << recording_.framesDropped()
                 << " frames were not written: the encoder could not keep up with the camera\n";
        return true;
    }

    std::int64_t frames() const { return frames_; }

private:
    // Prints one line per recording, with times in seconds to three decimals. The flush makes each
    // line visible while a camera run is still going.
    void endRecording(std::int64_t endUs)
    {
        out_ << "recording " << recordings_ << ": " << QString::number(double(recordingStart_) / 1e6, 'f', 3) << " s to "
             << QString::number(double(endUs) / 1e6, 'f', 3) << " s, " << recordingFrames_ << " frames\n";
        out_.flush();
    }

    const Options& options_;
    QTextStream& out_;
    QTextStream& err_;
    camera::MotionRecording::Pace pace_;
    // The detector is given this object as its Timer.
    camera::MotionDetector detector_{*this};
    camera::MotionRecording recording_;
    camera::DateTimeTexts texts_;
    QFile csvFile_;
    QTextStream csv_;
    bool timerActive_ = false;
    std::int64_t timerStart_ = 0;
    std::int64_t now_ = 0;
    std::int64_t lastTime_ = 0;
    std::int64_t frames_ = 0;
    int recordings_ = 0;
    std::int64_t recordingStart_ = 0;
    std::int64_t recordingFrames_ = 0;
};

// Written from the SIGINT handler, so it is atomic. The camera loop's poll timer reads it every
// 100 ms.
std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) { interrupted.store(true); }

// Decodes every frame and feeds it in order. Pace::Wait is passed to the recording so that no
// frame of a file is dropped.
int runOnFile(const Options& o, QTextStream& out, QTextStream& err)
{
    media::VideoDecoder decoder;
    QString error;
    if (!decoder.open(o.input, error)) {
        err << "framewell-cli motion: " << error << "\n";
        return kExitFailure;
    }
    MotionRun run(o, out, err, camera::MotionRecording::Pace::Wait);
    if (!run.begin())
        return kExitFailure;
    // Every frame in order, on the file's media time (100 ns units) turned into microseconds.
    while (true) {
        // Example: a media time of 12,500,000 (1.25 s in 100 ns units) becomes 1,250,000 µs. When
        // a frame fails, finish() still closes the files, but the exit code is failure whatever it
        // returns.
        if (!run.frame(decoder.currentImage(), decoder.currentTime() / 10))
            return run.finish(), kExitFailure;
        media::MediaTime next = 0;
        // When no next frame exists, the loop ends after the last frame has been processed.
        if (!decoder.peekNext(next))
            break;
        decoder.advance();
    }
    return run.finish() ? kExitOk : kExitFailure;
}

} // namespace

// Parses the arguments again because it can be called directly with any CameraSource. A device
// listed by the camera with the same id is used; otherwise a device is built from the id itself.
int runMotionOnCamera(media::CameraSource& camera, const QStringList& args, QTextStream& out, QTextStream& err)
{
    Options o;
    if (const auto problem = parse(args, o)) {
        err << "framewell-cli motion: " << *problem << "\n" << kUsage << "\n";
        return kExitUsage;
    }
    media::CameraDevice device;
    for (const media::CameraDevice& d : camera.devices())
        if (d.id == o.camera)
            device = d;
    if (device.id.isEmpty())
        device = {o.camera, QDir::toNativeSeparators(o.camera), {}};
    if (!camera.open(device)) {
        err << "framewell-cli motion: " << camera.lastError() << "\n";
        return kExitFailure;
    }
    // Only requests a capture size. Frames of another size are still scaled in frame().
    if (o.size.isValid())
        camera.setCaptureSize(o.size);
    MotionRun run(o, out, err, camera::MotionRecording::Pace::Live);
    if (!run.begin())
        return kExitFailure;
    // The recording file already exists at this point, so finish() closes it before returning
    // failure.
    if (!camera.start()) {
        err << "framewell-cli motion: " << camera.lastError() << "\n";
        run.finish();
        return kExitFailure;
    }

    QEventLoop loop;
    int code = kExitOk;
    // The first frame's time becomes 0, so detector times start at zero just as they do for a
    // file.
    std::int64_t first = -1;
    QObject::connect(&camera, &media::CameraSource::newFrame, &loop, [&] {
        const media::CameraFrame f = camera.frame();
        if (first < 0)
            first = f.timeUs;
        if (!run.frame(f.image, f.timeUs - first)) {
            code = kExitFailure;
            loop.quit();
        }
    });
    QObject::connect(&camera, &media::CameraSource::deviceLost, &loop, [&](const QString& reason) {
        err << "framewell-cli motion: " << reason << "\n";
        code = kExitFailure;
        loop.quit();
    });
    QTimer poll; // Ctrl+C ends the run cleanly: the file is finalised
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (interrupted.load())
            loop.quit();
    });
    poll.start(100);
    // Quits the loop once the given number of seconds has passed on the wall clock.
    if (o.seconds > 0)
        QTimer::singleShot(int(o.seconds * 1000), &loop, &QEventLoop::quit);
    // Cleared before the handler is installed, so an interrupt from an earlier run cannot end this
    // one at once. The previous handler is restored after the loop.
    interrupted.store(false);
    auto previous = std::signal(SIGINT, onInterrupt);
    loop.exec();
    std::signal(SIGINT, previous);
    // The camera is closed before the file is finalised. A frame or camera failure has already set
    // code, and a close failure sets it too.
    camera.close();
    if (!run.finish())
        code = kExitFailure;
    return code;
}

// --help anywhere on the command line wins, even over other errors.
int runMotion(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.contains(QStringLiteral("--help"))) {
        out << kUsage << "\n";
        return kExitOk;
    }
    Options o;
    if (const auto problem = parse(args, o)) {
        err << "framewell-cli motion: " << *problem << "\n" << kUsage << "\n";
        return kExitUsage;
    }
    if (!o.camera.isEmpty()) {
        // The camera object lives only for this call.
        auto camera = media::createV4l2Camera();
        return runMotionOnCamera(*camera, args, out, err);
    }
    return runOnFile(o, out, err);
}

} // namespace fw::cli
