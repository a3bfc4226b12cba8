// The motion detector: records a camera into an AVI file only while its picture changes.
#pragma once

#include "camera/MotionDetector.h"
#include "camera/MotionRecording.h"
#include "platform/media/camera/CameraSource.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace fw::ui {
class Prompts;
}
namespace fw::widgets {
class LiveView;
}

namespace fw::camera {

class DateTimeTexts;

/// The motion detector ("Motion Detector"): watches a camera and records to an AVI file only
/// while the picture changes. Capture first learns for five seconds how much consecutive
/// frames of the still scene differ; afterwards a frame that differs from its predecessor
/// more than that starts a five-second recording. Every frame shown and written carries the
/// date and time in its top-left corner; a small graph scrolls one column per frame.
///
///     +--------------------------------------------------------------+
///     | Source: Video Input [v]  Supported formats  | [graph]        |
///     |         Video Source [v] FrameRate Width Height | [Capture]  |
///     +--------------------------------------------------------------+
///     | Learning   Capturing at 320x240 ...   Output file [...] [..] |
///     +--------------------------------------------------------------+
///     |                 the live picture, stamped                    |
///     +--------------------------------------------------------------+
///
/// Created by Capture > "Motion Detector", shown modally, destroyed when closed. Works on the
/// file the user chooses; never touches the frame store. User-interface thread only; frames
/// arrive as queued signals and the AVI file is encoded on the writer's worker threads.
class MotionDetectorWindow : public QDialog {
    Q_OBJECT

    /// Timer1 as the detector sees it (declared first: the detector is built on it).
    struct DetectorTimer : MotionDetector::Timer {
        QTimer* timer = nullptr;
        bool isActive() const override;
        void start() override;
        void stop() override;
    };
    DetectorTimer detectorTimer_;

public:
    struct Services {
        fw::ui::Prompts* prompts = nullptr;
        DateTimeTexts* texts = nullptr;
        /// The default output file is this folder + "/cap.avi", and the browse dialog starts here.
        QString documentsFolder;
    };

    MotionDetectorWindow(std::unique_ptr<media::CameraSource> camera, Services services, QWidget* parent = nullptr);
    ~MotionDetectorWindow() override;

    media::CameraSource& camera() { return *camera_; }
    DateTimeTexts* texts() const { return services_.texts; }

    // Operations and handlers under their established names.
    void FormActivate();
    void ConnectSource();
    void DisconnectSource();
    void FillSourceLists();
    void ComboBox1Change(int index);
    void ComboBox2Change(int index);
    void FilenameEdit1Browse();
    /// The Capture button went down (true) or up (false).
    void btCaptureClick(bool down);
    void ImageEnView1DShowNewFrame();
    void Timer1Timer();
    /// Closing by any way releases Capture first (camera disconnected, file finalised).
    void done(int result) override;

    bool capturing() const;

    MotionDetector detector{detectorTimer_}; ///< FrameA, FrameB, FrameSlot, Learning, Threshold, LearnCount
    QImage graph;            ///< the level graph's image
    QImage liveImage;        ///< the live view's (stamped) image
    MotionRecording output;

    // Controls.
    QGroupBox* SourceGroup;
    QComboBox* ComboBox1;
    QListWidget* ListBox1;
    QComboBox* ComboBox2;
    QSpinBox* FrameEdit;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* btCapture;
    QLabel* ImageEnView3; ///< the level graph
    QLabel* ModeLabel;
    QLabel* Label4;
    QWidget* FilenamePanel;
    QLineEdit* FilenameEdit1;
    QToolButton* FilenameButton;
    fw::widgets::LiveView* ImageEnView1;
    QTimer* Timer1;

    /// The mode colours: "Pause" green, "Learning" yellow, "Recording" red.
    static QColor modeColour(MotionDetector::Mode mode);
    static QString modeText(MotionDetector::Mode mode);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void showMode(MotionDetector::Mode mode);
    void releaseCapture();
    void cameraLost(const QString& reason);
    void stopOnError(const QString& message);
    void showCaptureLine();

    std::unique_ptr<media::CameraSource> camera_;
    Services services_;
    std::vector<media::CameraDevice> devices_;
    QString captureLine_; ///< "Capturing at ..." without the dropped-frames note
};

} // namespace fw::camera
