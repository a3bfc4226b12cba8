// The DVD window: plays a disc with its menus and captures the picture on screen.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace fw::media {
class DvdPlayer;
}
namespace fw::ui {
class Prompts;
}
namespace fw::widgets {
class ImageView;
}

/// The DVD window: plays a disc with its menus, zooms the picture and captures the picture shown
/// into the frame strip as "DVD_" + a number that runs for the whole session.
///
///     +--------------------------------------------------------------+
///     |                ImageEnView1 (the disc's picture)             |
///     +--------------------------------------------------------------+
///     | Capture Open | Play Pause Stop Menu | Zoom (100%) [---] [1:1]|
///     +--------------------------------------------------------------+
///
/// Created hidden at start and kept for the run; closing it hides it. The pointer drives the
/// disc's menus: moving selects the button under it, a left press activates it; arrow keys move
/// the highlight and Enter activates; the picture's context menu calls the title and root menus.
/// Everything here runs on the user-interface thread; the player's notices arrive queued.
class DvdWindow : public QWidget {
    Q_OBJECT

public:
    struct Services {
        fw::ui::Prompts* prompts = nullptr;
        /// The main window's AppendFrame; false when the frame could not be stored.
        std::function<bool(const QImage& picture, const QString& caption)> appendFrame;
        bool renderAudio = true;
    };

    explicit DvdWindow(Services services, QWidget* parent = nullptr);
    ~DvdWindow() override;

    fw::media::DvdPlayer& player() { return *player_; }
    bool discOpen() const;

    /// Opens a disc (its folder, VIDEO_TS.IFO or image file) and plays it; an error names the
    /// disc and the reason, and the window stays without a disc.
    bool OpenDisc(const QString& path);

    // Handlers.
    void btOpenClick();
    void btPlayClick();
    void btPauseClick();
    void btStopClick();
    void btMenuClick();
    /// Captures the picture shown; false when nothing was added.
    bool btCaptureClick();
    void TrackBar1Change();
    void btActualSizeClick();
    void Timer1Timer();
    /// Pointer moves and presses, in viewport coordinates of the view.
    void ImageEnView1MouseMove(QPoint viewportPoint);
    void ImageEnView1MouseDown(Qt::MouseButton button, QPoint viewportPoint);
    void FormDeactivate();
    void TitleMenuClick();
    void RootMenuClick();

    int CaptureCount = 0;
    QString LastDisc; ///< the disc chosen last, which "Menu" opens again

    // Controls.
    fw::widgets::ImageView* ImageEnView1;
    QWidget* Panel1;
    QPushButton* btCapture;
    QPushButton* btOpen;
    QPushButton* btPlay;
    QPushButton* btPause;
    QPushButton* btStop;
    QPushButton* btMenu;
    QLabel* Label2;
    QSlider* TrackBar1;
    QPushButton* btActualSize;
    QTimer* Timer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    /// The disc point under a viewport point, or nothing when no picture is shown.
    bool discPointAt(QPoint viewportPoint, QPoint& disc) const;
    void showPicture();
    void playerFailed(const QString& message);
    bool handleKey(int key);

    Services services_;
    std::unique_ptr<fw::media::DvdPlayer> player_;
};
