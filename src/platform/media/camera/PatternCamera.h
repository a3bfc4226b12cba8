#pragma once

#include "CameraSource.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fw::media {

/// One stretch of a pattern script.
struct PatternScene {
    enum class Kind {
        MovingSquare,   ///< the still scene with a square crossing it, 8 pixels a frame
        StillNoise,     ///< the still scene with seeded noise of +-`noise` on every value
        BrightnessStep, ///< the still scene, `delta` brighter from frame `stepAt` of the scene on
        NoPixels,       ///< frames without a picture (a device that delivers nothing usable)
    };
    Kind kind = Kind::StillNoise;
    int frames = -1; ///< frames in this scene; -1: for ever (the script stops here)
    int noise = 0;
    std::uint32_t seed = 1;
    int stepAt = 0;
    int delta = 0;
    /// Draw the frame number's bar code. Without it the frames of a still scene without noise
    /// are identical (similarity 1), which a motion detector test needs.
    bool barCode = true;
};

/// A deterministic camera picture: a still scene (gradients and shapes) changed by the scenes
/// in turn, and in the bottom eight rows a bar code of the frame number (16 bits, black and
/// white bars, unless the scene leaves it out), so a test can tell which frame a picture came
/// from (patternFrameNumber).
struct PatternScript {
    QSize size{320, 240};
    double rate = 30; ///< frames per second when running in real time
    std::vector<PatternScene> scenes{PatternScene{}};
};

/// The picture of frame `number` of a script (null for a NoPixels scene).
QImage renderPatternFrame(const PatternScript& script, std::uint64_t number);

/// The frame number a pattern picture carries in its bar code; -1 when it has none.
int patternFrameNumber(const QImage& picture);

/// A camera without hardware: devices with scripts, for tests, screenshots, benchmarks and
/// machines without cameras. Frames are produced either on demand (deliver(), on the calling
/// thread; the default) or, with setRealTime(true), by a thread of its own at the script's
/// rate. Frame times come from an injected clock. It has no controls.
///
/// Same threading contract as CameraSource: calls on the owner's thread, newFrame() queued.
class PatternCamera final : public CameraSource {
    Q_OBJECT

public:
    struct Device {
        CameraDevice info;
        PatternScript script;
        QString openError;          ///< non-empty: open() fails with this reason
        int loseAfterFrames = -1;   ///< the device is lost after this many frames (-1 never)
        QStringList inputs{QStringLiteral("Pattern")};
    };

    explicit PatternCamera(std::vector<Device> devices, QObject* parent = nullptr);
    ~PatternCamera() override;

    /// A single device "Framewell test pattern 1.0" running `script`.
    static std::vector<Device> singleDevice(const PatternScript& script = {});

    void setDevices(std::vector<Device> devices);
    /// The clock that stamps frames (microseconds); the steady clock by default.
    void setClock(std::function<std::int64_t()> clock);
    /// Produce frames on a thread of its own at the script's rate while running.
    void setRealTime(bool on);

    /// Produces `count` frames now (only while running), each announced as a real device
    /// announces it. Returns the number produced.
    int deliver(int count = 1);
    /// Frames produced since start().
    std::uint64_t framesProduced() const;
    /// How often start() was called, and the last capture size asked for (for tests).
    int starts() const { return starts_; }

    std::vector<CameraDevice> devices() override;
    bool open(const CameraDevice& device) override;
    void close() override;
    bool isOpen() const override { return open_ >= 0; }
    CameraDevice device() const override;
    std::vector<CameraFormat> formats() const override;
    QStringList inputs() const override;
    int currentInput() const override { return input_; }
    bool setInput(int index) override;
    std::vector<CameraControl> controls() const override { return {}; }
    bool setControl(std::uint32_t, int) override;
    bool offersConfiguration() const override { return false; }
    CaptureMode captureMode() const override;
    bool setCaptureSize(QSize size) override;
    bool setCaptureMode(const CaptureMode& mode) override;
    bool start() override;
    void stop() override;
    bool isRunning() const override;
    CameraFrame frame() override;
    QImage preview(QSize box) override;
    void setFrameTap(std::function<void(const CameraFrame&)> tap) override;
    QString lastError() const override { return error_; }
    std::int64_t clockNow() const override { return clock_(); }

private:
    struct Runner;
    /// Makes the next frame and publishes it; false once the device is lost.
    bool produce();

    std::vector<Device> devices_;
    int open_ = -1;
    int input_ = 0;
    QSize size_;
    double rate_ = 30;
    bool realTime_ = false;
    int starts_ = 0;
    QString error_;
    std::function<std::int64_t()> clock_;
    std::unique_ptr<Runner> runner_; ///< shared with the producing thread
};

} // namespace fw::media
