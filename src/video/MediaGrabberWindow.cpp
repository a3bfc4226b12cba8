/*
 * Runs the modal grabber dialog. On its first showing it opens the file on the player, sizes the
 * slider to the duration and starts playback. Each newFrame replaces Image, which VideoSurface
 * paints; the frame also serves any waiting capture and, once, refits the window to the frame
 * size. A 500 ms timer moves the slider to the play position, while user moves are folded into
 * seeks that run one at a time. shutDown, reached from the destructor, closeEvent or done, stops
 * the timer, cuts the player's signals and disconnects it, and does so only once.
 */
#include "MediaGrabberWindow.h"

#include "MediaGrabberLayout.h"
#include "platform/ui/Prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

using namespace fw::video;
using fw::media::MediaPlayer;
using fw::media::PlayerState;

namespace {

/// The video area: the latest frame scaled to the area, black before the first.
class VideoSurface : public QWidget {
public:
    explicit VideoSurface(const QImage* image, QWidget* parent) : QWidget(parent), image_(image) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (!image_->isNull()) {
            // Smoothing is used only when the frame is scaled. drawImage stretches the frame over
            // the whole area, and the layout has already kept its aspect.
            p.setRenderHint(QPainter::SmoothPixmapTransform, image_->size() != size());
            p.drawImage(rect(), *image_);
        }
    }

private:
    // Points at the window's Image member, so the surface always shows the frame stored last and
    // must not outlive the window.
    const QImage* image_;
};

} // namespace

MediaGrabberWindow::MediaGrabberWindow(std::unique_ptr<MediaPlayer> player, Services services, QWidget* parent)
    : QDialog(parent), player_(std::move(player)), services_(std::move(services))
{
    setWindowTitle(QStringLiteral("wmv"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    player_->setParent(nullptr); // owned here

    VideoPanel = new QWidget(this);
    VideoPanel->setAutoFillBackground(true);
    QPalette grey = VideoPanel->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    VideoPanel->setPalette(grey);
    VideoWindow = new VideoSurface(&Image, this);
    DSTrackBar1 = new QSlider(Qt::Horizontal, this);
    DSTrackBar1->setTickPosition(QSlider::TicksBothSides);
    DSTrackBar1->setTickInterval(1);
    // An empty range keeps the slider inert until the file's duration is known.
    DSTrackBar1->setRange(0, 0);
    DSTrackBar1->setTracking(true);
    btCapture = new QPushButton(QStringLiteral("Capture"), this);
    btCapture->setToolTip(QStringLiteral("Captures the current frame"));
    btCapture->setEnabled(false);
    // Sets the start geometry only; fitToVideo replaces it once the first frame shows the real
    // size.
    applyLayout();

    connect(btCapture, &QPushButton::clicked, this, &MediaGrabberWindow::btCaptureClick);
    // The timer moves the slider with its signals blocked: only the user's moves arrive here.
    connect(DSTrackBar1, &QSlider::valueChanged, this, &MediaGrabberWindow::SliderMoved);
    connect(player_.get(), &MediaPlayer::newFrame, this, &MediaGrabberWindow::SampleArrived);
    connect(player_.get(), &MediaPlayer::eventPending, this, &MediaGrabberWindow::PlayerEvent);

    PositionTimer = new QTimer(this);
    PositionTimer->setInterval(500);
    connect(PositionTimer, &QTimer::timeout, this, &MediaGrabberWindow::SliderTimer);
}

MediaGrabberWindow::~MediaGrabberWindow() { shutDown(); }

void MediaGrabberWindow::applyLayout()
{
    const GrabberLayout l = grabberStartLayout();
    setFixedSize(l.window);
    // The grey panel reaches 14 pixels below the video's bottom edge. For the start video ending
    // at y 137, that is 151.
    VideoPanel->setGeometry(0, 0, l.window.width(), l.video.bottom() + 14);
    VideoWindow->setGeometry(l.video);
    DSTrackBar1->setGeometry(l.slider);
    btCapture->setGeometry(l.capture);
}

void MediaGrabberWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Deferred with a zero timer so the window is shown and painted before the blocking load.
    // FirstShowing's own check stops a second show from loading twice.
    if (FirstShow)
        QTimer::singleShot(0, this, &MediaGrabberWindow::FirstShowing);
}

void MediaGrabberWindow::FirstShowing()
{
    if (!FirstShow)
        return;
    FirstShow = false;
    const QString path = services_.videoFileName;
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(name + QStringLiteral("  Loading..."));
    // Paints the loading title now, before the cursor changes and the player blocks.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Resets the player before configuring it for frame grabbing with sound.
    player_->disconnectPlayer();
    player_->setInputFile(path);
    player_->setFrameGrabbing(true);
    player_->setRenderAudio(true);
    const bool ok = player_->connectPlayer();
    if (ok)
        player_->run();

    setWindowTitle(name);
    ClipName = grabberClipName(path);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // The file cannot be played: say why; Capture stays disabled.
        if (services_.prompts) {
            QString why = player_->lastError();
            if (why.isEmpty())
                why = QStringLiteral("Cannot play \"%1\".").arg(path);
            services_.prompts->error(this, why);
        }
        return;
    }
    // Takes the duration in whole seconds, capped at INT_MAX before the cast so a huge duration
    // cannot overflow the slider range. A negative result becomes 0 below.
    const int seconds = int(std::min<fw::media::MediaTime>(player_->duration() / fw::media::kUnitsPerSecond, INT_MAX));
    {
        // Blocked so that setting the range and value does not reach SliderMoved and start a seek
        // to 0.
        const QSignalBlocker block(DSTrackBar1);
        DSTrackBar1->setRange(0, std::max(0, seconds));
        DSTrackBar1->setValue(0);
    }
    // Uses the slider's start width here; fitToVideo recomputes the interval for the final width.
    DSTrackBar1->setTickInterval(grabberTickInterval(seconds, DSTrackBar1->width()));
    // The next frame to arrive resizes the window to its size, once.
    SizePending = true;
    btCapture->setEnabled(true);
    PositionTimer->start();
    // The first frame may already be current (the engine shows it when it connects).
    if (!player_->currentFrame().isNull())
        SampleArrived();
}

