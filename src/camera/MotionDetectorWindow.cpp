/*
 * A motion-detector dialog that lists the cameras, their formats and their inputs each time the
 * window is activated. While Capture is down, every camera frame goes to a MotionDetector; its
 * similarity is plotted in the small graph, and a date-stamped copy is shown and, when the
 * detector says so, appended to the output file. Timer1 serves as the detector's timer through
 * DetectorTimer, and its timeout hands control back to the detector, whose returned mode is shown.
 * The camera is opened briefly to read its lists and stays open for a whole capture.
 * releaseCapture closes both the camera and the file on button release, camera loss, a write
 * error, done() and destruction.
 */
#include "MotionDetectorWindow.h"

#include "camera/CameraDialogs.h"
#include "camera/DateStamp.h"
#include "camera/DateTimeTexts.h"
#include "camera/SimilarityGraph.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/LiveView.h"
#include "store/AppSettings.h"
#include "store/SaveFrames.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw::camera {

using Mode = MotionDetector::Mode;

// Forwards the detector's Timer interface to Timer1. The constructor assigns Timer1 before
// connecting the camera's frame signal.
bool MotionDetectorWindow::DetectorTimer::isActive() const { return timer->isActive(); }
void MotionDetectorWindow::DetectorTimer::start() { timer->start(); }
void MotionDetectorWindow::DetectorTimer::stop() { timer->stop(); }

// Pause breaks out of the switch to the green colour after it, and so would any value outside the
// enumeration.
QColor MotionDetectorWindow::modeColour(Mode mode)
{
    switch (mode) {
    case Mode::Learning:
        return QColor(224, 176, 0); // yellow, dark enough to read on the panel
    case Mode::Recording:
        return QColor(220, 0, 0);
    case Mode::Pause:
        break;
    }
    return QColor(0, 150, 0);
}

QString MotionDetectorWindow::modeText(Mode mode)
{
    switch (mode) {
    case Mode::Learning:
        return QStringLiteral("Learning");
    case Mode::Recording:
        return QStringLiteral("Recording");
    case Mode::Pause:
        break;
    }
    return QStringLiteral("Pause");
}

