// The player window's controls and their wiring; the handlers live in PlayerWindowPlayback.cpp,
// PlayerWindowCapture.cpp and PlayerWindowDisplay.cpp.
#include "PlayerWindow.h"

#include "FirstFrameSize.h"
#include "VideoRuler.h"
#include "platform/widgets/ImageView.h"
#include "store/LoopRegistry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using fw::video::VideoRuler;

namespace {

// Builds an icon button from the parent's style, which is why the parent is required. The fixed
// 24-pixel size fills the transport bar's inner height.
QPushButton* pictureButton(QStyle::StandardPixmap icon, const char* hint, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(QString::fromLatin1(hint));
    b->setFixedSize(24, 24);
    return b;
}

// Created without a parent; adding it to a layout gives it one. A null hint leaves no tooltip.
QPushButton* textButton(const char* caption, const char* hint)
{
    auto* b = new QPushButton(QString::fromLatin1(caption));
    if (hint)
        b->setToolTip(QString::fromLatin1(hint));
    return b;
}

// Builds a right-aligned, fixed-width field for a number, unparented until it is placed in a
// layout.
QLineEdit* numberEdit(const char* text, const char* hint, int width)
{
    auto* e = new QLineEdit(QString::fromLatin1(text));
    e->setToolTip(QString::fromLatin1(hint));
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// A tick interval of 0 or less leaves ticks off, as for the green, blue and adjust sliders.
QSlider* slider(int minimum, int maximum, int tickInterval)
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(minimum, maximum);
    s->setValue(0);
    if (tickInterval > 0) {
        s->setTickInterval(tickInterval);
        s->setTickPosition(QSlider::TicksBelow);
    }
    return s;
}

// A 14-pixel square whose colour is set through the palette's Window role, which
// autoFillBackground paints.
QWidget* swatch(const QColor& colour, const char* hint)
{
    auto* w = new QWidget;
    w->setFixedSize(14, 14);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setToolTip(QString::fromLatin1(hint));
    return w;
}

/// A small drawn icon: a sun for luminosity, a half-dark disc for contrast.
QLabel* adjustIcon(bool contrast, const char* hint)
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    // Contrast icon: a white disc whose left half is painted black. drawPie counts angles in
    // sixteenths of a degree, so it starts at 12 o'clock and sweeps 180 degrees anticlockwise.
    if (contrast) {
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
        p.setBrush(Qt::black);
        p.drawPie(QRectF(1.5, 1.5, 11, 11), 90 * 16, 180 * 16);
    } else {
        // Luminosity icon: a yellow disc of radius 3.5 centred at (7, 7), with eight rays, one
        // every 45 degrees, running from 4.5 to 6.5 pixels out.
        p.setBrush(QColor(255, 210, 0));
        p.drawEllipse(QRectF(3.5, 3.5, 7, 7));
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(7, 7);
            p.rotate(45 * i);
            p.drawLine(QPointF(0, 4.5), QPointF(0, 6.5));
            p.restore();
        }
    }
    // Painting ends before the pixmap is handed to the label.
    p.end();
    auto* label = new QLabel;
    label->setPixmap(pm);
    label->setToolTip(QString::fromLatin1(hint));
    return label;
}

// A zero-margin horizontal row for packing small controls tightly.
QHBoxLayout* row(int spacing = 3)
{
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

} // namespace

