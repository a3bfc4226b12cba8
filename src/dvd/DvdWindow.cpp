/*
 * A window that plays a DVD through a DvdPlayer and shows its pictures in an image view, with
 * play, pause, stop, menu, capture and zoom controls. Mouse moves and clicks over the view are
 * turned into disc coordinates for menu buttons, and arrow keys and Enter drive the disc's menus.
 * A 500 ms timer keeps the buttons enabled to match the player state, and the player's picture and
 * failure signals update the view. The window pauses a running disc when another window of this
 * program becomes active or when it is closed.
 */
#include "DvdWindow.h"

#include "DvdWindowRules.h"
#include "platform/media/dvd/DvdPlayer.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/ImageView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace fw::dvd;
using fw::media::DvdPlayer;

// Audio rendering is set before any disc is opened. Timer1Timer() runs once immediately so the
// buttons are right before the first tick.
DvdWindow::DvdWindow(Services services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(std::move(services)), player_(std::make_unique<DvdPlayer>())
{
    setWindowTitle(QStringLiteral("DVD"));
    player_->setRenderAudio(services_.renderAudio);
    buildControls();
    resize(720, 570);

    connect(player_.get(), &DvdPlayer::newPicture, this, &DvdWindow::showPicture);
    connect(player_.get(), &DvdPlayer::failed, this, &DvdWindow::playerFailed);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &DvdWindow::Timer1Timer);
    Timer1->start();
    Timer1Timer();
}

// Stops the timer and disconnects the player's signals so that no slot reaches a window being
// destroyed, then releases the disc.
DvdWindow::~DvdWindow()
{
    Timer1->stop();
    player_->disconnect(this);
    player_->disconnectDisc();
}

void DvdWindow::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ImageEnView1 = new fw::widgets::ImageView;
    ImageEnView1->setBackground(QColor(128, 128, 128));
    ImageEnView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImageEnView1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImageEnView1->viewport()->setMouseTracking(true);
    // The viewport receives the mouse events, and the view itself receives the key events (see
    // eventFilter).
    ImageEnView1->viewport()->installEventFilter(this);
    ImageEnView1->installEventFilter(this);
    ImageEnView1->setFocusPolicy(Qt::StrongFocus);
    ImageEnView1->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ImageEnView1->viewport(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!discOpen())
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Title menu"), this, &DvdWindow::TitleMenuClick);
        menu.addAction(QStringLiteral("Root menu"), this, &DvdWindow::RootMenuClick);
        menu.exec(ImageEnView1->viewport()->mapToGlobal(at));
    });
    outer->addWidget(ImageEnView1, 1);

    Panel1 = new QWidget;
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(6, 4, 6, 4);
    bar->setSpacing(4);
    // Makes a button with an optional tooltip. A null hint leaves the tooltip unset.
    auto button = [](const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromLatin1(caption));
        if (hint)
            b->setToolTip(QString::fromLatin1(hint));
        return b;
    };
    btCapture = button("Capture", "Captures a current frame");
    btOpen = button("Open", nullptr);
    btPlay = button("Play", nullptr);
    btPause = button("Pause", nullptr);
    btStop = button("Stop", nullptr);
    btMenu = button("Menu", nullptr);
    for (QPushButton* b : {btCapture, btOpen}) {
        b->setFocusPolicy(Qt::NoFocus); // the keys belong to the disc's menus
        bar->addWidget(b);
    }
    bar->addSpacing(10);
    for (QPushButton* b : {btPlay, btPause, btStop, btMenu}) {
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    Label2 = new QLabel(zoomCaption(100));
    // The label is sized for the widest caption, 400%, so it does not resize the bar as the zoom
    // changes.
    Label2->setMinimumWidth(Label2->fontMetrics().horizontalAdvance(zoomCaption(400)) + 4);
    bar->addWidget(Label2);
    TrackBar1 = new QSlider(Qt::Horizontal);
    // The zoom runs from 25 % to 400 % in steps of 25, with ticks at each step.
    TrackBar1->setRange(25, 400);
    TrackBar1->setTickInterval(25);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setSingleStep(25);
    TrackBar1->setPageStep(25);
    TrackBar1->setValue(100);
    TrackBar1->setFixedWidth(160);
    TrackBar1->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(TrackBar1);
    btActualSize = new QPushButton(QStringLiteral("1:1"));
    btActualSize->setFlat(true);
    btActualSize->setToolTip(QStringLiteral("Actual Size"));
    btActualSize->setFixedSize(32, 24);
    btActualSize->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(btActualSize);
    outer->addWidget(Panel1);

    connect(btCapture, &QPushButton::clicked, this, [this] { btCaptureClick(); });
    connect(btOpen, &QPushButton::clicked, this, &DvdWindow::btOpenClick);
    connect(btPlay, &QPushButton::clicked, this, &DvdWindow::btPlayClick);
    connect(btPause, &QPushButton::clicked, this, &DvdWindow::btPauseClick);
    connect(btStop, &QPushButton::clicked, this, &DvdWindow::btStopClick);
    connect(btMenu, &QPushButton::clicked, this, &DvdWindow::btMenuClick);
    connect(TrackBar1, &QSlider::valueChanged, this, &DvdWindow::TrackBar1Change);
    connect(btActualSize, &QPushButton::clicked, this, &DvdWindow::btActualSizeClick);
}

