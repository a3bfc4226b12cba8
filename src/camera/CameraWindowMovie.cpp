// The camera window's movie recording: the compressor choice, Record and Stop, sound, and
// what happens when recording cannot start or fails on the way.
#include "CameraWindow.h"

#include "camera/CameraDialogs.h"
#include "camera/MovieRecorder.h"
#include "camera/StillSaver.h"
#include "platform/media/camera/AudioInput.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/Lamp.h"
#include "store/SaveFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace fw::camera {

bool CameraWindow::recording() const { return recorder_ != nullptr; }

QString movieSkipNote(const QString& path, std::int64_t skipped)
{
    return QStringLiteral("%1: %2 camera frames were left out because the encoder could not keep up; the frame "
                          "before each gap is shown longer. Motion JPEG keeps up at large sizes.")
        .arg(path)
        .arg(skipped);
}

void CameraWindow::btCompressClick()
{
    CompressionDialog dialog(movieCodec, this);
    if (dialog.exec() == QDialog::Accepted)
        movieCodec = dialog.codec();
}

void CameraWindow::btRecordClick()
{
    if (btRecord->text() != QLatin1String("Record")) {
        stopRecording();
        return;
    }
    if (checkOutputFolder(DirectoryEdit1->text(), *services_.prompts, this) != FolderCheck::Ready)
        return;
    const QString path = outputFolder(DirectoryEdit1->text()) + Edit1->text();
    // An existing movie is replaced only after Yes.
    if (QFileInfo::exists(path) && !services_.prompts->confirm(this, store::replaceQuestion(path)))
        return;
    if (!connectCamera())
        return; // the camera's error was shown; nothing started

    MovieRecorder::Settings settings;
    settings.path = path;
    settings.framesPerSecond = FrameEdit->value();
    settings.codec = movieCodec;
    settings.queueLimit = movieQueueLimit;
    if (CheckBox4->isChecked()) {
        audio_ = std::make_unique<media::AudioInput>();
        QString why;
        if (audio_->prepare(why)) {
            settings.sampleRate = audio_->format().sampleRate;
            settings.channels = audio_->format().channels;
        } else {
            audio_.reset();
            services_.prompts->warn(this, QStringLiteral("The movie is recorded without sound: %1.").arg(why));
        }
    }
    recorder_ = std::make_unique<MovieRecorder>();
    recorderPath_ = path;
    recorder_->failed = [this](const QString& error) {
        QMetaObject::invokeMethod(this, [this, error] { recordingFailed(error); }, Qt::QueuedConnection);
    };
    QString error;
    if (!recorder_->start(settings, camera_->clockNow(), error)) {
        recorder_.reset();
        audio_.reset();
        releaseCamera();
        services_.prompts->error(this, error);
        return; // "Record" and the steady green lamp stay
    }
    if (audio_) {
        MovieRecorder* rec = recorder_.get();
        QString why;
        if (!audio_->start([rec](const std::int16_t* s, int frames) { rec->addAudio(s, frames); }, why)) {
            audio_.reset();
            services_.prompts->warn(this, QStringLiteral("The movie is recorded without sound: %1.").arg(why));
        }
    }
    MovieRecorder* rec = recorder_.get();
    camera_->setFrameTap([rec](const media::CameraFrame& f) { rec->addFrame(f); });
    ComboBox2->setEnabled(false); // the device stays the same for the whole movie
    btRecord->setText(QStringLiteral("Stop"));
    LED1->setOffColour(Qt::red);
    LED1->setBlinking(true);
}

void CameraWindow::stopRecording()
{
    if (!recorder_)
        return;
    camera_->setFrameTap(nullptr);
    if (audio_)
        audio_->stop();
    audio_.reset();
    QString error;
    const bool ok = recorder_->stop(camera_->clockNow(), error);
    const std::int64_t skipped = recorder_->framesSkipped();
    const QString path = recorderPath_;
    recorder_.reset();
    btRecord->setText(QStringLiteral("Record"));
    LED1->setBlinking(false);
    LED1->setOffColour(QColor(0, 200, 0)); // steady green
    ComboBox2->setEnabled(true);
    releaseCamera();
    if (!ok)
        services_.prompts->error(this, error);
    else if (skipped > 0)
        // The movie still keeps time (the picture before them is shown longer), but the user
        // learns that the chosen compression could not keep up.
        services_.prompts->warn(this, movieSkipNote(path, skipped));
}

void CameraWindow::recordingFailed(const QString&)
{
    // The recorder keeps the error; stopping finalises what was written and shows it.
    stopRecording();
}

} // namespace fw::camera