PlayerWindow::PlayerWindow(std::unique_ptr<fw::media::MediaPlayer> player, Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint
                          | Qt::WindowStaysOnTopHint),
      player_(std::move(player)), services_(std::move(services))
{
    // The window stays on top of the others once it shows frames; it is only ever shown to
    // play a file, so it carries the flag from the start (changing it later re-creates the
    // native window, which would deactivate it and pause playback).
    setWindowTitle(QStringLiteral("Video"));
    // Supplies a default free-space query for a folder when the caller gives none.
    if (!services_.freeBytes)
        services_.freeBytes = [](const QString& folder) { return QStorageInfo(folder).bytesAvailable(); };
    player_->setParent(nullptr); // owned here, not by a QObject parent
    // Without a shared registry, the window creates its own, parented to the window so it is
    // destroyed with it.
    if (!services_.loops)
        services_.loops = new fw::store::LoopRegistry(this); // a window on its own

    buildControls();
    connectControls();
    // The capture buttons are refreshed whenever the registry reports a change in what is running.
    connect(services_.loops, &fw::store::LoopRegistry::runningChanged, this, &PlayerWindow::updateCaptureButtons);
    setMinimumWidth(fw::video::kPlayerWindowWidth); // FormResize: never narrower than 695
    resize(fw::video::kPlayerWindowWidth, fw::video::kPlayerWindowHeight);

    // A one-second repeating timer, started at once and running for the window's whole life.
    VTimer1 = new QTimer(this);
    VTimer1->setInterval(1000);
    connect(VTimer1, &QTimer::timeout, this, &PlayerWindow::VTimer1Timer);
    VTimer1->start();
    // A repeating 550 ms timer, which is not started here.
    VStepTimer = new QTimer(this);
    VStepTimer->setInterval(550);
    VStepTimer->setSingleShot(false);
    connect(VStepTimer, &QTimer::timeout, this, &PlayerWindow::VStepTimerTimer);

    // Runs the format handler once so the controls start in step with the combo's first item.
    VFormatComboBoxChange();
}

PlayerWindow::~PlayerWindow()
{
    // The flag is raised and both timers are stopped before destruction goes on, so no timeout
    // reaches VTimer1Timer or VStepTimerTimer on a half-destroyed window.
    AbortRequested = true;
    VTimer1->stop();
    VStepTimer->stop();
    // The player's notifications must not reach a half-destroyed window.
    player_->disconnect(this);
}

void PlayerWindow::buildControls()
{
    // The outer layout puts a body row over the ruler. The body holds the image view above the
    // transport bar on the left, and the fixed-width right panel.
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetNoConstraint); // no minimum height; the width is held at 695
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    VImageEnView1 = new fw::widgets::ImageView;
    VImageEnView1->setBackground(QColor(128, 128, 128));
    VImageEnView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VImageEnView1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With stretch 1, the image view takes all spare height in the left column, while the
    // transport bar keeps its 34 pixels.
    left->addWidget(VImageEnView1, 1);
    left->addWidget(buildTransportBar());
    // The left column takes all spare width, and the right panel stays at 175.
    body->addLayout(left, 1);
    body->addWidget(buildRightPanel());
    outer->addLayout(body, 1);

    VPaintBox1 = new VideoRuler;
    outer->addWidget(VPaintBox1);
}

