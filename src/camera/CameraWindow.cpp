// The camera window: construction and layout, the device list and the live picture, the
// configuration buttons, the clock, resizing and closing. Stills and the repetitive operation
// are in CameraWindowStills.cpp, movie recording in CameraWindowMovie.cpp.
#include "CameraWindow.h"

#include "camera/CameraDialogs.h"
#include "camera/DateTimeTexts.h"
#include "camera/MovieRecorder.h"
#include "camera/StillSaver.h"
#include "platform/media/camera/AudioInput.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/Lamp.h"
#include "platform/widgets/LiveView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw::camera {

namespace {

// Auto-default is turned off so that a focused button does not become the dialog's default and get
// pressed by Enter. The hint, when given, becomes the tooltip.
QPushButton* button(const char* caption, const char* hint = nullptr)
{
    auto* b = new QPushButton(QString::fromLatin1(caption));
    if (hint)
        b->setToolTip(QString::fromLatin1(hint));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The window owns the camera source for its whole life. Its frame and loss signals are connected
// last, after every control their handlers touch exists.
CameraWindow::CameraWindow(std::unique_ptr<media::CameraSource> camera, Services services, QWidget* parent)
    : QDialog(parent), camera_(std::move(camera)), services_(std::move(services))
{
    setWindowTitle(QStringLiteral("Video capture"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(680, 300); // never narrower than 680 or lower than 300
    resize(680, 500);
    buildControls();

    // Timer1 ticks once a second for the clock label and starts at once. IntervalTimer runs at 250
    // ms and is left stopped here.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &CameraWindow::Timer1Timer);
    Timer1->start();
    IntervalTimer = new QTimer(this);
    IntervalTimer->setInterval(250);
    connect(IntervalTimer, &QTimer::timeout, this, &CameraWindow::IntervalTimerTimer);

    // Creation: the texts are "0", the labels empty, no request pending, "10 sec." chosen.
    Label6->clear();
    Label8->clear();
    // setCurrentIndex does not emit activated, so ComboBox1Change is called by hand to apply the
    // default interval.
    ComboBox1->setCurrentIndex(kDefaultIntervalPosition);
    ComboBox1Change(kDefaultIntervalPosition);
    schedule.TickCount = 0;

    connect(camera_.get(), &media::CameraSource::newFrame, this, &CameraWindow::cameraFrame);
    connect(camera_.get(), &media::CameraSource::deviceLost, this, &CameraWindow::cameraLost);
}

// The device is closed here too, for a window destroyed without passing through done().
CameraWindow::~CameraWindow()
{
    camera_->close();
    ImageEnView1 = QImage(); // the still image goes with the window
}

void CameraWindow::buildControls()
{
    // Zero margins let the picture area and the bottom row reach the window edges; only the top
    // block gets margins of its own.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(6, 6, 6, 4);
    topLayout->setSpacing(4);

    // Device and its configuration dialogs.
    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("Video input:")));
    ComboBox2 = new QComboBox;
    ComboBox2->setMinimumWidth(240);
    row1->addWidget(ComboBox2, 1);
    ConfigureGroup = new QGroupBox(QStringLiteral(" Configure "));
    auto* configure = new QHBoxLayout(ConfigureGroup);
    configure->setContentsMargins(6, 2, 6, 4);
    btSource = button("Source...");
    btFormat = button("Format...");
    btDisplay = button("Display...");
    configure->addWidget(btSource);
    configure->addWidget(btFormat);
    configure->addWidget(btDisplay);
    row1->addWidget(ConfigureGroup);
    topLayout->addLayout(row1);

    // Single capture and save, stamps, the picture buttons, size and job status.
    auto* row2 = new QHBoxLayout;
    btCapture = button("Capture", "Captures a current image");
    btSave = button("Save", "Saves a current image");
    CheckBox2 = new QCheckBox(QStringLiteral("Add Date"));
    CheckBox2->setToolTip(QStringLiteral("Adds date stamp to images"));
    CheckBox3 = new QCheckBox(QStringLiteral("Add Time"));
    CheckBox3->setToolTip(QStringLiteral("Adds time stamp to images"));
    // The caption doubles as state: "Show Video" means the picture is off, and btnOnOffClick tests
    // this text to choose which way to go.
    btnOnOff = button("Show Video");
    // This caption is state as well: frozen() is true while it reads "UnFreeze".
    btFreeze = button("Freeze");
    // Stays hidden until ShowVideoSize first fills in a size.
    Label5 = new QLabel;
    Label5->hide();
    Label8 = new QLabel;
    QFont bold = Label8->font();
    bold.setBold(true);
    Label8->setFont(bold);
    for (QWidget* w : std::initializer_list<QWidget*>{btCapture, btSave, CheckBox2, CheckBox3})
        row2->addWidget(w);
    row2->addSpacing(12);
    row2->addWidget(btnOnOff);
    row2->addWidget(btFreeze);
    row2->addSpacing(12);
    row2->addWidget(Label5);
    row2->addWidget(Label8);
    row2->addStretch(1);
    topLayout->addLayout(row2);

    // The repetitive operation and movie recording side by side.
    auto* row3 = new QHBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral(" Repetitive operation "));
    auto* repetitive = new QGridLayout(GroupBox1);
    repetitive->setContentsMargins(6, 4, 6, 4);
    btCaptureCycle = button("Capture", "Captures an images at a regular interval");
    btSaveCycle = button("Save", "Saves an images at a regular interval to disk");
    ComboBox1 = new QComboBox;
    for (const IntervalEntry& e : intervalEntries())
        ComboBox1->addItem(QString::fromLatin1(e.text));
    ProgressPanel = new QWidget;
    auto* progress = new QHBoxLayout(ProgressPanel);
    progress->setContentsMargins(0, 0, 0, 0);
    btStop = button("Stop");
    ProgressBar = new QProgressBar;
    ProgressBar->setTextVisible(false);
    // Ten steps for the cycle progress; the bar lives in ProgressPanel, which starts hidden.
    ProgressBar->setRange(0, 10);
    ProgressBar->setValue(0);
    ProgressBar->setFixedWidth(90);
    progress->addWidget(btStop);
    progress->addWidget(ProgressBar);
    ProgressPanel->hide();
    repetitive->addWidget(btCaptureCycle, 0, 0);
    repetitive->addWidget(btSaveCycle, 0, 1);
    repetitive->addWidget(ProgressPanel, 0, 2);
    repetitive->addWidget(new QLabel(QStringLiteral("Sampling Interval:")), 1, 0);
    repetitive->addWidget(ComboBox1, 1, 1);
    repetitive->setColumnStretch(3, 1);
    row3->addWidget(GroupBox1, 1);

    GroupBox3 = new QGroupBox(QStringLiteral(" Movie capture "));
    auto* movie = new QGridLayout(GroupBox3);
    movie->setContentsMargins(6, 4, 6, 4);
    Edit1 = new QLineEdit;
    btCompress = button("Compression...");
    FrameEdit = new QSpinBox;
    // Movie frame rate from 1 to 30 frames a second; FormFirstShow sets 15 again on first show.
    FrameEdit->setRange(1, 30);
    FrameEdit->setValue(15);
    CheckBox4 = new QCheckBox(QStringLiteral("Audio"));
    CheckBox4->setToolTip(QStringLiteral("captures audio input with video input"));
    LED1 = new fw::widgets::Lamp;
    LED1->setBlinkPeriod(300);
    btRecord = button("Record");
    movie->addWidget(new QLabel(QStringLiteral("Output file:")), 0, 0);
    movie->addWidget(Edit1, 0, 1, 1, 3);
    movie->addWidget(btCompress, 0, 4);
    movie->addWidget(new QLabel(QStringLiteral("FrameRate:")), 1, 0);
    movie->addWidget(FrameEdit, 1, 1);
    movie->addWidget(CheckBox4, 1, 2);
    movie->addWidget(LED1, 1, 3, Qt::AlignRight);
    movie->addWidget(btRecord, 1, 4);
    movie->setColumnStretch(1, 1);
    row3->addWidget(GroupBox3, 1);
    topLayout->addLayout(row3);
    outer->addWidget(top);

    // The clock above the picture, the picture in the rest.
    Label6 = new QLabel;
    Label6->setContentsMargins(6, 2, 6, 2);
    outer->addWidget(Label6);
    // The live view sits centred in a silver area. ShowVideoSize caps the view at the picture's
    // size, so silver shows around a small picture.
    ImageEnVideoView1 = new fw::widgets::LiveView;
    ImageEnVideoView1->setBackground(QColor(192, 192, 192));
    auto* client = new QWidget;
    client->setAutoFillBackground(true);
    QPalette silver = client->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    client->setPalette(silver);
    auto* clientLayout = new QGridLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->addWidget(ImageEnVideoView1, 0, 0, Qt::AlignCenter);
    outer->addWidget(client, 1);

    // The output directory row: placed by hand, as the resize rules ask.
    BottomPanel = new QWidget;
    BottomPanel->setFixedHeight(32);
    DirectoryLabel = new QLabel(QStringLiteral("Output directory:"), BottomPanel);
    DirectoryEdit1 = new QLineEdit(BottomPanel);
    DirectoryEdit1->setToolTip(QStringLiteral("Output directory"));
    DirectoryButton = new QToolButton(BottomPanel);
    DirectoryButton->setText(QStringLiteral("..."));
    DirectoryButton->setToolTip(QStringLiteral("Output directory"));
    ComboBox6 = new QComboBox(BottomPanel);
    ComboBox6->setToolTip(QStringLiteral("Output format"));
    for (const StillFormat& f : stillFormats())
        ComboBox6->addItem(QString::fromLatin1(f.entry));
    ComboBox6->setCurrentIndex(0);
    outer->addWidget(BottomPanel);
    layoutBottomPanel();

    connect(ComboBox2, &QComboBox::activated, this, &CameraWindow::ComboBox2Change);
    connect(btSource, &QPushButton::clicked, this, &CameraWindow::btSourceClick);
    connect(btFormat, &QPushButton::clicked, this, &CameraWindow::btFormatClick);
    connect(btDisplay, &QPushButton::clicked, this, &CameraWindow::btDisplayClick);
    connect(btCompress, &QPushButton::clicked, this, &CameraWindow::btCompressClick);
    connect(btRecord, &QPushButton::clicked, this, &CameraWindow::btRecordClick);
    connect(btCapture, &QPushButton::clicked, this, &CameraWindow::btCaptureClick);
    connect(btSave, &QPushButton::clicked, this, &CameraWindow::btSaveClick);
    connect(btnOnOff, &QPushButton::clicked, this, &CameraWindow::btnOnOffClick);
    connect(btFreeze, &QPushButton::clicked, this, &CameraWindow::btFreezeClick);
    connect(btCaptureCycle, &QPushButton::clicked, this, &CameraWindow::btCaptureCycleClick);
    connect(btSaveCycle, &QPushButton::clicked, this, &CameraWindow::btSaveCycleClick);
    connect(ComboBox1, &QComboBox::activated, this, &CameraWindow::ComboBox1Change);
    connect(btStop, &QPushButton::clicked, this, &CameraWindow::btStopClick);
    // The picker starts from the typed folder, or from the documents folder when the box is empty.
    // An empty answer keeps the old text.
    connect(DirectoryButton, &QToolButton::clicked, this, [this] {
        const QString start = DirectoryEdit1->text().isEmpty() ? services_.documentsFolder : DirectoryEdit1->text();
        const QString chosen = services_.prompts->chooseFolder(this, QStringLiteral("Output directory"), start);
        if (!chosen.isEmpty())
            DirectoryEdit1->setText(chosen);
    });
}

void CameraWindow::layoutBottomPanel()
{
    // The box (with its picker button) is 185 pixels narrower than the window; the format
    // list sits 75 pixels left of the right edge.
    const int w = width();
    // At the 680 minimum width the box is 495: edit 100 to 569, picker 571 to 595, format list 605
    // to 675. The floor of 40 only matters below that width.
    const int boxWidth = std::max(40, w - 185);
    // The label has the 100 pixels left of the box: a large desktop font is made to fit.
    QFont font = DirectoryEdit1->font();
    // Shrinks the font half a point at a time while the text is wider than 94 pixels, stopping at
    // 6 points. A font sized in pixels reports -1 points and is left as it is.
    for (double size = font.pointSizeF(); size > 6 && QFontMetrics(font).horizontalAdvance(DirectoryLabel->text()) > 94; size -= 0.5)
        font.setPointSizeF(size - 0.5);
    DirectoryLabel->setFont(font);
    DirectoryLabel->setGeometry(4, 6, 96, 20);
    DirectoryEdit1->setGeometry(100, 5, boxWidth - 26, 22);
    DirectoryButton->setGeometry(100 + boxWidth - 24, 5, 24, 22);
    ComboBox6->setGeometry(w - 75, 5, 70, 22);
}

void CameraWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutBottomPanel();
}