MotionDetectorWindow::MotionDetectorWindow(std::unique_ptr<media::CameraSource> camera, Services services, QWidget* parent)
    : QDialog(parent), camera_(std::move(camera)), services_(std::move(services))
{
    setWindowTitle(QStringLiteral("Motion Detector"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(700, 500); // never narrower than 700 or lower than 500
    resize(700, 505);
    Timer1 = new QTimer(this);
    // The QTimer repeats by default, but each timeout calls timerFired(), which stops it again. So
    // it fires once, 5 s after each start.
    Timer1->setInterval(5000);
    detectorTimer_.timer = Timer1;
    connect(Timer1, &QTimer::timeout, this, &MotionDetectorWindow::Timer1Timer);
    buildControls();
    Label4->clear();
    // Frames reach the handler through this signal, and the handler ignores them while the camera
    // is not running.
    connect(camera_.get(), &media::CameraSource::newFrame, this, &MotionDetectorWindow::ImageEnView1DShowNewFrame);
    connect(camera_.get(), &media::CameraSource::deviceLost, this, &MotionDetectorWindow::cameraLost);
}

MotionDetectorWindow::~MotionDetectorWindow()
{
    // Closes the output file, showing any closing error, and disconnects the camera before the
    // members are destroyed.
    releaseCapture();
    camera_->close();
}

void MotionDetectorWindow::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QWidget;
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(6, 6, 6, 4);
    SourceGroup = new QGroupBox(QStringLiteral(" Source "));
    auto* source = new QGridLayout(SourceGroup);
    source->setContentsMargins(6, 4, 6, 4);
    ComboBox1 = new QComboBox;
    ListBox1 = new QListWidget;
    ListBox1->setFixedHeight(44);
    ListBox1->setMinimumWidth(230);
    ComboBox2 = new QComboBox;
    FrameEdit = new QSpinBox;
    // The frame rate, from 1 to 30, becomes the output file's rate when Capture is pressed.
    FrameEdit->setRange(1, 30);
    FrameEdit->setValue(10);
    // The width and height are free text. They are parsed only when Capture is pressed, and text
    // that does not parse gives 0.
    Edit1 = new QLineEdit(QStringLiteral("320"));
    Edit2 = new QLineEdit(QStringLiteral("240"));
    Edit1->setFixedWidth(50);
    Edit2->setFixedWidth(50);
    source->addWidget(new QLabel(QStringLiteral("Video Input")), 0, 0);
    source->addWidget(ComboBox1, 0, 1);
    source->addWidget(new QLabel(QStringLiteral("Video Source")), 1, 0);
    source->addWidget(ComboBox2, 1, 1);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(new QLabel(QStringLiteral("FrameRate:")));
    numbers->addWidget(FrameEdit);
    numbers->addSpacing(8);
    numbers->addWidget(new QLabel(QStringLiteral("Width")));
    numbers->addWidget(Edit1);
    numbers->addWidget(new QLabel(QStringLiteral("Height")));
    numbers->addWidget(Edit2);
    numbers->addStretch(1);
    source->addLayout(numbers, 2, 0, 1, 3);
    source->addWidget(new QLabel(QStringLiteral("Supported formats:")), 0, 2);
    source->addWidget(ListBox1, 1, 2);
    source->setColumnStretch(1, 2);
    source->setColumnStretch(2, 3);
    topLayout->addWidget(SourceGroup, 1);

    auto* side = new QVBoxLayout;
    ImageEnView3 = new QLabel;
    ImageEnView3->setFixedSize(145, 76);
    ImageEnView3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ImageEnView3->setLineWidth(3);
    ImageEnView3->setAlignment(Qt::AlignCenter);
    ImageEnView3->setStyleSheet(QStringLiteral("background: black"));
    btCapture = new QPushButton(QStringLiteral("Capture"));
    // Because the button is checkable, toggled(bool) carries its state to btCaptureClick. Any
    // setChecked from code would also run that slot, which is why every such call below is made
    // under a QSignalBlocker.
    btCapture->setCheckable(true);
    btCapture->setAutoDefault(false);
    side->addWidget(ImageEnView3);
    side->addWidget(btCapture);
    side->addStretch(1);
    topLayout->addLayout(side);
    outer->addWidget(top);

    auto* status = new QWidget;
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(6, 2, 6, 4);
    ModeLabel = new QLabel;
    QFont bold = ModeLabel->font();
    bold.setBold(true);
    ModeLabel->setFont(bold);
    ModeLabel->setToolTip(QStringLiteral("Status"));
    ModeLabel->setMinimumWidth(80);
    Label4 = new QLabel;
    FilenamePanel = new QWidget;
    auto* file = new QHBoxLayout(FilenamePanel);
    file->setContentsMargins(0, 0, 0, 0);
    FilenameEdit1 = new QLineEdit;
    FilenameButton = new QToolButton;
    FilenameButton->setText(QStringLiteral("..."));
    file->addWidget(new QLabel(QStringLiteral("Output file:")));
    file->addWidget(FilenameEdit1, 1);
    file->addWidget(FilenameButton);
    statusLayout->addWidget(ModeLabel);
    statusLayout->addWidget(Label4, 1);
    statusLayout->addWidget(FilenamePanel);
    outer->addWidget(status);

    ImageEnView1 = new fw::widgets::LiveView;
    outer->addWidget(ImageEnView1, 1);

    showMode(Mode::Pause);
    // Default output: the documents folder; the browse dialog starts there too.
    const QString output = QDir(services_.documentsFolder).filePath(QStringLiteral("cap.avi"));
    FilenameEdit1->setText(output);
    FilenameEdit1->setToolTip(output);

    // activated is emitted only for a choice the user makes. Clearing and refilling the combo
    // boxes in FormActivate and FillSourceLists therefore does not call back into these slots.
    connect(ComboBox1, &QComboBox::activated, this, &MotionDetectorWindow::ComboBox1Change);
    connect(ComboBox2, &QComboBox::activated, this, &MotionDetectorWindow::ComboBox2Change);
    connect(FilenameButton, &QToolButton::clicked, this, &MotionDetectorWindow::FilenameEdit1Browse);
    connect(btCapture, &QPushButton::toggled, this, &MotionDetectorWindow::btCaptureClick);
}

void MotionDetectorWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The output file box is 360 pixels narrower than the window, the graph 555.
    FilenamePanel->setFixedWidth(std::max(120, width() - 360));
    ImageEnView3->setFixedWidth(std::max(20, width() - 555));
}

void MotionDetectorWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate(); // the first activation; later ones come through changeEvent
}

void MotionDetectorWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange arrives both when the window gains activation and when it loses it;
    // isActiveWindow() keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// Both conditions are needed. After a failed file creation the button stays down but the camera is
// disconnected, and that state counts as not capturing, so the lists are refreshed again on
// activation.
bool MotionDetectorWindow::capturing() const { return btCapture->isChecked() && camera_->isRunning(); }