QWidget* PlayerWindow::buildTransportBar()
{
    VPanel1 = new QWidget;
    // A height of 34 with 5-pixel top and bottom margins leaves exactly 24 for the 24-pixel
    // buttons.
    VPanel1->setFixedHeight(34);
    auto* bar = new QHBoxLayout(VPanel1);
    bar->setContentsMargins(4, 5, 4, 5);
    bar->setSpacing(2);

    VbtCapture = textButton("Capture", "Captures a current frame");
    // The width just fits the caption plus 14 pixels of padding.
    VbtCapture->setFixedSize(VbtCapture->fontMetrics().horizontalAdvance(VbtCapture->text()) + 14, 24);
    bar->addWidget(VbtCapture);
    VTimeLabel = new QLabel(QStringLiteral("0:00:00 / 0:00:00"));
    VTimeLabel->setToolTip(QStringLiteral("Position / Duration"));
    VTimeLabel->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    // Wide enough for the longest text of either format, so the buttons never shift.
    {
        QFont bold = VTimeLabel->font();
        bold.setBold(true);
        const QFontMetrics m(bold);
        VTimeLabel->setFixedWidth(std::max(m.horizontalAdvance(QStringLiteral("0:00:00 / 0:00:00")),
                                           m.horizontalAdvance(QStringLiteral("9999999 / 9999999")))
                                  + 8);
    }
    VTimeLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(VTimeLabel);

    VPlayButton = pictureButton(QStyle::SP_MediaPlay, "Play", VPanel1);
    VPauseButton = pictureButton(QStyle::SP_MediaPause, "Pause", VPanel1);
    VStopButton = pictureButton(QStyle::SP_MediaStop, "Stop", VPanel1);
    // Pause and Stop start disabled, so only Play is available before playback.
    VPauseButton->setEnabled(false);
    VStopButton->setEnabled(false);
    bar->addWidget(VPlayButton);
    bar->addWidget(VPauseButton);
    bar->addWidget(VStopButton);
    bar->addSpacing(3);

    VStepMButton = pictureButton(QStyle::SP_MediaSeekBackward, "Backward", VPanel1);
    bar->addWidget(VStepMButton);
    // The time step runs from 0.02 to 10 seconds in hundredths, and its frame twin runs from 1 to
    // 1000 frames. Both go into the bar side by side.
    VStepValueTime = new QDoubleSpinBox;
    VStepValueTime->setToolTip(QStringLiteral("Step (seconds)"));
    VStepValueTime->setRange(0.02, 10);
    VStepValueTime->setDecimals(2);
    VStepValueTime->setSingleStep(0.01);
    VStepValueTime->setValue(1);
    VStepValueTime->setFixedWidth(52);
    bar->addWidget(VStepValueTime);
    VStepValueFrame = new QSpinBox;
    VStepValueFrame->setToolTip(QStringLiteral("Step (frames)"));
    VStepValueFrame->setRange(1, 1000);
    VStepValueFrame->setValue(1);
    VStepValueFrame->setFixedWidth(52);
    bar->addWidget(VStepValueFrame);
    VStepPButton = pictureButton(QStyle::SP_MediaSeekForward, "Forward", VPanel1);
    bar->addWidget(VStepPButton);
    bar->addSpacing(3);

    // Three 24-pixel fields for hours, minutes and seconds, and a 76-pixel frame field, give the
    // goto button its target.
    VEdit2 = numberEdit("0", "time position (hours/minutes/seconds)", 24);
    VEdit4 = numberEdit("0", "Time position (hours/minutes/seconds)", 24);
    VEdit5 = numberEdit("0", "Time position (hours/minutes/seconds)", 24);
    VGotoFrameEdit = numberEdit("1", "frame position", 76);
    for (QLineEdit* e : {VEdit2, VEdit4, VEdit5, VGotoFrameEdit})
        bar->addWidget(e);
    VGotoButton = pictureButton(QStyle::SP_ArrowRight, "jumps to a specified position", VPanel1);
    bar->addWidget(VGotoButton);
    // The stretch keeps the controls packed to the left when the window is wider than its minimum.
    bar->addStretch(1);
    return VPanel1;
}