// Only the first show fills the device list; hiding and showing again keeps the list and the
// selection.
void CameraWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShown)
        FormFirstShow();
}

// Runs once. It lists the devices, picks the first, and enables the capture controls and both
// groups only when a device exists. It then switches the shared texts to dot separators before
// first filling the clock.
void CameraWindow::FormFirstShow()
{
    if (firstShown)
        return;
    firstShown = true;
    Edit1->setText(QStringLiteral("Capture.avi"));
    FrameEdit->setValue(15);
    devices_ = camera_->devices();
    ComboBox2->clear();
    for (const media::CameraDevice& d : devices_)
        ComboBox2->addItem(d.label());
    // setCurrentIndex does not emit activated, so ComboBox2Change does not run; VideoSource is set
    // directly instead.
    ComboBox2->setCurrentIndex(devices_.empty() ? -1 : 0);
    VideoSource = 0;
    const bool any = !devices_.empty();
    for (QWidget* w : std::initializer_list<QWidget*>{btCapture, btSave, btFreeze, btnOnOff, GroupBox1, GroupBox3})
        w->setEnabled(any);
    services_.texts->useDotSeparators();
    const QDateTime now = services_.texts->now();
    DateText = services_.texts->dateText(now);
    TimeText = services_.texts->timeText(now);
    Label6->setText(DateText + QLatin1Char('_') + TimeText);
}

