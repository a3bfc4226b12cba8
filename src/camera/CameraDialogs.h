#pragma once

#include "platform/media/avi/AviCodecs.h"
#include "platform/media/camera/CameraSource.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QSpinBox;

namespace fw::camera {

/// "Source...": the device's own settings (V4L2 controls), changed on the device at once.
/// Sliders for numbers, boxes for switches, lists for menus, buttons for actions; "Defaults"
/// puts every control back to the device's default.
class CameraControlsDialog : public QDialog {
    Q_OBJECT

public:
    CameraControlsDialog(media::CameraSource& camera, std::vector<media::CameraControl> controls, QWidget* parent = nullptr);

    /// The editor widget of each control, in order (for tests).
    std::vector<QWidget*> editors;

private:
    void apply(std::uint32_t id, int value);

    media::CameraSource& camera_;
    std::vector<media::CameraControl> controls_;
};

/// "Format...": the device's formats with their sizes and frame rates; OK chooses one.
class CameraFormatDialog : public QDialog {
    Q_OBJECT

public:
    CameraFormatDialog(std::vector<media::CameraFormat> formats, const media::CaptureMode& current, QWidget* parent = nullptr);

    /// The mode chosen (format, size, rate).
    media::CaptureMode mode() const;

    QComboBox* formatBox;
    QComboBox* sizeBox;  ///< discrete sizes
    QSpinBox* widthBox;  ///< any size within the range (formats without a size list)
    QSpinBox* heightBox;
    QComboBox* rateBox;

private:
    void fillSizes();
    void fillRates();

    std::vector<media::CameraFormat> formats_;
};

/// "Compression...": the movie's video codec: Motion JPEG, Microsoft Video 1 ("msvc") or
/// uncompressed, as far as this system's libavcodec has their encoders.
class CompressionDialog : public QDialog {
    Q_OBJECT

public:
    CompressionDialog(media::AviCodec current, QWidget* parent = nullptr);
    media::AviCodec codec() const;
    /// The codecs offered, in order.
    static std::vector<media::AviCodec> offered();

    QComboBox* codecBox;
};

/// The line of a format list: name, blank, minimum size, " to ", maximum size.
QString formatLine(const media::CameraFormat& format);

} // namespace fw::camera
