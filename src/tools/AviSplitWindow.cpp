/*
 * Collects a source AVI path and two output paths, then splits the source through the SplitGraph
 * member and shows how far the split has gone. Run checks the paths and asks before replacing
 * existing outputs. It then builds the graph and starts the engine. While the split runs, Timer1
 * moves the bar every 100 ms, and the graph's queued eventPending signal reaches SplitGraphEvent,
 * which ends the split through endSplit. endSplit, Close and destruction all stop the timer and
 * release the graph, so no tick reads a graph that is gone.
 */
#include "AviSplitWindow.h"

#include "SplitRules.h"
#include "platform/ui/Prompts.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace fw::tools;

namespace {

const QString kAviFilter = QStringLiteral("AVI files (*.avi)");
const QString kMp3Filter = QStringLiteral("MP3 files (*.mp3)");

// Builds the confirmation shown for an output path that already exists, with the question on a
// second line.
QString replaceQuestion(const QString& path)
{
    return path + QStringLiteral(" already exists.\r\nDo you want to replace it?");
}

} // namespace

AviSplitWindow::AviSplitWindow(fw::ui::Prompts* prompts, QWidget* parent, SplitGraph::EngineFactory makeEngine)
    : QDialog(parent), prompts_(prompts), SplitGraph(std::move(makeEngine))
{
    setWindowTitle(QStringLiteral("Split AVI file into audio and video files"));
    setObjectName(QStringLiteral("AviSplitWindow"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(4);
    Label5 = new QLabel(QStringLiteral("if \"Source.avi\" is DivX/mp3, then result will be\n"
                                       "- Video.avi (DivX)\n"
                                       "- Audio.mp3 (mp3)"));
    layout->addWidget(Label5);

    // Each call appends a caption, then a row with a stretching edit field and an Open button,
    // below the rows added before it; the lambda fills the caller's edit and button pointers.
    auto pathRow = [&](const char* caption, QLineEdit*& edit, QPushButton*& button) {
        layout->addWidget(new QLabel(QString::fromLatin1(caption)));
        auto* row = new QHBoxLayout;
        edit = new QLineEdit;
        button = new QPushButton(QStringLiteral("Open"));
        row->addWidget(edit, 1);
        row->addWidget(button);
        layout->addLayout(row);
    };
    pathRow("Source AVI file", Edit1, Button2);
    pathRow("AVI Video output", Edit2, Button3);
    pathRow("Audio output", Edit3, Button4);

    layout->addSpacing(4);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Run"));
    Button5 = new QPushButton(QStringLiteral("Pause"));
    Button6 = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button5);
    buttons->addStretch(1);
    buttons->addWidget(Button6);
    layout->addLayout(buttons);
    progress1 = new QProgressBar;
    progress1->setTextVisible(false);
    // The idle bar has a range of 0 to 1 at value 0. Run replaces the range with the source's
    // seconds; endSplit only puts the value back to 0.
    progress1->setRange(0, 1);
    progress1->setValue(0);
    layout->addWidget(progress1);
    Label4 = new QLabel(QStringLiteral("Closed"));
    layout->addWidget(Label4);
    layout->addStretch(1);

    Timer1 = new QTimer(this);
    // The timer is started only by Run, and only when the split can report its position.
    Timer1->setInterval(100);

    connect(Button1, &QPushButton::clicked, this, &AviSplitWindow::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &AviSplitWindow::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &AviSplitWindow::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &AviSplitWindow::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &AviSplitWindow::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &AviSplitWindow::Button6Click);
    connect(Timer1, &QTimer::timeout, this, &AviSplitWindow::Timer1Timer);
    // The worker's notifications arrive queued on this thread.
    connect(&SplitGraph, &SplitGraph::eventPending, this, &AviSplitWindow::SplitGraphEvent, Qt::QueuedConnection);

    // A fixed dialog, 362 x 307 client pixels, centred on the desktop.
    setFixedSize(362, 307);
    // Centring is skipped when there is no primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

AviSplitWindow::~AviSplitWindow()
{
    // FormDestroy: a split still running stops here, both files finished.
    Timer1->stop();
    SplitGraph.ReleaseSplitGraph();
}

void AviSplitWindow::Button1Click()
{
    const SplitPaths paths{Edit1->text(), Edit2->text(), Edit3->text()};
    // Everything that would stop the split is checked before any file is opened or replaced.
    if (const QString problem = checkSplitPaths(paths); !problem.isEmpty()) {
        prompts_->warn(this, problem);
        return;
    }
    // Whether the source has sound decides whether replacing an existing audio file is asked about
    // at all.
    const bool sound = inspectSplitSource(paths.source).hasAudio;
    // Declining either question returns before anything is built, leaving any previous state as it
    // was.
    if (QFileInfo::exists(paths.video) && !prompts_->confirm(this, replaceQuestion(paths.video)))
        return;
    if (sound && QFileInfo::exists(paths.audio) && !prompts_->confirm(this, replaceQuestion(paths.audio)))
        return;

    // The timer stays off while the graph is rebuilt; it restarts below only if the new split
    // reports a position.
    Timer1->stop();
    Label4->setText(QStringLiteral("Initializing..."));
    const SplitBuild built = SplitGraph.BuildSplitGraph(paths);
    if (built.outcome == SplitBuild::NoVideo) {
        prompts_->warn(this, QStringLiteral("Video pin not found"));
        endSplit(QStringLiteral("Closed"));
        return;
    }
    // endSplit runs before the error box, so the state label already reads Failed while the
    // message is up.
    if (built.outcome == SplitBuild::Failed) {
        endSplit(QStringLiteral("Failed"));
        prompts_->error(this, built.error);
        return;
    }
    // A source without sound only gets a warning; the split goes on with video alone.
    if (!built.audio)
        prompts_->warn(this, QStringLiteral("Audio pin not found"));
    // Without a seeking interface the bar stays idle and the timer off, but the split still runs.
    if (SplitEngine* seeking = SplitGraph.SplitSeeking()) {
        // Whole seconds of the source; a source under half a second still gets a bar of one
        // (a Qt bar of range 0 shows a busy animation instead).
        progress1->setRange(0, std::max(1, roundedSeconds(seeking->duration())));
        progress1->setValue(0);
        Timer1->start();
    }
    Label4->setText(QStringLiteral("Running..."));
    // run is called last, so the label and bar are ready before the worker starts.
    SplitGraph.SplitControl()->run();
}

// The clamp keeps the bar inside its range: a position read past the rounded duration shows as
// full, not as an out-of-range value.
void AviSplitWindow::Timer1Timer()
{
    // The bar only follows the position: the split ends by its events, at the real end.
    if (SplitEngine* seeking = SplitGraph.SplitSeeking())
        progress1->setValue(std::clamp(roundedSeconds(seeking->position()), progress1->minimum(), progress1->maximum()));
}

// Returns at once when the graph offers no events, for example after endSplit has already released
// it.
void AviSplitWindow::SplitGraphEvent()
{
    SplitEngine* events = SplitGraph.SplitEvents();
    if (!events)
        return;
    SplitEvent event;
    while (events->takeEvent(event)) {
        // A user abort ends as Completed, the same as a normal end. Return right after endSplit,
        // because `events` belongs to the graph that endSplit has just released.
        if (event.code == SplitEvent::kComplete || event.code == SplitEvent::kUserAbort) {
            endSplit(QStringLiteral("Completed"));
            if (!event.reason.isEmpty())
                prompts_->warn(this, event.reason); // the source ended before its header's length
            return;
        }
        // Any other event codes are taken and ignored until the queue is empty.
        if (event.code == SplitEvent::kErrorAbort) {
            endSplit(QStringLiteral("Failed"));
            prompts_->error(this, event.reason);
            return;
        }
    }
}

// The timer is stopped before the release, so no tick can ask a released graph for its position.
void AviSplitWindow::endSplit(const QString& state)
{
    Timer1->stop();
    SplitGraph.ReleaseSplitGraph();
    Label4->setText(state);
    progress1->setValue(0);
}

void AviSplitWindow::Button5Click()
{
    // There is no resume: Run starts a new split from the beginning.
    if (SplitEngine* control = SplitGraph.SplitControl())
        control->pause();
}

// Releases the graph the same way endSplit does before closing.
void AviSplitWindow::Button6Click()
{
    Timer1->stop();
    SplitGraph.ReleaseSplitGraph();
    close();
}

void AviSplitWindow::Button2Click()
{
    // The file dialog opens in the folder of the path typed so far.
    const fw::ui::FileChoice choice =
        prompts_->openFile(this, QStringLiteral("Open"), QFileInfo(Edit1->text()).absolutePath(), {kAviFilter}, 0);
    // Cancelling leaves the field as it was; the same holds for both output pickers.
    if (choice.accepted())
        Edit1->setText(choice.path);
}

void AviSplitWindow::Button3Click()
{
    const fw::ui::FileChoice choice =
        prompts_->saveFile(this, QStringLiteral("Save As"), Edit2->text(), {kAviFilter}, 0, QStringLiteral("avi"));
    if (choice.accepted())
        Edit2->setText(choice.path);
}

void AviSplitWindow::Button4Click()
{
    const fw::ui::FileChoice choice =
        prompts_->saveFile(this, QStringLiteral("Save As"), Edit3->text(), {kMp3Filter}, 0, QStringLiteral("mp3"));
    if (choice.accepted())
        Edit3->setText(choice.path);
}
