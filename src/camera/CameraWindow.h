// The camera window: live picture, single and interval stills with date stamps, movie recording.
#pragma once

#include "camera/FrameRequests.h"
#include "camera/IntervalSchedule.h"
#include "platform/media/avi/AviCodecs.h"
#include "platform/media/camera/CameraSource.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace fw::ui {
class Prompts;
}
namespace fw::widgets {
class Lamp;
class LiveView;
} // namespace fw::widgets
namespace fw::media {
class AudioInput;
}

namespace fw::camera {

class DateTimeTexts;
class MovieRecorder;

/// What Stop says when the encoder fell behind and `skipped` camera frames were left out of
/// the movie at `path`.
QString movieSkipNote(const QString& path, std::int64_t skipped);

/// The camera window ("Video capture"): the live picture of a camera, single captures into the
/// frame strip with an optional date/time stamp, single saves into an output folder named
/// after the date and time, Freeze, the repetitive operation (a capture or save every
/// interval) and movie recording.
///
///     +--------------------------------------------------------------------+
///     | Video input [device v]  Configure: Source... Format... Display...  |
///     | Capture Save [ ]Add Date [ ]Add Time  Show Video Freeze   size job |
///     | Repetitive operation: Capture Save [interval v] [Stop|progress]    |
///     | Movie capture: Output file [Capture.avi] Compression... FrameRate  |
///     |                [ ]Audio (lamp) Record                              |
///     +--------------------------------------------------------------------+
///     | 05.07.24_13.02.03                                                  |
///     |                     the live picture                               |
///     +--------------------------------------------------------------------+
///     | Output directory: [                                    ][..] [BMP] |
///     +--------------------------------------------------------------------+
///
/// Created by Capture > "Capture...", shown modally, destroyed when closed; every opening
/// starts from the defaults. Everything runs on the user-interface thread: the camera's frames
/// arrive as queued signals, and the movie is written on the recorder's own threads.
class CameraWindow : public QDialog {
    Q_OBJECT

public:
    /// What the window needs from the main window.
    struct Services {
        fw::ui::Prompts* prompts = nullptr;
        /// The main window's AppendFrame; false when the frame could not be stored (it has
        /// reported why).
        std::function<bool(const QImage& picture, const QString& caption)> appendFrame;
        /// The output resolution, read at every save.
        std::function<int()> resolution;
        /// The run's date and time texts (the main window's one object).
        DateTimeTexts* texts = nullptr;
        /// Where the output-folder picker starts.
        QString documentsFolder;
    };

    CameraWindow(std::unique_ptr<media::CameraSource> camera, Services services, QWidget* parent = nullptr);
    ~CameraWindow() override;

    media::CameraSource& camera() { return *camera_; }
    DateTimeTexts* texts() const { return services_.texts; }

    // Handlers and operations, named after their controls.
    void FormFirstShow();
    void Timer1Timer();
    void btnOnOffClick();
    void ShowVideoSize();
    void ComboBox2Change(int index);
    void btSourceClick();
    void btFormatClick();
    void btDisplayClick();
    void btCompressClick();
    void btFreezeClick();
    void btCaptureClick();
    void btSaveClick();
    /// Serves the pending requests with a delivered frame.
    void HandleVideoFrame(const QImage& F);
    /// Writes the still image into the output directory; false when it failed (reported).
    bool SaveStill();
    void btRecordClick();
    void OnJob(int code);
    // Part of the repetitive operation.
    void ComboBox1Change(int index);
    void btCaptureCycleClick();
    void btSaveCycleClick();
    void IntervalTimerTimer();
    void btStopClick();

    /// The window's fields.
    QString DateText = QStringLiteral("0");
    QString TimeText = QStringLiteral("0");
    FrameRequests requests; ///< CopyStillPending, CapturePending, SavePending
    IntervalSchedule schedule; ///< CaptureCycleOn, SaveCycleOn, TicksPerInterval, TickCount
    QImage ImageEnView1; ///< the still image that Save writes
    media::AviCodec movieCodec = media::AviCodec::Mjpeg; ///< what "Compression..." chose
    int movieQueueLimit = 0; ///< frames that may wait for the movie encoder; 0: the recorder's default
    int VideoSource = 0; ///< list position of the device the view uses
    bool firstShown = false;

    // Controls.
    QComboBox* ComboBox2;
    QGroupBox* ConfigureGroup;
    QPushButton* btSource;
    QPushButton* btFormat;
    QPushButton* btDisplay;
    QPushButton* btCapture;
    QPushButton* btSave;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QPushButton* btnOnOff;
    QPushButton* btFreeze;
    QLabel* Label5;
    QLabel* Label8;
    QGroupBox* GroupBox1;
    QPushButton* btCaptureCycle;
    QPushButton* btSaveCycle;
    QComboBox* ComboBox1;
    QWidget* ProgressPanel;
    QPushButton* btStop;
    QProgressBar* ProgressBar;
    QGroupBox* GroupBox3;
    QLineEdit* Edit1;
    QPushButton* btCompress;
    QSpinBox* FrameEdit;
    QCheckBox* CheckBox4;
    fw::widgets::Lamp* LED1;
    QPushButton* btRecord;
    QWidget* BottomPanel;
    QLabel* DirectoryLabel;
    QLineEdit* DirectoryEdit1;
    QToolButton* DirectoryButton;
    QComboBox* ComboBox6;
    QLabel* Label6;
    fw::widgets::LiveView* ImageEnVideoView1;
    QTimer* Timer1;
    QTimer* IntervalTimer;

    /// Closing by any way stops the cycles, finalises a movie and releases the camera.
    void done(int result) override;

    /// The live picture is on (the button reads "Hide Video").
    bool live() const;
    bool frozen() const;
    bool recording() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void shutDown();
    void layoutBottomPanel();
    /// Opens and starts the camera of the chosen entry unless it already runs; false (with
    /// the error shown) when it cannot.
    bool connectCamera();
    /// Closes the camera when neither the picture nor a recording needs it.
    void releaseCamera();
    media::CameraDevice chosenDevice() const;
    void cameraFrame();
    void cameraLost(const QString& reason);
    void attachHandler() { requests.attached = true; }
    void capturePicture(const QImage& picture);
    void startCycle(bool save);
    void stopCycles(bool capture, bool save);
    bool withDeviceForDialog(const std::function<bool()>& dialog);
    void stopRecording();
    void recordingFailed(const QString& message);

    std::unique_ptr<media::CameraSource> camera_;
    Services services_;
    std::vector<media::CameraDevice> devices_; ///< the devices behind ComboBox2's entries
    bool live_ = false;
    std::unique_ptr<MovieRecorder> recorder_;
    QString recorderPath_; ///< the movie being recorded
    std::unique_ptr<media::AudioInput> audio_;
};

} // namespace fw::camera
