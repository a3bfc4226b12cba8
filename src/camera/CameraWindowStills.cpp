// The camera window's stills: Freeze, single capture and save, the frame handler that serves
// them, SaveStill, and the repetitive operation that raises the same requests every interval.
#include "CameraWindow.h"

#include "camera/DateStamp.h"
#include "camera/StillSaver.h"
#include "platform/widgets/LiveView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace fw::camera {

void CameraWindow::btFreezeClick()
{
    if (btFreeze->text() == QLatin1String("Freeze")) {
        // The view freezes on the newest frame and hands it to the handler at once, with the
        // still copy already asked for: the still image, and any Capture or Save waiting, get
        // the very picture the view shows.
        const QImage grabbed = camera_->isRunning() ? camera_->frame().image : QImage();
        if (live_ && !grabbed.isNull())
            ImageEnVideoView1->setImage(grabbed);
        btFreeze->setText(QStringLiteral("UnFreeze"));
        requests.CopyStillPending = true;
        attachHandler();
        if (!grabbed.isNull())
            HandleVideoFrame(grabbed);
    } else {
        btFreeze->setText(QStringLiteral("Freeze"));
    }
}

void CameraWindow::btCaptureClick()
{
    requests.CapturePending = true;
    attachHandler();
}

void CameraWindow::btSaveClick()
{
    requests.SavePending = true;
    attachHandler();
}

void CameraWindow::HandleVideoFrame(const QImage& F)
{
    if (!requests.attached)
        return;
    FrameRequests::Actions actions;
    actions.copyToStill = [this](const QImage& frame) { ImageEnView1 = frame; };
    actions.still = [this] { return ImageEnView1; };
    actions.capture = [this](const QImage& picture) { capturePicture(picture); };
    actions.saveStill = [this] { SaveStill(); };
    requests.serve(F, frozen(), actions);
}

void CameraWindow::capturePicture(const QImage& picture)
{
    if (picture.isNull())
        return;
    // The work copy: stamped when asked, then into the strip under date_time.
    QImage IEn = picture.convertToFormat(QImage::Format_BGR888);
    if (CheckBox2->isChecked() || CheckBox3->isChecked())
        drawStamp(IEn, stampText(DateText, TimeText, CheckBox2->isChecked(), CheckBox3->isChecked()));
    const bool stored = services_.appendFrame(IEn, DateText + QLatin1Char('_') + TimeText);
    // The main window has said why; an interval capture does not go on failing every interval.
    if (!stored && schedule.CaptureCycleOn)
        stopCycles(true, false);
}

bool CameraWindow::SaveStill()
{
    StillSave request;
    request.folderText = DirectoryEdit1->text();
    request.formatIndex = ComboBox6->currentIndex();
    request.dateText = DateText;
    request.timeText = TimeText;
    request.resolution = services_.resolution ? services_.resolution() : 100;
    const SaveResult result = saveStill(ImageEnView1, request, *services_.prompts, this);
    if (result == SaveResult::Failed && schedule.SaveCycleOn)
        stopCycles(false, true); // reported once; the Part's own questions keep coming
    return result != SaveResult::Failed;
}

void CameraWindow::ComboBox1Change(int index)
{
    schedule.choose(index);
    ProgressBar->setMaximum(schedule.progressMaximum());
    if (IntervalTimer->interval() != schedule.tickMs())
        IntervalTimer->setInterval(schedule.tickMs()); // at once, also while running
}

void CameraWindow::btCaptureCycleClick() { startCycle(false); }

void CameraWindow::btSaveCycleClick() { startCycle(true); }

void CameraWindow::startCycle(bool save)
{
    if (!IntervalTimer->isActive())
        IntervalTimer->setInterval(schedule.tickMs());
    if (save) {
        requests.SavePending = true;
        schedule.startSave();
    } else {
        requests.CapturePending = true;
        schedule.startCapture();
    }
    if (!IntervalTimer->isActive())
        IntervalTimer->start(); // a running timer keeps its phase
    ProgressPanel->show();
}

void CameraWindow::IntervalTimerTimer()
{
    const IntervalSchedule::Tick tick = schedule.tick();
    if (tick.barPosition >= 0)
        ProgressBar->setValue(tick.barPosition);
    if (tick.intervalEnded) {
        attachHandler();
        if (schedule.CaptureCycleOn)
            requests.CapturePending = true;
        if (schedule.SaveCycleOn)
            requests.SavePending = true;
    }
}

void CameraWindow::btStopClick()
{
    requests.cancelCaptureAndSave();
    schedule.stop();
    IntervalTimer->stop();
    ProgressPanel->hide();
    ProgressBar->setValue(0);
}

void CameraWindow::stopCycles(bool capture, bool save)
{
    if (capture) {
        schedule.CaptureCycleOn = false;
        requests.CapturePending = false;
    }
    if (save) {
        schedule.SaveCycleOn = false;
        requests.SavePending = false;
    }
    if (!schedule.running())
        btStopClick();
}

} // namespace fw::camera
