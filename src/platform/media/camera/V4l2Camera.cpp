// The Video-for-Linux camera: devices, formats, inputs and controls through V4L2 ioctls on
// the device node; frames through libavdevice's v4l2 input on CaptureStream's thread.
#include "CameraSource.h"
#include "CaptureStream.h"
#include "V4l2Device.h"

#include <QDir>

#include <cmath>

namespace fw::media {

namespace {

// Splits the camera between V4l2Device, used for settings and enumeration, and CaptureStream, used
// for frames; both work on the node whose path is opened_.id.
class V4l2Camera final : public CameraSource {
public:
    using CameraSource::CameraSource;
    // close() stops the stream before the descriptor is closed.
    ~V4l2Camera() override { close(); }

    std::vector<CameraDevice> devices() override
    {
        std::vector<CameraDevice> out;
        // Nodes that cannot be opened or do not capture video are left out of the list.
        for (const QString& node : videoNodes())
            if (auto d = device_.describe(node))
                out.push_back(*d);
        return out;
    }

    bool open(const CameraDevice& device) override
    {
        // Opening again first stops any stream and drops the previous device; after a failure, the
        // camera stays closed and lastError() says why.
        close();
        QString reason;
        if (!device_.open(device.id, reason)) {
            error_ = failure(device, reason);
            return false;
        }
        opened_ = device;
        // The mode is seeded from the driver, so captureMode() is meaningful before the first
        // start().
        mode_ = device_.currentMode();
        return true;
    }

    void close() override
    {
        stop();
        device_.close();
        opened_ = {};
    }

    bool isOpen() const override { return device_.isOpen(); }
    CameraDevice device() const override { return opened_; }
    std::vector<CameraFormat> formats() const override { return device_.formats(); }
    QStringList inputs() const override { return device_.inputs(); }
    // input_ stays -1 until setInput() succeeds; until then the driver is asked.
    int currentInput() const override { return input_ >= 0 ? input_ : device_.currentInput(); }

    bool setInput(int index) override
    {
        QString reason;
        const bool wasRunning = isRunning();
        if (wasRunning)
            stream_.stop(); // the driver refuses a new input while streaming
        const bool ok = device_.setInput(index, reason);
        if (ok)
            input_ = index;
        else
            error_ = failure(opened_, reason);
        // The stream is restarted even when the input change failed, and the result is false if
        // either step failed.
        if (wasRunning)
            return start() && ok;
        return ok;
    }

    std::vector<CameraControl> controls() const override { return device_.controls(); }

    bool setControl(std::uint32_t id, int value) override
    {
        QString reason;
        if (!device_.setControl(id, value, reason)) {
            error_ = failure(opened_, reason);
            return false;
        }
        return true;
    }

    CaptureMode captureMode() const override { return mode_; }

    bool setCaptureSize(QSize size) override
    {
        CaptureMode mode = mode_;
        mode.size = size;
        // The size is snapped to one the current format offers, then to what the driver would
        // accept. If the driver's check fails, the snapped size is kept.
        for (const CameraFormat& f : device_.formats())
            if (f.fourcc == mode_.fourcc)
                mode.size = nearestSize(f, size);
        if (auto tried = device_.trySize(mode.fourcc, mode.size))
            mode.size = *tried;
        return setCaptureMode(mode);
    }

    bool setCaptureMode(const CaptureMode& mode) override
    {
        const bool wasRunning = isRunning();
        if (wasRunning)
            stream_.stop();
        // Nothing is sent to the device here: the mode reaches the driver only as libavdevice
        // options at the next start(), and while stopped this always returns true.
        mode_ = mode;
        for (const CameraFormat& f : device_.formats())
            if (f.fourcc == mode.fourcc)
                mode_.formatName = f.name;
        return wasRunning ? start() : true;
    }

    bool start() override
    {
        if (!isOpen()) {
            error_ = QStringLiteral("No camera is open.");
            return false;
        }
        // Any earlier stream is stopped first, so start() also serves as a restart with new
        // settings.
        stream_.stop();
        CaptureStream::Options options;
        options.inputFormat = QStringLiteral("v4l2");
        options.url = opened_.id;
        // The options reach libavdevice as text, for example video_size "1280x720" and framerate
        // "29.97" (up to six significant digits). No input_format option is added when the mapped
        // name is empty.
        if (mode_.size.isValid())
            options.options.emplace_back(QStringLiteral("video_size"),
                                         QStringLiteral("%1x%2").arg(mode_.size.width()).arg(mode_.size.height()));
        if (const QString name = ffmpegInputFormatFor(mode_.fourcc); !name.isEmpty())
            options.options.emplace_back(QStringLiteral("input_format"), name);
        if (mode_.rate > 0)
            options.options.emplace_back(QStringLiteral("framerate"), QString::number(mode_.rate, 'g', 6));
        if (input_ >= 0)
            options.options.emplace_back(QStringLiteral("channel"), QString::number(input_));
        CaptureStream::Callbacks callbacks;
        callbacks.frameReady = [this] { postNewFrame(); };
        // The stored tap is passed again, so a tap set before start() still reaches the new
        // stream.
        callbacks.tap = tap_;
        callbacks.ended = [this](const QString& reason) {
            postDeviceLost(failure(opened_, reason), [this] { stream_.stop(); });
        };
        QString reason;
        if (!stream_.start(options, std::move(callbacks), reason)) {
            error_ = failure(opened_, reason);
            return false;
        }
        // The driver may have adjusted the request: the picture tells the truth.
        if (stream_.size().isValid())
            mode_.size = stream_.size();
        if (stream_.rate() > 0)
            mode_.rate = stream_.rate();
        return true;
    }

    void stop() override { stream_.stop(); }
    bool isRunning() const override { return stream_.isRunning(); }
    CameraFrame frame() override { return stream_.frame(); }
    QImage preview(QSize box) override { return stream_.preview(box); }

    void setFrameTap(std::function<void(const CameraFrame&)> tap) override
    {
        tap_ = tap;
        stream_.setTap(std::move(tap));
    }

    QString lastError() const override { return error_; }

private:
    static QString failure(const CameraDevice& device, const QString& reason)
    {
        // Gives, for example, Cannot use the camera "Webcam" (/dev/video0): device or resource
        // busy. When the name is empty, the path appears in both places.
        const QString name = device.name.isEmpty() ? QDir::toNativeSeparators(device.id) : device.name;
        return QStringLiteral("Cannot use the camera \"%1\" (%2): %3.").arg(name, QDir::toNativeSeparators(device.id), reason);
    }

    V4l2Device device_;
    CameraDevice opened_;
    CaptureMode mode_;
    // -1 means no input was chosen, so start() sends no channel option.
    int input_ = -1;
    CaptureStream stream_;
    std::function<void(const CameraFrame&)> tap_;
    QString error_;
};

} // namespace

std::unique_ptr<CameraSource> createV4l2Camera(QObject* parent) { return std::make_unique<V4l2Camera>(parent); }

} // namespace fw::media