bool DvdWindow::discOpen() const { return player_->isOpen(); }

// The path is remembered even when opening fails. A wait cursor covers the blocking open. On
// failure the view is cleared, the error is shown when prompts exist, and the buttons are
// refreshed.
bool DvdWindow::OpenDisc(const QString& path)
{
    LastDisc = path;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = player_->open(path);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ImageEnView1->clear();
        if (services_.prompts)
            services_.prompts->error(this, player_->lastError());
        Timer1Timer();
        return false;
    }
    showPicture();
    ImageEnView1->setFocus();
    Timer1Timer();
    return true;
}

void DvdWindow::btOpenClick()
{
    if (!services_.prompts)
        return;
    // Does nothing when no prompts service was given or the dialog is cancelled.
    const fw::ui::FileChoice choice = services_.prompts->openFile(this, QStringLiteral("Open"), QString(), dvdOpenFilters(), 0);
    if (!choice.accepted())
        return;
    OpenDisc(choice.path);
}

void DvdWindow::btPlayClick()
{
    if (discOpen())
        player_->run();
}

void DvdWindow::btPauseClick()
{
    if (discOpen())
        player_->pause();
}

// After disconnectDisc() the window no longer counts as having a disc open, so the buttons refresh
// to that state.
void DvdWindow::btStopClick()
{
    if (!discOpen())
        return;
    player_->stop();
    player_->disconnectDisc();
    ImageEnView1->clear();
    ImageEnView1->viewport()->update();
    Timer1Timer();
}

void DvdWindow::btMenuClick()
{
    if (!discOpen())
        return;
    // Stop, then open the disc chosen last again, so that it plays from its start.
    player_->stop();
    OpenDisc(LastDisc);
}

// Shows the captured picture in the view and numbers it. The counter advances even when no
// appendFrame service exists, in which case the result is false.
bool DvdWindow::btCaptureClick()
{
    if (!discOpen())
        return false;
    const QImage picture = player_->currentPicture();
    if (picture.isNull())
        return false;
    ImageEnView1->setImage(picture);
    ++CaptureCount;
    return services_.appendFrame && services_.appendFrame(picture, dvdCaptureCaption(CaptureCount));
}

// Applies the slider's percentage to the view and updates the caption.
void DvdWindow::TrackBar1Change()
{
    const int zoom = TrackBar1->value();
    ImageEnView1->setZoom(zoom);
    // Without scroll bars, a picture larger than the view shows its middle.
    for (QScrollBar* bar : {ImageEnView1->horizontalScrollBar(), ImageEnView1->verticalScrollBar()})
        bar->setValue(bar->maximum() / 2);
    Label2->setText(zoomCaption(zoom));
}