void CameraWindow::Timer1Timer()
{
    if (!firstShown)
        return; // "0" until the window has been shown
    const QDateTime now = services_.texts->now();
    DateText = services_.texts->dateText(now);
    TimeText = services_.texts->timeText(now);
    Label6->setText(DateText + QLatin1Char('_') + TimeText);
}

// An index outside the device list yields a default device, and every caller tests its empty id
// before use.
media::CameraDevice CameraWindow::chosenDevice() const
{
    // Each entry keeps its device: a gap in the device numbers never opens the wrong one.
    if (VideoSource < 0 || std::size_t(VideoSource) >= devices_.size())
        return {};
    return devices_[std::size_t(VideoSource)];
}

bool CameraWindow::live() const { return live_; }
bool CameraWindow::frozen() const { return btFreeze->text() == QLatin1String("UnFreeze"); }

// The same device, already open and running, is reused as it is. A device not yet open, or a
// different one, is opened first; then the device is started, and a failed start closes it again.
// Each failure shows the source's last error and returns false.
bool CameraWindow::connectCamera()
{
    const media::CameraDevice device = chosenDevice();
    if (device.id.isEmpty())
        return false;
    if (camera_->isOpen() && camera_->device() == device && camera_->isRunning())
        return true;
    // A device that is already open but stopped skips open and goes straight to start.
    if (!(camera_->isOpen() && camera_->device() == device) && !camera_->open(device)) {
        services_.prompts->error(this, camera_->lastError());
        return false;
    }
    if (!camera_->start()) {
        services_.prompts->error(this, camera_->lastError());
        camera_->close();
        return false;
    }
    return true;
}

