// The main window: the frame strip, the editor and GIF animator pages, the menus to every tool.
#pragma once

#include "AppEnvironment.h"
#include "OpenDispatch.h"
#include "gif/RandomGenerator.h"
#include "platform/imaging/WriteOptions.h"
#include "store/FrameStore.h"
#include "store/WorkFolder.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class PlayerWindow;
class DvdWindow;

namespace fw::widgets {
class ImageView;
class ThumbnailStrip;
} // namespace fw::widgets

namespace fw::editor {
class EditorPage;
}
namespace fw::camera {
class DateTimeTexts;
}
namespace fw::store {
class LoopRegistry;
}
namespace fw::gif {
class GifAnimatorPage;
}
namespace fw::tools {
class SeriesPicker;
}

/// The main window: the frame strip with its buttons on the left, the "Image Editor" and
/// "GIF animator" pages, the progress bar along the bottom, the menu, and the command timer
/// that enables commands from the strip's and the GIF project's state.
///
/// It owns the run's shared state: the working folder, the frame store (`FrameIds`,
/// `FrameCaptions`, `FrameCounter`, `EditIndex`), the output resolution, `VideoFileName` and
/// `OpenKind`. Every frame source adds frames through AppendFrame.
///
/// It also owns the registry of running loops (loops()), which it hands to every window and
/// page that runs one: while any loop runs, the commands that would start another or change
/// the strip are off, and closing the window stops every loop before the working folder goes.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(fw::app::AppEnvironment environment, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Adds a frame at the end of the strip (see FrameStore::AppendFrame); reports a frame
    /// file that cannot be written. Returns false then.
    bool AppendFrame(const QImage& picture, const QString& caption);

    fw::store::FrameStore& frames() { return *store_; }
    /// The date and time texts both camera windows are given.
    fw::camera::DateTimeTexts& dateTimeTexts() { return *dateTimeTexts_; }
    /// The loops running now; a window or page that runs a long loop registers it here.
    fw::store::LoopRegistry& loops() { return *loops_; }
    const QString& WorkDir() const { return workFolder_.path(); }

    // Handlers, named after their commands and controls.
    void Open();
    /// Opens a file as File > Open does once it is chosen (also used for a file named on the command line).
    void OpenPath(const QString& path);
    void Save();
    void Print();
    void Remove();
    void RemoveAll();
    void ControlTimerTimer();
    void Capture1Click();
    void MotionDetector1Click();
    void Options1Click();
    void ExportAVIfromanimagesequence1Click();
    void SplitAVIfileintoaudioandvideofiles1Click();
    void About1Click();
    void Content1Click();
    void Emailus1Click();
    void Webpage1Click();
    void Exit1Click();
    void OpenDVD1Click();
    void ImageEnMView1ImageSelect(int index);
    void PageControl2Change(int page);

    /// Shows the print preview for the collected frames; tests replace it.
    std::function<void(const QList<QImage>& images)> printPreview;
    /// Shows a tool window modally (the media grabber of File > Open); tests replace it.
    std::function<void(QDialog& dialog)> showModal;

    // Shared state.
    int Resolution = 100;
    QString VideoFileName;
    fw::app::OpenKind OpenKind = fw::app::OpenKind::None;
    int EditOrigWidth = 1;
    int EditOrigHeight = 1;
    fw::imaging::WriteOptions saveOptions; ///< the writer's parameters the save dialog edits

    // Controls.
    QWidget* FramePanel;
    fw::widgets::ThumbnailStrip* ImageEnMView1;
    QWidget* FramesPanel;
    QPushButton* btRemove;
    QPushButton* btRemoveAll;
    QPushButton* btPrint;
    QPushButton* btSave;
    QTabWidget* PageControl2;
    QWidget* TabSheet4; ///< "Image Editor"
    fw::editor::EditorPage* ImageEditor; ///< the page inside TabSheet4
    QWidget* TabSheet2; ///< "GIF animator"
    fw::gif::GifAnimatorPage* GifAnimator; ///< the page inside TabSheet2 (the GIF project lives there)
    /// The image-series picker: created hidden at start, kept for the run.
    fw::tools::SeriesPicker* Form22;
    QWidget* Panel1;
    QProgressBar* ProgressBar;
    QTimer* ControlTimer;
    fw::widgets::ImageView* IEn; ///< hidden work view: Apply and Apply All edit frames here
    QAction* mnuOpen;
    QAction* mnuOpenDVD;
    QAction* mnuSave;
    QAction* mnuSaveGIF; ///< "Save GIF": the GIF animator's project as an animated GIF
    QAction* mnuPrint;
    QAction* mnuExit;
    QAction* mnuCapture;
    QAction* mnuMotionDetector;
    QAction* mnuExportAvi;
    QAction* mnuSplitAvi;
    QAction* mnuOptions;
    QAction* mnuContent;
    QAction* mnuEmail;
    QAction* mnuWeb;
    QAction* mnuAbout;
    /// The video player window: created hidden at start, shown by File > Open of a video
    /// file, hidden when closed. Null when the environment offers no player.
    PlayerWindow* form_video = nullptr;
    /// The DVD window: created hidden at start, shown by File > "Open DVD", hidden when closed.
    DvdWindow* fDVD = nullptr;

signals:
    /// File > Open chose a file for the video player, the media grabber or the GIF import.
    void openRequested(fw::app::OpenKind kind, const QString& path);
    /// The image editor should show the frame at `EditIndex` (-1: blank).
    void editFrameChanged(int editIndex);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildControls();
    void buildVideoWindow();
    void buildDvdWindow();
    void openMediaGrabber();
    void refreshStripToolTip();
    bool editorPageActive() const;

    fw::app::AppEnvironment env_;
    /// The program's one random generator, shared by the transition generator and the effects window.
    fw::gif::RandomGenerator random_;
    fw::store::WorkFolder workFolder_;
    std::unique_ptr<fw::store::FrameStore> store_;
    /// The date and time texts both camera windows use (separators become dots for the rest
    /// of the run once the camera window has been shown).
    std::unique_ptr<fw::camera::DateTimeTexts> dateTimeTexts_;
    fw::store::LoopRegistry* loops_; ///< a child: lives as long as the window
    bool closed_ = false;
};