QWidget* PlayerWindow::buildRightPanel()
{
    VPanel3 = new QWidget;
    // A fixed width, so all horizontal resizing goes to the image view.
    VPanel3->setFixedWidth(175);
    auto* panel = new QVBoxLayout(VPanel3);
    panel->setContentsMargins(4, 4, 4, 4);
    panel->setSpacing(4);

    auto* formatRow = row();
    VLabel1 = new QLabel(QStringLiteral("Time Format:"));
    VFormatComboBox = new QComboBox;
    VFormatComboBox->addItem(QStringLiteral("Time"));
    VFormatComboBox->setCurrentIndex(0);
    formatRow->addWidget(VLabel1);
    formatRow->addWidget(VFormatComboBox, 1);
    panel->addLayout(formatRow);

    // " selected frames ": IN, OUT and the interval, with each time field's frame twin in
    // the same row so that a format switch swaps them in place.
    VGroupBox6 = new QGroupBox(QStringLiteral(" selected frames "));
    // Grid rows are 0 IN, 1 OUT, 2 sampling label, 3 sampling fields, 4 run buttons and 5 progress
    // bar; rows 2 to 5 span both columns.
    auto* range = new QGridLayout(VGroupBox6);
    range->setContentsMargins(5, 4, 5, 5);
    range->setHorizontalSpacing(3);
    range->setVerticalSpacing(3);
    // IN and OUT each get three 28-pixel hour, minute and second fields and a 90-pixel frame field
    // in one row.
    VEdit1 = numberEdit("0", "IN point (hours/minutes/seconds)", 28);
    VEdit6 = numberEdit("0", "IN point (hours/minutes/seconds)", 28);
    VEdit7 = numberEdit("0", "IN point (hours/minutes/seconds)", 28);
    VEdit8 = numberEdit("0", "OUT point (hours/minutes/seconds)", 28);
    VEdit9 = numberEdit("0", "OUT point (hours/minutes/seconds)", 28);
    VEdit10 = numberEdit("0", "OUT point (hours/minutes/seconds)", 28);
    VInFrame = numberEdit("1", "IN point (frame)", 90);
    VOutFrame = numberEdit("1", "OUT point (frame)", 90);
    auto* inRow = row(2);
    for (QLineEdit* e : {VEdit1, VEdit6, VEdit7, VInFrame})
        inRow->addWidget(e);
    inRow->addStretch(1);
    auto* outRow = row(2);
    for (QLineEdit* e : {VEdit8, VEdit9, VEdit10, VOutFrame})
        outRow->addWidget(e);
    outRow->addStretch(1);
    range->addWidget(new QLabel(QStringLiteral("IN point")), 0, 0);
    range->addLayout(inRow, 0, 1);
    range->addWidget(new QLabel(QStringLiteral("OUT point")), 1, 0);
    range->addLayout(outRow, 1, 1);

    auto* rateRow = row(2);
    // The sampling interval runs from 0.02 to 100 seconds or from 1 to 100 frames, and both fields
    // are 62 pixels wide.
    VSamplingValueTime = new QDoubleSpinBox;
    VSamplingValueTime->setToolTip(QStringLiteral("Sampling interval (seconds)"));
    VSamplingValueTime->setRange(0.02, 100);
    VSamplingValueTime->setDecimals(2);
    VSamplingValueTime->setSingleStep(0.01);
    VSamplingValueTime->setValue(1);
    VSamplingValueFrame = new QSpinBox;
    VSamplingValueFrame->setToolTip(QStringLiteral("Sampling interval (frames)"));
    VSamplingValueFrame->setRange(1, 100);
    VSamplingValueFrame->setValue(1);
    for (QWidget* w : {static_cast<QWidget*>(VSamplingValueTime), static_cast<QWidget*>(VSamplingValueFrame)}) {
        w->setFixedWidth(62);
        rateRow->addWidget(w);
    }
    rateRow->addStretch(1);
    range->addWidget(new QLabel(QStringLiteral("Sampling rate:")), 2, 0, 1, 2);
    range->addLayout(rateRow, 3, 0, 1, 2);

    auto* runRow = row(2);
    VbtCaptureRange = textButton("Capture", "Captures a frames of the specified range");
    VbtRangeSave = textButton("Save", "Saves a frames of the specified range to disk");
    // Stop starts disabled.
    VbtAbort = textButton("Stop", nullptr);
    VbtAbort->setEnabled(false);
    for (QPushButton* b : {VbtCaptureRange, VbtRangeSave, VbtAbort}) {
        b->setFixedHeight(23);
        // A 10-pixel minimum lets the three buttons shrink to share the narrow panel.
        b->setMinimumWidth(10);
        runRow->addWidget(b);
    }
    range->addLayout(runRow, 4, 0, 1, 2);
    VGauge1 = new QProgressBar;
    VGauge1->setTextVisible(false);
    VGauge1->setFixedHeight(8);
    // A range of 0 to 1 at value 0 shows an empty bar.
    VGauge1->setRange(0, 1);
    VGauge1->setValue(0);
    VGauge1->setStyleSheet(QStringLiteral("QProgressBar { background: silver; border: 1px solid gray; }"
                                          "QProgressBar::chunk { background: navy; }"));
    QSizePolicy keep = VGauge1->sizePolicy();
    keep.setRetainSizeWhenHidden(true); // the group does not jump when a run starts
    VGauge1->setSizePolicy(keep);
    VGauge1->hide();
    range->addWidget(VGauge1, 5, 0, 1, 2);
    panel->addWidget(VGroupBox6);

    // Zoom.
    auto* zoomRow = row();
    VActualSizeButton = textButton("1:1", "Actual Size");
    VZoomFitButton = textButton("Fit", "Zoom Fit");
    for (QPushButton* b : {VActualSizeButton, VZoomFitButton})
        b->setFixedSize(32, 22);
    VLabel18 = new QLabel(QStringLiteral("Zoom: 100%"));
    zoomRow->addWidget(VActualSizeButton);
    zoomRow->addWidget(VZoomFitButton);
    zoomRow->addWidget(VLabel18, 1);
    panel->addLayout(zoomRow);
    // Zoom is in percent, from 25 to 400 in steps of 25, starting at 100 to match the label.
    VTrackBar2 = slider(25, 400, 25);
    VTrackBar2->setSingleStep(25);
    VTrackBar2->setPageStep(25);
    VTrackBar2->setValue(100);
    panel->addWidget(VTrackBar2);

    // " Channels " and " Adjust ".
    VGroupBoxChannels = new QGroupBox(QStringLiteral(" Channels "));
    auto* channels = new QGridLayout(VGroupBoxChannels);
    channels->setContentsMargins(5, 2, 5, 2);
    channels->setVerticalSpacing(0);
    VPanel5 = swatch(QColor(255, 0, 0), "Red");
    VPanel6 = swatch(QColor(0, 160, 0), "Green");
    VPanel7 = swatch(QColor(0, 0, 255), "Blue");
    // Channel offsets run from -255 to 255; only the red slider gets ticks, every 16.
    VTrackBar3 = slider(-255, 255, 16);
    VTrackBar4 = slider(-255, 255, 0);
    VTrackBar5 = slider(-255, 255, 0);
    // Each swatch sits in column 0 beside its slider in column 1, one row per channel.
    const QList<QPair<QWidget*, QSlider*>> channelRows = {{VPanel5, VTrackBar3}, {VPanel6, VTrackBar4}, {VPanel7, VTrackBar5}};
    for (int i = 0; i < channelRows.size(); ++i) {
        channels->addWidget(channelRows[i].first, i, 0);
        channels->addWidget(channelRows[i].second, i, 1);
    }
    panel->addWidget(VGroupBoxChannels);

    VGroupBoxAdjust = new QGroupBox(QStringLiteral(" Adjust "));
    auto* adjust = new QGridLayout(VGroupBoxAdjust);
    adjust->setContentsMargins(5, 2, 5, 2);
    adjust->setVerticalSpacing(0);
    VTrackBar6 = slider(-255, 255, 0);
    // Luminosity spans -255 to 255, and contrast spans -100 to 100.
    VTrackBar7 = slider(-100, 100, 0);
    adjust->addWidget(adjustIcon(false, "Luminosity"), 0, 0);
    adjust->addWidget(VTrackBar6, 0, 1);
    adjust->addWidget(adjustIcon(true, "Contrast"), 1, 0);
    adjust->addWidget(VTrackBar7, 1, 1);
    panel->addWidget(VGroupBoxAdjust);

    VbtnDefault = textButton("Default", "zero value for CHANNELS and ADJUST");
    VbtnDefault->setFixedHeight(23);
    panel->addWidget(VbtnDefault);
    panel->addStretch(1);
    return VPanel3;
}