// The device stays open while the picture is shown or a movie records; it is closed only when both
// are off.
void CameraWindow::releaseCamera()
{
    if (!live_ && !recording())
        camera_->close();
}

// Code 0 clears the status and 2 shows "Connecting..."; any other code leaves the label as it is.
void CameraWindow::OnJob(int code)
{
    if (code == 0)
        Label8->clear();
    else if (code == 2)
        Label8->setText(QStringLiteral("Connecting..."));
    QCoreApplication::processEvents(); // let the label repaint
}

void CameraWindow::btnOnOffClick()
{
    // The caption, not live_, decides whether this click shows or hides the picture.
    if (btnOnOff->text() == QLatin1String("Show Video")) {
        OnJob(2);
        const bool ok = connectCamera();
        OnJob(0); // a device that cannot be opened leaves no "Connecting..." behind
        if (!ok)
            return; // the button stays "Show Video"
        live_ = true;
        ShowVideoSize();
        btnOnOff->setText(QStringLiteral("Hide Video"));
    } else {
        live_ = false;
        ImageEnVideoView1->clear();
        releaseCamera();
        btnOnOff->setText(QStringLiteral("Show Video"));
    }
}

// Reads the size from the capture mode while the device is open, otherwise from the view's last
// picture. E.g. 640x480 caps the view at 640x480 and sets the label to "Video size: 640x480". An
// unknown size gives 0x0 and lifts the cap.
void CameraWindow::ShowVideoSize()
{
    const QSize size = camera_->isOpen() ? camera_->captureMode().size : ImageEnVideoView1->pictureSize();
    const QSize known = size.isValid() ? size : QSize(0, 0);
    // The view takes the picture's size; where the window has less room the picture is
    // fitted into what there is.
    ImageEnVideoView1->setPictureSize(known);
    ImageEnVideoView1->setMaximumSize(known.isEmpty() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : known);
    ImageEnVideoView1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    Label5->setText(QStringLiteral("Video size: %1x%2").arg(known.width()).arg(known.height()));
    Label5->show();
}

