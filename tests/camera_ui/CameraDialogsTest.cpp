#include "camera/CameraDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace fw::media;
using fw::camera::CameraControlsDialog;
using fw::camera::CameraFormatDialog;

namespace {

/// A device with controls, recording what is set on it.
class ControlledCamera : public CameraSource {
public:
    // Each set call as (control id, value), in call order.
    std::vector<std::pair<std::uint32_t, int>> set;
    std::vector<CameraDevice> devices() override { return {}; }
    bool open(const CameraDevice&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    CameraDevice device() const override { return {}; }
    std::vector<CameraFormat> formats() const override { return {}; }
    QStringList inputs() const override { return {}; }
    int currentInput() const override { return 0; }
    bool setInput(int) override { return true; }
    std::vector<CameraControl> controls() const override { return {}; }
    bool setControl(std::uint32_t id, int value) override
    {
        set.emplace_back(id, value);
        return true;
    }
    CaptureMode captureMode() const override { return {}; }
    bool setCaptureSize(QSize) override { return true; }
    bool setCaptureMode(const CaptureMode&) override { return true; }
    bool start() override { return true; }
    void stop() override {}
    bool isRunning() const override { return false; }
    CameraFrame frame() override { return {}; }
    QImage preview(QSize) override { return {}; }
    void setFrameTap(std::function<void(const CameraFrame&)>) override {}
    QString lastError() const override { return {}; }
};

} // namespace

TEST(CameraDialogs, SourceShowsEachControlAndSetsItOnTheDevice)
{
    ControlledCamera camera;
    std::vector<CameraControl> controls(4);
    // Going by the checks below, the two numbers after the step are the default (128) and the
    // current value (100); the final flag marks a read-only control, as for Exposure.
    controls[0] = {1, QStringLiteral("Brightness"), CameraControl::Kind::Integer, 0, 255, 1, 128, 100, {}, false};
    controls[1] = {2, QStringLiteral("White Balance, Automatic"), CameraControl::Kind::Boolean, 0, 1, 1, 1, 0, {}, false};
    controls[2] = {3, QStringLiteral("Power Line Frequency"), CameraControl::Kind::Menu, 0, 2, 1, 1, 2,
                   {{0, QStringLiteral("Disabled")}, {1, QStringLiteral("50 Hz")}, {2, QStringLiteral("60 Hz")}}, false};
    controls[3] = {4, QStringLiteral("Exposure"), CameraControl::Kind::Integer, 1, 5000, 1, 156, 156, {}, true};
    CameraControlsDialog dialog(camera, controls);
    ASSERT_EQ(dialog.editors.size(), 4u);
    auto* slider = qobject_cast<QSlider*>(dialog.editors[0]);
    auto* box = qobject_cast<QCheckBox*>(dialog.editors[1]);
    auto* menu = qobject_cast<QComboBox*>(dialog.editors[2]);
    ASSERT_TRUE(slider && box && menu);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(menu->currentText(), QStringLiteral("60 Hz"));
    // Exposure is read-only, so its editor is disabled.
    EXPECT_FALSE(dialog.editors[3]->isEnabled()) << "a read-only control is shown, not changed";
    slider->setValue(140);
    box->setChecked(true);
    // The activated signal is emitted by hand because setCurrentIndex alone does not emit it; the
    // dialog reacts to activated.
    emit menu->activated(1);
    // Each change reaches the device once, in the order made, with the menu sending the chosen
    // item's value.
    EXPECT_EQ(camera.set, (std::vector<std::pair<std::uint32_t, int>>{{1, 140}, {2, 1}, {3, 1}}));
    camera.set.clear();
    // The Defaults button is found by its text.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Defaults"))
            b->click();
    EXPECT_EQ(slider->value(), 128);
    // Defaults brings the slider back to 128 and sends that value to the device; the read-only
    // Exposure (id 4) is never set.
    EXPECT_NE(std::find(camera.set.begin(), camera.set.end(), std::pair<std::uint32_t, int>{1, 128}), camera.set.end());
    EXPECT_EQ(std::count_if(camera.set.begin(), camera.set.end(), [](auto p) { return p.first == 4; }), 0);
}

TEST(CameraDialogs, FormatOffersSizesAndRatesAndReturnsTheChoice)
{
    std::vector<CameraFormat> formats(2);
    formats[0].name = QStringLiteral("Motion-JPEG");
    formats[0].fourcc = QStringLiteral("MJPG");
    // Each listed size comes with its frame rates: 640 × 480 at 30 or 15, 1280 × 720 at 30 or 10.
    formats[0].sizes = {{{640, 480}, {30, 15}}, {{1280, 720}, {30, 10}}};
    formats[0].minimum = {640, 480};
    formats[0].maximum = {1280, 720};
    formats[1].name = QStringLiteral("YUYV 4:2:2");
    formats[1].fourcc = QStringLiteral("YUYV");
    formats[1].minimum = {48, 32};
    formats[1].maximum = {1920, 1080};
    EXPECT_EQ(fw::camera::formatLine(formats[0]), QStringLiteral("Motion-JPEG 640x480 to 1280x720"));
    // The mode to start from: fourcc, format name, size and rate; the dialog must preselect the
    // 1280 × 720 size and its rate of 10.
    CameraFormatDialog dialog(formats, {QStringLiteral("MJPG"), QStringLiteral("Motion-JPEG"), {1280, 720}, 10});
    EXPECT_EQ(dialog.formatBox->count(), 2);
    EXPECT_EQ(dialog.sizeBox->currentText(), QStringLiteral("1280 x 720"));
    EXPECT_EQ(dialog.rateBox->count(), 2);
    EXPECT_DOUBLE_EQ(dialog.rateBox->currentData().toDouble(), 10);
    CaptureMode m = dialog.mode();
    EXPECT_EQ(m.fourcc, QStringLiteral("MJPG"));
    EXPECT_EQ(m.size, QSize(1280, 720));
    EXPECT_DOUBLE_EQ(m.rate, 10);
    // A format that takes any size within its range.
    dialog.formatBox->setCurrentIndex(1);
    EXPECT_FALSE(dialog.sizeBox->isEnabled());
    EXPECT_TRUE(dialog.widthBox->isEnabled());
    dialog.widthBox->setValue(800);
    dialog.heightBox->setValue(600);
    m = dialog.mode();
    EXPECT_EQ(m.fourcc, QStringLiteral("YUYV"));
    EXPECT_EQ(m.size, QSize(800, 600));
    EXPECT_EQ(dialog.widthBox->maximum(), 1920);
}