void MediaGrabberWindow::btCaptureClick()
{
    if (!player_->isConnected())
        return;
    // No new frame will come at the end of the stream: the latest one serves at once.
    if ((atEnd_ || player_->state() != PlayerState::Playing) && !Image.isNull()) {
        // Capture happens at once when no fresh frame is expected and one is already stored.
        CapturePending = false;
        capture();
        return;
    }
    // Otherwise the next frame that SampleArrived receives is captured.
    CapturePending = true;
}

void MediaGrabberWindow::capture()
{
    // Numbering counts every capture in this window, even when no appendFrame callback is set.
    ++CaptureCount;
    if (services_.appendFrame)
        services_.appendFrame(Image, grabberCaption(ClipName, CaptureCount));
}

void MediaGrabberWindow::SampleArrived()
{
    // Frames that arrive after shutDown or disconnection are dropped.
    if (closed_ || !player_->isConnected())
        return;
    const QImage frame = player_->currentFrame();
    if (frame.isNull())
        return;
    Image = frame;
    VideoWindow->update();
    // A waiting capture takes this frame, the first one after the click.
    if (CapturePending) {
        CapturePending = false;
        capture();
    }
    if (SizePending) {
        SizePending = false;
        fitToVideo(Image.size());
    }
}

void MediaGrabberWindow::fitToVideo(QSize video)
{
    QSize available = services_.available;
    if (available.isEmpty()) {
        // Without a given area, this uses the screen's available area less the frame's thickness,
        // so the whole framed window fits.
        if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            const QSize frame = frameGeometry().size() - geometry().size();
            available = screen->availableGeometry().size() - frame;
        }
    }
    const GrabberLayout l = grabberLayout(size(), video, available);
    setFixedSize(l.window);
    VideoPanel->setGeometry(0, 0, l.window.width(), l.video.bottom() + 14);
    VideoWindow->setGeometry(l.video);
    DSTrackBar1->setGeometry(l.slider);
    btCapture->setGeometry(l.capture);
    // Tick spacing follows the new slider width; for 600 s on a 590-pixel slider it is 6.
    DSTrackBar1->setTickInterval(grabberTickInterval(DSTrackBar1->maximum(), l.slider.width()));
    // Keep the window on the screen, centred where it was.
    if (const QScreen* screen = this->screen()) {
        // Centres the framed window in the screen's available area, so a window that grew does not
        // run off the edge.
        QRect g = frameGeometry();
        g.moveCenter(screen->availableGeometry().center());
        move(g.topLeft());
    }
}

void MediaGrabberWindow::PlayerEvent()
{
    // Only the completion code matters here: it marks the stream as ended, so a capture can take
    // the last frame at once.
    for (int code : player_->takeEvents())
        if (code == fw::media::kEventComplete)
            atEnd_ = true;
}

void MediaGrabberWindow::SliderTimer()
{
    // No update happens while the user drags or a seek is running or queued, so the thumb is not
    // pulled back to the old position.
    if (!player_->isConnected() || DSTrackBar1->isSliderDown() || seeking_ || pendingSeek_)
        return;
    const QSignalBlocker block(DSTrackBar1);
    DSTrackBar1->setValue(int(player_->position() / fw::media::kUnitsPerSecond));
}

void MediaGrabberWindow::SliderMoved(int seconds)
{
    if (!player_->isConnected())
        return;
    // Moves that arrive while a seek works are folded into one seek to the latest place.
    const bool scheduled = pendingSeek_.has_value();
    // Only the latest target is kept: drags to 10, 11 and 12 during one seek end in a single seek
    // to 12.
    pendingSeek_ = seconds;
    // A new pass is scheduled only when none is queued or running; a running pass picks up the
    // value itself.
    if (!scheduled && !seeking_)
        QTimer::singleShot(0, this, &MediaGrabberWindow::seekPending);
}

void MediaGrabberWindow::seekPending()
{
    if (seeking_ || !pendingSeek_)
        return;
    // processEvents below lets SliderMoved run again, and this flag keeps it from scheduling a
    // second pass.
    seeking_ = true;
    while (pendingSeek_ && player_->isConnected()) {
        const int target = *pendingSeek_;
        pendingSeek_.reset();
        player_->seekAndWait(fw::media::MediaTime(target) * fw::media::kUnitsPerSecond);
        // A seek leaves the end of the stream, so captures wait for frames again.
        atEnd_ = false;
        // Playback goes on from the new place; moves made meanwhile are taken next.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
    seeking_ = false;
}

void MediaGrabberWindow::shutDown()
{
    // Idempotent, because the destructor, closeEvent and done can all reach this point.
    if (closed_)
        return;
    closed_ = true;
    PositionTimer->stop();
    // Drops every connection from the player to this window before disconnecting it, so no frame
    // or event arrives afterwards.
    player_->disconnect(this);
    player_->disconnectPlayer();
    // Releases the last frame.
    Image = QImage();
}

void MediaGrabberWindow::closeEvent(QCloseEvent* event)
{
    shutDown();
    QDialog::closeEvent(event);
}

void MediaGrabberWindow::done(int result)
{
    shutDown();
    QDialog::done(result);
}