void MotionDetectorWindow::FormActivate()
{
    // While a detection runs, coming back to the window touches neither lists nor camera.
    if (capturing())
        return;
    // The devices are read again on each activation, so a camera attached since the last one
    // appears in the list.
    devices_ = camera_->devices();
    ComboBox1->clear();
    for (const media::CameraDevice& d : devices_)
        ComboBox1->addItem(d.label());
    // Selects the first device, or none (-1) when the list is empty; the Capture button is then
    // disabled below.
    ComboBox1->setCurrentIndex(devices_.empty() ? -1 : 0);
    ComboBox1->setToolTip(ComboBox1->currentText());
    FillSourceLists();
    btCapture->setEnabled(!devices_.empty());
}

void MotionDetectorWindow::ConnectSource()
{
    if (camera_->isOpen())
        return;
    const int i = ComboBox1->currentIndex();
    // Index -1 (no device) or an index past the stored device list leaves the camera closed.
    if (i < 0 || std::size_t(i) >= devices_.size())
        return;
    camera_->open(devices_[std::size_t(i)]); // the caller checks isOpen()
}

void MotionDetectorWindow::DisconnectSource() { camera_->close(); }

// Opens the chosen device only long enough to fill the format list and the input list from it,
// then disconnects it again.
void MotionDetectorWindow::FillSourceLists()
{
    ConnectSource();
    ListBox1->clear();
    for (const media::CameraFormat& f : camera_->formats())
        ListBox1->addItem(formatLine(f));
    ComboBox2->clear();
    ComboBox2->addItems(camera_->inputs());
    // The current input is selected only when the device actually opened.
    if (camera_->isOpen())
        ComboBox2->setCurrentIndex(camera_->currentInput());
    ComboBox2->setToolTip(ComboBox2->currentText());
    DisconnectSource();
}

void MotionDetectorWindow::ComboBox1Change(int)
{
    FillSourceLists();
    ComboBox1->setToolTip(ComboBox1->currentText());
}

void MotionDetectorWindow::ComboBox2Change(int index)
{
    // Routed only while capturing: at other times the device is not connected.
    if (camera_->isOpen() && index >= 0)
        camera_->setInput(index);
    ComboBox2->setToolTip(ComboBox2->currentText());
}

void MotionDetectorWindow::FilenameEdit1Browse()
{
    // The save dialog starts at the current output path, or at the documents folder when the box
    // is empty.
    const QString start = FilenameEdit1->text().isEmpty() ? services_.documentsFolder : FilenameEdit1->text();
    const ui::FileChoice choice = services_.prompts->saveFile(this, QStringLiteral("Output file"), start,
                                                              {QStringLiteral("AVI files (*.avi)")}, 0, QStringLiteral("avi"));
    // A cancelled dialog leaves the output path as it was.
    if (choice.accepted()) {
        FilenameEdit1->setText(choice.path);
        FilenameEdit1->setToolTip(choice.path);
    }
}

void MotionDetectorWindow::showMode(Mode mode)
{
    ModeLabel->setText(modeText(mode));
    // The mode label's text colour comes from its palette's WindowText role.
    QPalette p = ModeLabel->palette();
    p.setColor(QPalette::WindowText, modeColour(mode));
    ModeLabel->setPalette(p);
}

void MotionDetectorWindow::btCaptureClick(bool down)
{
    if (!down) {
        releaseCapture();
        return;
    }
    const QString path = FilenameEdit1->text();
    if (path.isEmpty()) {
        // The button stays down; pressing it again runs the release steps.
        services_.prompts->info(this, QStringLiteral("Choose an output directory."));
        return;
    }
    // An existing file is replaced only after Yes; No starts nothing.
    if (QFileInfo::exists(path) && !services_.prompts->confirm(this, store::replaceQuestion(path))) {
        // Blocking signals keeps setChecked(false) from re-entering btCaptureClick with false.
        // Without it, releaseCapture would run for a capture that never started.
        const QSignalBlocker quiet(btCapture);
        btCapture->setChecked(false);
        return;
    }
    // Learning starts before the camera can deliver its first frame, so that first frame is
    // compared with itself.
    detector.reset();
    ConnectSource();
    if (!camera_->isOpen()) {
        const QSignalBlocker quiet(btCapture);
        btCapture->setChecked(false);
        services_.prompts->error(this, camera_->lastError());
        return;
    }
    // A size box whose text does not parse passes 0 for that side. Example: "abc" by "240" is
    // passed as 0 x 240.
    camera_->setCaptureSize(QSize(store::parseIntOr(Edit1->text(), 0), store::parseIntOr(Edit2->text(), 0)));
    // The mode is read back after the size request, so the status line shows the size and format
    // the camera actually uses.
    const media::CaptureMode mode = camera_->captureMode();
    captureLine_ = QStringLiteral("Capturing at %1x%2 %3").arg(mode.size.width()).arg(mode.size.height()).arg(mode.formatName);
    // The file is made once the size is known (msvc needs it); a failure stops here with the
    // button down, as a failed creation always has.
    QString error;
    // The file is created with the frame rate from the spin box.
    if (!output.create(path, FrameEdit->value(), error)) {
        services_.prompts->error(this, error);
        DisconnectSource();
        return;
    }
    showCaptureLine();
    // A failed start undoes each earlier step. It closes the new file (ignoring any closing
    // error), disconnects the camera, clears the status line and raises the button quietly, then
    // shows the camera's error.
    if (!camera_->start()) {
        QString ignored;
        output.close(ignored);
        DisconnectSource();
        Label4->clear();
        const QSignalBlocker quiet(btCapture);
        btCapture->setChecked(false);
        services_.prompts->error(this, camera_->lastError());
    }
}