// A re-selection of the same entry, or the -1 of an empty list, is ignored. When the picture is
// off, only VideoSource changes, and the next Show Video opens the new device.
void CameraWindow::ComboBox2Change(int index)
{
    if (index == VideoSource || index < 0)
        return;
    VideoSource = index;
    if (live_) {
        // The live picture is switched off and on again with the new device (the list is
        // disabled while a movie records).
        const bool wasLive = live_;
        live_ = false;
        // Closing first makes connectCamera open the newly chosen device instead of reusing the
        // running one.
        camera_->close();
        if (wasLive) {
            // Resetting the caption sends btnOnOffClick down its Show Video path.
            btnOnOff->setText(QStringLiteral("Show Video"));
            btnOnOffClick();
            if (!live_)
                ImageEnVideoView1->clear();
        }
    }
}

// Returns false without running the dialog when no device is chosen or it cannot be opened. A
// device that is already open, as while live, stays open afterwards.
bool CameraWindow::withDeviceForDialog(const std::function<bool()>& dialog)
{
    const media::CameraDevice device = chosenDevice();
    if (device.id.isEmpty())
        return false;
    // The device is connected for the dialog if it was not, and disconnected afterwards.
    const bool openedHere = !camera_->isOpen();
    if (openedHere && !camera_->open(device))
        return false;
    const bool shown = dialog();
    if (openedHere)
        camera_->close();
    return shown;
}

void CameraWindow::btSourceClick()
{
    const bool shown = withDeviceForDialog([this] {
        if (!camera_->offersConfiguration())
            return false;
        const auto controls = camera_->controls();
        if (controls.empty())
            return false;
        CameraControlsDialog dialog(*camera_, controls, this);
        dialog.exec();
        return true;
    });
    // After a shown dialog the size label and view cap are refreshed. When no dialog could be
    // shown, the user is told it is not available.
    if (shown)
        ShowVideoSize();
    else
        services_.prompts->info(this, QStringLiteral("Configure Source dialog not available"));
}

void CameraWindow::btFormatClick()
{
    const bool shown = withDeviceForDialog([this] {
        if (!camera_->offersConfiguration())
            return false;
        const auto formats = camera_->formats();
        if (formats.empty())
            return false;
        CameraFormatDialog dialog(formats, camera_->captureMode(), this);
        // A mode the device refuses is reported, but the dialog still counts as shown.
        if (dialog.exec() == QDialog::Accepted && !camera_->setCaptureMode(dialog.mode()))
            services_.prompts->error(this, camera_->lastError());
        return true;
    });
    if (shown)
        ShowVideoSize();
    else
        services_.prompts->info(this, QStringLiteral("Configure Format dialog not available"));
}

void CameraWindow::btDisplayClick()
{
    // Video for Linux has no display settings of a device's own.
    services_.prompts->info(this, QStringLiteral("Configure Display dialog not available"));
}

// Runs for each newFrame of the source. The preview is requested at the view's current size; while
// frozen, the view keeps its last picture.
void CameraWindow::cameraFrame()
{
    if (live_ && !frozen()) {
        const QImage preview = camera_->preview(ImageEnVideoView1->size());
        if (!preview.isNull())
            ImageEnVideoView1->setImage(preview);
    }
    // The handler does no work for a frame unless a request is pending.
    if (requests.attached && requests.any() && !requests.serving())
        HandleVideoFrame(camera_->frame().image);
}

// Returns the window to its Show Video state with the status cleared. The device is closed only
// after the error has been reported.
void CameraWindow::cameraLost(const QString& reason)
{
    if (recording())
        stopRecording(); // what was recorded is finalised first
    services_.prompts->error(this, reason);
    live_ = false;
    ImageEnVideoView1->clear();
    btnOnOff->setText(QStringLiteral("Show Video"));
    Label8->clear();
    camera_->close();
}

void CameraWindow::done(int result)
{
    // Closing by any way (title bar, Escape): cycles stop, a movie is finalised, the device
    // is released.
    shutDown();
    QDialog::done(result);
}

// The movie is stopped before the device it reads from is closed. btStopClick ends any running
// cycle the same way the Stop button does.
void CameraWindow::shutDown()
{
    if (recording())
        stopRecording();
    btStopClick();
    live_ = false;
    camera_->close();
}

} // namespace fw::camera