void DvdWindow::btActualSizeClick() { TrackBar1->setValue(100); }

// Converts the player state to int for the rules that decide each button. Open stays enabled in
// every state.
void DvdWindow::Timer1Timer()
{
    const DvdButtonStates s = dvdButtonStates(discOpen(), int(player_->state()));
    btCapture->setEnabled(s.capture);
    btMenu->setEnabled(s.menu);
    btPlay->setEnabled(s.play);
    btPause->setEnabled(s.pause);
    btStop->setEnabled(s.stop);
    btOpen->setEnabled(true);
}

void DvdWindow::showPicture()
{
    if (!discOpen())
        return;
    const QImage picture = player_->currentPicture();
    if (!picture.isNull())
        ImageEnView1->setImage(picture);
}

void DvdWindow::playerFailed(const QString& message)
{
    ImageEnView1->clear();
    Timer1Timer();
    if (services_.prompts)
        services_.prompts->error(this, message);
}

// Maps a viewport point to a point in the disc's coded picture. It fails with no disc, no picture
// shown, an empty coded size, or a point outside the shown picture. The shown size and the coded
// size can differ, so discPoint converts between them.
bool DvdWindow::discPointAt(QPoint viewportPoint, QPoint& disc) const
{
    const QImage& shown = ImageEnView1->image();
    const QSize coded = player_->nativeSize();
    if (!discOpen() || shown.isNull() || coded.isEmpty())
        return false;
    const QPoint p = ImageEnView1->viewToImage(viewportPoint);
    if (!shown.rect().contains(p))
        return false;
    disc = discPoint(p, shown.size(), coded);
    return true;
}

void DvdWindow::ImageEnView1MouseMove(QPoint viewportPoint)
{
    QPoint disc;
    if (discPointAt(viewportPoint, disc))
        player_->selectAt(disc);
}

void DvdWindow::ImageEnView1MouseDown(Qt::MouseButton button, QPoint viewportPoint)
{
    QPoint disc;
    if (button == Qt::LeftButton && discPointAt(viewportPoint, disc))
        player_->activateAt(disc); // nothing happens where no button lies
}

void DvdWindow::TitleMenuClick()
{
    if (discOpen())
        player_->titleMenu();
}

void DvdWindow::RootMenuClick()
{
    if (discOpen())
        player_->rootMenu();
}

// Only the arrows, Return and Enter are used, and only with a disc open. A false result lets the
// key go on to the view.
bool DvdWindow::handleKey(int key)
{
    if (!discOpen())
        return false;
    switch (key) {
    case Qt::Key_Up:
        player_->up();
        return true;
    case Qt::Key_Down:
        player_->down();
        return true;
    case Qt::Key_Left:
        player_->left();
        return true;
    case Qt::Key_Right:
        player_->right();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        player_->activate();
        return true;
    default:
        return false;
    }
}

// A mouse press also gives the view focus, so the keys that follow reach handleKey().
bool DvdWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ImageEnView1->viewport()) {
        if (event->type() == QEvent::MouseMove)
            ImageEnView1MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            ImageEnView1->setFocus();
            ImageEnView1MouseDown(e->button(), e->position().toPoint());
        }
    } else if (watched == ImageEnView1 && event->type() == QEvent::KeyPress) {
        if (handleKey(static_cast<QKeyEvent*>(event)->key()))
            return true; // the keys drive the menus, not the view's scrolling
    }
    return QWidget::eventFilter(watched, event);
}

// Only a running disc is paused. A paused or stopped one is left as it is.
void DvdWindow::FormDeactivate()
{
    if (discOpen() && player_->state() == DvdPlayer::Running)
        player_->pause();
}

void DvdWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Another window of this program became active: pause. Switching to another program
    // deactivates the window too, but leaves no window of ours active; the disc plays on.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        const QWidget* now = QApplication::activeWindow();
        if (now && now != this)
            FormDeactivate();
    }
}

void DvdWindow::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window (the default for a window with a parent); a running disc
    // pauses as when another window of the program is activated.
    FormDeactivate();
    event->accept();
}
