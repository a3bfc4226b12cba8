#pragma once

#include "CameraSource.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace fw::media {

/// A Video-for-Linux device node opened for its ioctls: what it is, its formats, inputs and
/// controls, and its current capture mode. Frames are read elsewhere (libavdevice opens the
/// node a second time); V4L2 allows that, and settings made here apply to the stream.
/// Not thread-safe; the camera calls it from its owner thread.
class V4l2Device {
public:
    V4l2Device() = default;
    ~V4l2Device();
    V4l2Device(const V4l2Device&) = delete;
    V4l2Device& operator=(const V4l2Device&) = delete;

    /// Opens the node; false with `error` saying why (busy, no permission, not a camera).
    bool open(const QString& node, QString& error);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    /// Name and driver version, when the node captures video (metadata nodes do not).
    std::optional<CameraDevice> describe(const QString& node) const;

    std::vector<CameraFormat> formats() const;
    QStringList inputs() const;
    int currentInput() const;
    bool setInput(int index, QString& error);
    std::vector<CameraControl> controls() const;
    bool setControl(std::uint32_t id, int value, QString& error);

    /// The format and size set now, and the frame rate.
    CaptureMode currentMode() const;
    /// What the driver makes of a request (VIDIOC_TRY_FMT); nothing changes.
    std::optional<QSize> trySize(const QString& fourcc, QSize size) const;

private:
    int fd_ = -1;
};

/// The video nodes under /dev ("video0", "video2", ...) in node-number order.
QStringList videoNodes(const QString& devDir = QStringLiteral("/dev"));

/// True when a node with these capability bits captures video frames (not metadata, not
/// output only). `deviceCaps` counts when `capabilities` has V4L2_CAP_DEVICE_CAPS.
bool capturesVideo(std::uint32_t capabilities, std::uint32_t deviceCaps);

/// A V4L2 version number as text ("6.1.0").
QString versionText(std::uint32_t version);

/// Four-character code as text ("MJPG").
QString fourccText(std::uint32_t fourcc);

/// The size of `format` nearest to `wanted`: the smallest offered size at least as large on
/// both sides, else the largest offered; within the range for a stepwise format.
QSize nearestSize(const CameraFormat& format, QSize wanted);

} // namespace fw::media