void MotionDetectorWindow::showCaptureLine()
{
    // An empty captureLine_ means no capture has been set up, so the status line is left as it is.
    if (captureLine_.isEmpty())
        return;
    const std::int64_t dropped = output.framesDropped();
    // When frames were dropped, the count is appended to the line. Example: 12 gives "Capturing at
    // 320x240 …  (12 frames not written: the encoder is behind)".
    Label4->setText(dropped > 0 ? captureLine_ + QStringLiteral("  (%1 frames not written: the encoder is behind)").arg(dropped)
                                : captureLine_);
}

void MotionDetectorWindow::releaseCapture()
{
    // The timer is left alone: if it runs it still fires and ends its mode.
    DisconnectSource();
    QString error;
    // The file is closed even when nothing was written. A failed close is reported only after the
    // status line has been cleared.
    const bool closed = output.close(error);
    Label4->clear();
    captureLine_.clear();
    if (!closed)
        services_.prompts->error(this, error);
}

void MotionDetectorWindow::stopOnError(const QString& message)
{
    // The button is raised quietly, so releaseCapture runs only once, from here. The error is
    // shown only after the camera and file are released.
    const QSignalBlocker quiet(btCapture);
    btCapture->setChecked(false);
    releaseCapture();
    services_.prompts->error(this, message);
}

void MotionDetectorWindow::cameraLost(const QString& reason)
{
    // A lost camera outside a capture needs nothing done.
    if (!btCapture->isChecked())
        return;
    // Clears the live view so the last frame does not stay on screen after the loss.
    ImageEnView1->clear();
    stopOnError(reason);
}

void MotionDetectorWindow::ImageEnView1DShowNewFrame()
{
    // Frames that arrive after the camera has stopped, for example after a release, are ignored.
    if (!camera_->isRunning())
        return;
    // 1. Grab the newest frame.
    const QImage frame = camera_->frame().image;
    // 2-5. Store, compare, plot, decide.
    const MotionDetector::Step step = detector.processFrame(frame);
    if (step.skipped)
        return; // a frame without pixels
    PlotSimilarity(graph, ImageEnView3->size(), step.similarity);
    // PlotSimilarity is given graph and the graph label's current size, and the graph image is
    // then shown as the label's pixmap.
    ImageEnView3->setPixmap(QPixmap::fromImage(graph));
    if (step.modeChanged)
        showMode(step.mode);
    // 6. Stamp a copy; the buffers keep the plain frame, so the stamp is never compared.
    liveImage = frame.convertToFormat(QImage::Format_BGR888);
    // The stamp uses the time at which the frame is handled here, not its capture time. At exactly
    // midnight it shows the date alone.
    drawStamp(liveImage, services_.texts->dateTimeText(services_.texts->now()));
    // 7. Write it while a recording runs.
    if (step.write) {
        QString error;
        // A failed write stops the whole capture with the write error, and this frame is not
        // shown.
        if (!output.append(liveImage, error)) {
            stopOnError(error);
            return;
        }
        // The status line is rewritten only while frames are being dropped, so the shown count
        // keeps up as it grows.
        if (output.framesDropped() > 0)
            showCaptureLine();
    }
    // 8. Show it.
    ImageEnView1->setImage(liveImage);
}

void MotionDetectorWindow::Timer1Timer()
{
    // timerFired() stops the timer and ends learning or recording, and the mode it returns is
    // shown in the label.
    showMode(detector.timerFired());
}

void MotionDetectorWindow::done(int result)
{
    // A capture still running is ended quietly, as in stopOnError but without a message.
    if (btCapture->isChecked()) {
        const QSignalBlocker quiet(btCapture);
        btCapture->setChecked(false);
        releaseCapture();
    }
    // Timer1 is stopped in every case because releaseCapture leaves it running, and a learning or
    // recording period could otherwise still fire after the dialog closes.
    Timer1->stop();
    QDialog::done(result);
}

} // namespace fw::camera
