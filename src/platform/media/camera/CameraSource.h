#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fw::media {

/// One camera the system offers.
struct CameraDevice {
    QString id;      ///< what opens it: a device node ("/dev/video2") or a pattern's name
    QString name;    ///< the device's own name ("USB 2.0 Camera")
    QString version; ///< driver version ("6.1.0")

    /// The entry of a device list: name, one blank, version.
    QString label() const { return version.isEmpty() ? name : name + QLatin1Char(' ') + version; }
    bool operator==(const CameraDevice&) const = default;
};

/// A picture size a format offers, with the frame rates it offers at that size.
struct CameraFrameSize {
    QSize size;
    std::vector<double> rates; ///< frames per second, highest first; empty when the device does not say
};

/// A capture format of a device (its pixel encoding) with the sizes it can deliver.
struct CameraFormat {
    QString name;   ///< the device's description ("Motion-JPEG", "YUYV 4:2:2")
    QString fourcc; ///< "MJPG", "YUYV", "H264", ...
    QSize minimum;  ///< smallest and largest size
    QSize maximum;
    /// Discrete sizes with their rates; empty when any size from minimum to maximum works.
    std::vector<CameraFrameSize> sizes;
};

/// What the device is set to deliver.
struct CaptureMode {
    QString fourcc;
    QString formatName;
    QSize size;
    double rate = 0; ///< frames per second; 0 when the device does not say
};

/// A device setting ("Brightness", "Exposure, Auto", ...).
struct CameraControl {
    enum class Kind { Integer, Boolean, Menu, Button };
    std::uint32_t id = 0;
    QString name;
    Kind kind = Kind::Integer;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int value = 0;
    std::vector<std::pair<int, QString>> items; ///< menu entries: value and text
    bool readOnly = false;
};

/// One captured picture.
struct CameraFrame {
    QImage image;              ///< Format_BGR888, full size; null when there is none yet
    std::int64_t timeUs = 0;   ///< when it was captured, on the source's clock (microseconds)
    std::uint64_t sequence = 0; ///< counts the frames of a run from 0
    bool isNull() const { return image.isNull(); }
};

/// A camera: lists the devices, opens one, describes and configures it, and streams its
/// pictures. Everything is called on the thread that owns the object (the user-interface
/// thread); a false return or an empty result leaves the reason in lastError().
///
/// Frames are captured and decoded on a thread of the source's own. newFrame() is queued to the
/// owner's thread and at most one is pending at a time, so a slow consumer skips frames and
/// always finds the newest in frame(). The frame tap, when set, is called on the capture thread
/// for every frame in order (to record without gaps); it must return quickly. deviceLost() is
/// queued once when the stream breaks; the source is then stopped.
class CameraSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~CameraSource() override = default;

    /// The cameras now present, in the system's order.
    virtual std::vector<CameraDevice> devices() = 0;

    /// Opens the device to describe and configure it (frames flow only after start()).
    virtual bool open(const CameraDevice& device) = 0;
    /// Stops and closes; nothing when not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual CameraDevice device() const = 0;

    virtual std::vector<CameraFormat> formats() const = 0;
    /// The device's inputs (a TV card's "Composite", "S-Video"); one entry for a plain camera.
    virtual QStringList inputs() const = 0;
    virtual int currentInput() const = 0;
    /// Routes the input; a running stream restarts on it.
    virtual bool setInput(int index) = 0;
    virtual std::vector<CameraControl> controls() const = 0;
    virtual bool setControl(std::uint32_t id, int value) = 0;
    /// Whether the device has settings of its own to offer (controls and a choice of format);
    /// a source without them answers the configuration buttons with "not available".
    virtual bool offersConfiguration() const { return true; }

    virtual CaptureMode captureMode() const = 0;
    /// Keeps the format and takes the size as far as the device allows (the nearest it offers).
    virtual bool setCaptureSize(QSize size) = 0;
    /// Format, size and rate together (the Format dialog's choice).
    virtual bool setCaptureMode(const CaptureMode& mode) = 0;

    /// Starts the stream in the current mode.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    /// The newest frame at full size.
    virtual CameraFrame frame() = 0;
    /// The newest frame scaled to fit in `box` (aspect kept), for the live picture: cheaper
    /// than frame() when the box is smaller than the picture.
    virtual QImage preview(QSize box) = 0;
    /// Sees every frame on the capture thread (null: none).
    virtual void setFrameTap(std::function<void(const CameraFrame&)> tap) = 0;

    virtual QString lastError() const = 0;

    /// Now on the clock that stamps this source's frames (microseconds).
    virtual std::int64_t clockNow() const;

signals:
    /// A new frame is available through frame() (queued; one pending at most).
    void newFrame();
    /// The stream broke (device unplugged, read error); `reason` says why.
    void deviceLost(const QString& reason);

protected:
    /// Queues newFrame() unless one is already pending; callable from any thread.
    void postNewFrame();
    /// Queues `then` (on the owner's thread) and then deviceLost(reason); callable from any thread.
    void postDeviceLost(const QString& reason, std::function<void()> then = {});

private:
    std::atomic<bool> framePending_{false};
};

/// Video-for-Linux cameras: the /dev/video* nodes that capture video, in node order.
std::unique_ptr<CameraSource> createV4l2Camera(QObject* parent = nullptr);

/// Microseconds on the steady clock, the time base of captured frames.
std::int64_t steadyMicroseconds();

} // namespace fw::media