void PlayerWindow::connectControls()
{
    connect(VPlayButton, &QPushButton::clicked, this, &PlayerWindow::OnPlayButton);
    connect(VPauseButton, &QPushButton::clicked, this, &PlayerWindow::OnPauseButton);
    connect(VStopButton, &QPushButton::clicked, this, &PlayerWindow::OnStopButton);
    for (QPushButton* step : {VStepPButton, VStepMButton}) {
        // Pressed and released are wired separately, and the lambda passes which button went down,
        // so one handler serves both directions.
        connect(step, &QPushButton::pressed, this, [this, step] { StepButtonDown(step); });
        connect(step, &QPushButton::released, this, &PlayerWindow::StepButtonUp);
    }
    connect(VGotoButton, &QPushButton::clicked, this, &PlayerWindow::VGotoButtonClick);
    // Each format change runs the same handler the constructor called.
    connect(VFormatComboBox, &QComboBox::currentIndexChanged, this, &PlayerWindow::VFormatComboBoxChange);
    connect(VImageEnView1, &fw::widgets::ImageView::mousePressed, this, &PlayerWindow::VImageEnView1MouseDown);
    connect(VPaintBox1, &VideoRuler::mousePressed, this, &PlayerWindow::VPaintBox1MouseDown);
    connect(VPaintBox1, &VideoRuler::mouseMoved, this, &PlayerWindow::VPaintBox1MouseMove);
    connect(VPaintBox1, &VideoRuler::mouseReleased, this, &PlayerWindow::VPaintBox1MouseUp);
    // Frames and events from the player go to the display handlers.
    connect(player_.get(), &fw::media::MediaPlayer::newFrame, this, &PlayerWindow::VImageEnView1DShowNewFrame);
    connect(player_.get(), &fw::media::MediaPlayer::eventPending, this, &PlayerWindow::VImageEnView1DShowEvent);

    connect(VbtCapture, &QPushButton::clicked, this, [this] { VbtCaptureClick(); });
    // One handler serves both capture and save, told apart by the button passed to it.
    connect(VbtCaptureRange, &QPushButton::clicked, this, [this] { Capture_Save(VbtCaptureRange); });
    connect(VbtRangeSave, &QPushButton::clicked, this, [this] { Capture_Save(VbtRangeSave); });
    connect(VbtAbort, &QPushButton::clicked, this, &PlayerWindow::VbtAbortClick);

    connect(VTrackBar2, &QSlider::valueChanged, this, &PlayerWindow::VTrackBar2Change);
    connect(VActualSizeButton, &QPushButton::clicked, this, &PlayerWindow::VActualSizeButtonClick);
    connect(VZoomFitButton, &QPushButton::clicked, this, &PlayerWindow::VZoomFitButtonClick);
    connect(VTrackBar3, &QSlider::valueChanged, this, &PlayerWindow::VTrackBar3Change);
    connect(VTrackBar4, &QSlider::valueChanged, this, &PlayerWindow::VTrackBar4Change);
    connect(VTrackBar5, &QSlider::valueChanged, this, &PlayerWindow::VTrackBar5Change);
    connect(VTrackBar6, &QSlider::valueChanged, this, &PlayerWindow::VTrackBar6Change);
    connect(VTrackBar7, &QSlider::valueChanged, this, &PlayerWindow::VTrackBar7Change);
    connect(VbtnDefault, &QPushButton::clicked, this, &PlayerWindow::VbtnDefaultClick);
}

void PlayerWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only losing activation counts, not gaining it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

void PlayerWindow::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window; playback pauses as on any deactivation.
    FormDeactivate();
    // Ignoring the event keeps the widget and its player alive; hide only removes it from view.
    event->ignore();
    hide();
}
