/*
 * Lays out a fixed-size dialog with the two sample pictures, an effect chooser and a looping
 * preview, and renders the chosen effect into the preview. Rendering runs in LoadEffect on the
 * user-interface thread, once after the first show and again after each chooser change. Because it
 * yields to the event loop before each frame, three flags coordinate it: rendering_ marks a
 * running loop, restartRequested_ asks that loop to start over, and closing_ stops it for good.
 */
#include "TransitionEffectsWindow.h"

#include "SamplePictures.h"
#include "TransitionEffects.h"

#include "platform/widgets/MultiImagePlayer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace fw::gif {

namespace {
const QColor kSilver(192, 192, 192);
// Display time given to every rendered frame, in milliseconds.
constexpr int kFrameMs = 100;
} // namespace

TransitionEffectsWindow::TransitionEffectsWindow(RandomGenerator& random, QWidget* parent) : QDialog(parent), random_(random)
{
    setWindowTitle(QStringLiteral("Transition effects"));
    setFixedSize(352, 321);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kSilver);
    setPalette(palette);
    setAutoFillBackground(true);

    auto label = [this](const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    label("first image", 16, 8);
    // Made without a parent because lowered() reparents it into its sunken panel.
    Image1 = new QLabel;
    Image1->setPixmap(QPixmap::fromImage(demo_.first()));
    lowered(Image1, 8, 24);
    label("second image", 200, 8);
    Image2 = new QLabel;
    Image2->setPixmap(QPixmap::fromImage(demo_.second()));
    lowered(Image2, 190, 24);

    label("Effect", 16, 168);
    ComboBox8 = new QComboBox(this);
    ComboBox8->addItems(transitionEffectNames());
    ComboBox8->setMaxVisibleItems(20);
    ComboBox8->setCurrentIndex(0);
    ComboBox8->setGeometry(8, 184, 154, ComboBox8->sizeHint().height());

    label("Result", 200, 168);
    GIFpreview = new fw::widgets::MultiImagePlayer;
    GIFpreview->setBackground(kSilver);
    QFrame* result = lowered(GIFpreview, 190, 184);
    // The result panel fills its own background, so the empty frame still shows in silver while
    // the preview is hidden.
    GIFpreview->hide(); // until the first rendering ends
    result->setAutoFillBackground(true);

    Progress = new QProgressBar(this);
    Progress->setTextVisible(false);
    Progress->setRange(0, 11);
    Progress->setValue(0);
    Progress->setGeometry(0, 321 - 16, 352, 16);

    // A change of effect re-renders at once, possibly interrupting a rendering already in
    // progress.
    connect(ComboBox8, &QComboBox::currentIndexChanged, this, &TransitionEffectsWindow::ComboBox8Change);
}

TransitionEffectsWindow::~TransitionEffectsWindow() { GIFpreview->stop(); }

QFrame* TransitionEffectsWindow::lowered(QWidget* content, int x, int y)
{
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setLineWidth(1);
    const int border = panel->frameWidth();
    // The panel is the sample size plus one frame width on each side, so the content fits exactly
    // inside the border.
    panel->setGeometry(x, y, kSampleWidth + 2 * border, kSampleHeight + 2 * border);
    content->setParent(panel);
    content->setGeometry(border, border, kSampleWidth, kSampleHeight);
    return panel;
}

void TransitionEffectsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // started_ makes later shows neither recentre the window nor render again.
    if (started_)
        return;
    started_ = true;
    // Centred on the desktop; the first rendering starts once the window is on screen.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // A zero-delay timer runs the first rendering from the event loop, after the window has been
    // painted.
    QTimer::singleShot(0, this, &TransitionEffectsWindow::LoadEffect);
}

void TransitionEffectsWindow::ComboBox8Change() { LoadEffect(); }

void TransitionEffectsWindow::LoadEffect()
{
    if (closing_)
        return;
    if (rendering_) {
        // This happens when a chooser change arrives through processEvents during a rendering. The
        // outer loop sees the flag, breaks, and renders again with the current index.
        restartRequested_ = true; // the running rendering starts again after its current step
        return;
    }
    rendering_ = true;
    do {
        restartRequested_ = false;
        GIFpreview->clear();
        Progress->setRange(0, EffectsDemo::kFrames);
        Progress->setValue(0);
        for (int L = 0; L < EffectsDemo::kFrames; ++L) {
            // Lets paint, chooser and close events through before each frame, which is what allows
            // them to interrupt.
            QCoreApplication::processEvents();
            if (closing_ || restartRequested_)
                break;
            // The index is read for each frame, so a restart always renders the newest choice.
            const QImage frame = demo_.renderFrame(L, ComboBox8->currentIndex(), random_);
            Progress->setValue(L + 1);
            GIFpreview->appendImage(frame, kFrameMs);
        }
    } while (restartRequested_ && !closing_);
    rendering_ = false;
    // After a close, the player is neither shown nor started again.
    if (closing_)
        return;
    Progress->setValue(Progress->maximum());
    Progress->setValue(0);
    GIFpreview->show();
    GIFpreview->setLooping(true);
    GIFpreview->setCurrentIndex(0);
    GIFpreview->play();
}

void TransitionEffectsWindow::done(int result)
{
    // Closing ends a rendering at its next step and stops the playback.
    closing_ = true;
    GIFpreview->stop();
    QDialog::done(result);
}

} // namespace fw::gif
