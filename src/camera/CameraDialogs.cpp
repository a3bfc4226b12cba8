/*
 * Builds the three camera configuration dialogs and a format-list helper. CompressionDialog lists
 * only the AVI codecs the system can encode and keeps each codec's enum as int item data.
 * CameraControlsDialog turns each device control into a slider, check box, list or button whose
 * changes go straight to the camera through apply, so nothing is left to commit on close.
 * CameraFormatDialog cascades format, size and rate lists: a format change refills sizes and
 * rates, a size change refills rates, and mode() reads the chosen combination back.
 */
#include "CameraDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace fw::camera {

using media::CameraControl;
using media::CameraFormat;

// Filters a fixed order (Motion JPEG, then Microsoft Video 1, then uncompressed) by
// aviCodecAvailable. If only the first and last are available, the result has those two in that
// order.
std::vector<media::AviCodec> CompressionDialog::offered()
{
    std::vector<media::AviCodec> out;
    for (media::AviCodec c : {media::AviCodec::Mjpeg, media::AviCodec::Msvc, media::AviCodec::Uncompressed})
        if (media::aviCodecAvailable(c))
            out.push_back(c);
    return out;
}

CompressionDialog::CompressionDialog(media::AviCodec current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Video Compression"));
    auto* form = new QFormLayout(this);
    codecBox = new QComboBox;
    // The first item added becomes current on its own, so a current codec that is not offered
    // leaves the dialog on the first offered one.
    for (media::AviCodec c : offered()) {
        codecBox->addItem(media::aviCodecInfo(c).label, int(c));
        if (c == current)
            codecBox->setCurrentIndex(codecBox->count() - 1);
    }
    form->addRow(QStringLiteral("Compressor:"), codecBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

media::AviCodec CompressionDialog::codec() const { return media::AviCodec(codecBox->currentData().toInt()); }

// E.g. a format named "YUYV" with minimum 160x120 and maximum 1280x720 gives "YUYV 160x120 to
// 1280x720".
QString formatLine(const CameraFormat& f)
{
    return QStringLiteral("%1 %2x%3 to %4x%5")
        .arg(f.name)
        .arg(f.minimum.width())
        .arg(f.minimum.height())
        .arg(f.maximum.width())
        .arg(f.maximum.height());
}

CameraControlsDialog::CameraControlsDialog(media::CameraSource& camera, std::vector<CameraControl> controls, QWidget* parent)
    : QDialog(parent), camera_(camera), controls_(std::move(controls))
{
    setWindowTitle(QStringLiteral("Video Source"));
    auto* outer = new QVBoxLayout(this);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // Each control gets exactly one editor, pushed in the same order, so editors[i] belongs to
    // controls_[i]; the Defaults handler relies on that pairing.
    for (const CameraControl& c : controls_) {
        QWidget* editor = nullptr;
        const std::uint32_t id = c.id;
        switch (c.kind) {
        case CameraControl::Kind::Integer: {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setRange(c.minimum, c.maximum);
            slider->setSingleStep(c.step);
            slider->setValue(c.value);
            auto* value = new QLabel(QString::number(c.value));
            value->setMinimumWidth(40);
            h->addWidget(slider, 1);
            h->addWidget(value);
            // Every slider move, dragging included, is sent to the device at once and echoed in
            // the label beside it.
            connect(slider, &QSlider::valueChanged, this, [this, id, value](int v) {
                value->setText(QString::number(v));
                apply(id, v);
            });
            editor = slider;
            form->addRow(c.name + QLatin1Char(':'), row);
            break;
        }
        case CameraControl::Kind::Boolean: {
            auto* box = new QCheckBox;
            box->setChecked(c.value != 0);
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { apply(id, on ? 1 : 0); });
            editor = box;
            form->addRow(c.name + QLatin1Char(':'), box);
            break;
        }
        case CameraControl::Kind::Menu: {
            auto* box = new QComboBox;
            for (const auto& [value, text] : c.items) {
                box->addItem(text, value);
                if (value == c.value)
                    box->setCurrentIndex(box->count() - 1);
            }
            // activated fires only on a user choice, so filling and preselecting the list above
            // sends nothing to the device.
            connect(box, &QComboBox::activated, this, [this, id, box](int i) { apply(id, box->itemData(i).toInt()); });
            editor = box;
            form->addRow(c.name + QLatin1Char(':'), box);
            break;
        }
        case CameraControl::Kind::Button: {
            auto* button = new QPushButton(c.name);
            connect(button, &QPushButton::clicked, this, [this, id] { apply(id, 1); });
            editor = button;
            form->addRow(QString(), button);
            break;
        }
        }
        editor->setEnabled(!c.readOnly);
        editors.push_back(editor);
    }
    area->setWidget(page);
    outer->addWidget(area, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* defaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
    // Setting a slider or check box fires its own change signal, which calls apply. A list's
    // setCurrentIndex does not fire activated, so lists call apply themselves. A default missing
    // from a list selects its first entry, but the default value is still sent.
    connect(defaults, &QPushButton::clicked, this, [this] {
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            const CameraControl& c = controls_[i];
            if (c.readOnly || c.kind == CameraControl::Kind::Button)
                continue;
            if (auto* slider = qobject_cast<QSlider*>(editors[i]))
                slider->setValue(c.defaultValue);
            else if (auto* box = qobject_cast<QCheckBox*>(editors[i]))
                box->setChecked(c.defaultValue != 0);
            else if (auto* list = qobject_cast<QComboBox*>(editors[i])) {
                list->setCurrentIndex(std::max(0, list->findData(c.defaultValue)));
                apply(c.id, c.defaultValue);
            }
        }
    });
    // The Close button has the reject role; it still ends with accept, since every change has
    // already reached the device.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    outer->addWidget(buttons);
    // Height is 80 pixels plus 34 per control, capped at 600: 10 controls give 420, while 16 would
    // give 624 and get 600.
    resize(420, std::min(600, 80 + 34 * int(controls_.size())));
}

void CameraControlsDialog::apply(std::uint32_t id, int value)
{
    camera_.setControl(id, value); // a refused value leaves the device as it was; the editor shows the try
}

CameraFormatDialog::CameraFormatDialog(std::vector<CameraFormat> formats, const media::CaptureMode& current, QWidget* parent)
    : QDialog(parent), formats_(std::move(formats))
{
    setWindowTitle(QStringLiteral("Video Format"));
    auto* form = new QFormLayout(this);
    formatBox = new QComboBox;
    for (const CameraFormat& f : formats_)
        formatBox->addItem(QStringLiteral("%1 (%2)").arg(f.name, f.fourcc));
    sizeBox = new QComboBox;
    auto* custom = new QWidget;
    auto* h = new QHBoxLayout(custom);
    h->setContentsMargins(0, 0, 0, 0);
    widthBox = new QSpinBox;
    heightBox = new QSpinBox;
    widthBox->setRange(1, 16384);
    heightBox->setRange(1, 16384);
    h->addWidget(widthBox);
    h->addWidget(new QLabel(QStringLiteral("x")));
    h->addWidget(heightBox);
    rateBox = new QComboBox;
    form->addRow(QStringLiteral("Format:"), formatBox);
    form->addRow(QStringLiteral("Size:"), sizeBox);
    form->addRow(QStringLiteral("Custom size:"), custom);
    form->addRow(QStringLiteral("Frame rate:"), rateBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // The initial choice follows current in order. First the format with the same fourcc is picked
    // (the last one if several match), then the size by its "W x H" text, then the rate within
    // 0.01. Each list is refilled before it is searched.
    for (int i = 0; i < int(formats_.size()); ++i)
        if (formats_[std::size_t(i)].fourcc == current.fourcc)
            formatBox->setCurrentIndex(i);
    fillSizes();
    const int s = sizeBox->findText(QStringLiteral("%1 x %2").arg(current.size.width()).arg(current.size.height()));
    if (s >= 0)
        sizeBox->setCurrentIndex(s);
    // The spin boxes get the current size even when a size list is shown. fillSizes has already
    // set their range, so a value outside it is clamped.
    widthBox->setValue(current.size.width());
    heightBox->setValue(current.size.height());
    fillRates();
    for (int i = 0; i < rateBox->count(); ++i)
        if (std::abs(rateBox->itemData(i).toDouble() - current.rate) < 0.01)
            rateBox->setCurrentIndex(i);
    // Connected only after the initial choice, so setting that choice up does not refill the lists
    // and lose the matched size and rate.
    connect(formatBox, &QComboBox::currentIndexChanged, this, [this] {
        fillSizes();
        fillRates();
    });
    connect(sizeBox, &QComboBox::currentIndexChanged, this, &CameraFormatDialog::fillRates);
}

// A format with a size list offers those sizes and disables the spin boxes. One without a list
// enables the spin boxes, limited to its minimum and maximum when the maximum is valid, with the
// lower bound never below 1.
void CameraFormatDialog::fillSizes()
{
    sizeBox->clear();
    const int i = formatBox->currentIndex();
    if (i < 0)
        return;
    const CameraFormat& f = formats_[std::size_t(i)];
    for (const auto& s : f.sizes)
        sizeBox->addItem(QStringLiteral("%1 x %2").arg(s.size.width()).arg(s.size.height()), s.size);
    const bool discrete = !f.sizes.empty();
    sizeBox->setEnabled(discrete);
    widthBox->setEnabled(!discrete);
    heightBox->setEnabled(!discrete);
    if (!discrete && f.maximum.isValid()) {
        widthBox->setRange(std::max(1, f.minimum.width()), f.maximum.width());
        heightBox->setRange(std::max(1, f.minimum.height()), f.maximum.height());
    }
}

void CameraFormatDialog::fillRates()
{
    rateBox->clear();
    const int i = formatBox->currentIndex();
    const int s = sizeBox->currentIndex();
    if (i >= 0 && s >= 0 && std::size_t(s) < formats_[std::size_t(i)].sizes.size())
        for (double r : formats_[std::size_t(i)].sizes[std::size_t(s)].rates)
            rateBox->addItem(QStringLiteral("%1 frames a second").arg(r, 0, 'g', 4), r);
    // The fallback entry carries 0.0, which mode() passes on as the rate.
    if (rateBox->count() == 0)
        rateBox->addItem(QStringLiteral("as the device chooses"), 0.0);
}

// With no format selected it returns a default-constructed mode. The size comes from the list when
// that is enabled and has a selection, otherwise from the spin boxes; e.g. a list-less format with
// 800 and 600 typed gives 800x600.
media::CaptureMode CameraFormatDialog::mode() const
{
    media::CaptureMode m;
    const int i = formatBox->currentIndex();
    if (i < 0)
        return m;
    const CameraFormat& f = formats_[std::size_t(i)];
    m.fourcc = f.fourcc;
    m.formatName = f.name;
    m.size = sizeBox->isEnabled() && sizeBox->currentIndex() >= 0 ? sizeBox->currentData().toSize()
                                                                   : QSize(widthBox->value(), heightBox->value());
    m.rate = rateBox->currentData().toDouble();
    return m;
}

} // namespace fw::camera
