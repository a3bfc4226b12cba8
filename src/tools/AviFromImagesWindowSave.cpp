// AviFromImagesWindow's Save: the checks, the questions and the write, on a worker while the window
// waits without user input.
#include "AviFromImagesWindow.h"

#include "AviExportFrames.h"
#include "AviExportJob.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/UpDown.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>

using namespace fw::tools;

namespace {

/// How often the waiting window looks at the worker's progress.
constexpr int kPollMs = 30;

} // namespace

void AviFromImagesWindow::SpeedButton36Click()
{
    const int count = FileListBox1->count();
    if (count < 2) {
        prompts_->warn(this, QStringLiteral("The images quantity must be more, than 1"));
        return;
    }
    const QSize frame(SpinEdit6->value(), SpinEdit7->value());
    if (frame.isEmpty()) {
        prompts_->warn(this, QStringLiteral("The frame width and height must be more than 0."));
        return;
    }
    Gauge1->setRange(0, count - 1);
    Gauge1->setValue(0);
    const fw::ui::FileChoice choice =
        prompts_->saveFile(this, QStringLiteral("Export AVI"), QString(), {QStringLiteral("AVI files (*.avi)")}, 0);
    if (!choice.accepted())
        return;
    // The earlier file will become the ".bak" file: one already there is replaced only on Yes.
    const QString backup = backupPath(choice.path);
    if (QFileInfo::exists(choice.path) && QFileInfo::exists(backup)
        && !prompts_->confirm(this, backup + QStringLiteral(" already exists.\r\nDo you want to replace it?")))
        return;

    AviExportRequest request;
    request.folder = folder_;
    for (int i = 0; i < count; ++i)
        request.files << FileListBox1->item(i)->text();
    request.target = choice.path;
    request.frame = frame;
    request.background = background_;
    request.framesPerSecond = UpDown1->position();
    request.codec = fw::media::AviCodec(CodecBox->currentData().toInt());

    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    saving_ = true;
    AviExportJob job(request);
    job.start();
    // The window takes no input meanwhile (clicks wait until the save ends), but it repaints
    // and the gauge follows the worker.
    QEventLoop wait;
    QTimer poll;
    poll.setInterval(kPollMs);
    connect(&poll, &QTimer::timeout, &wait, [&] {
        Gauge1->setValue(job.position());
        if (job.finished())
            wait.quit();
    });
    poll.start();
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    saving_ = false;
    Gauge1->setValue(job.position()); // the gauge keeps its last position
    QApplication::restoreOverrideCursor();
    if (!job.result().ok)
        prompts_->error(this, job.result().error);
}
