// The media frame grabber: plays a Windows Media or other video file and captures its frames.
#pragma once

#include "platform/media/player/MediaPlayer.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QSlider;
class QTimer;
class QWidget;

namespace fw::ui {
class Prompts;
}

/// The media-file grabber: plays a WMV, ASF, VOB or MOV file (File > Open) with a position
/// slider, and captures the frame playing into the frame strip as the file's name without its
/// last extension + "[" + n + "]", n counting this window's captures.
///
/// The main window creates it for the file chosen, shows it modally and destroys it when it
/// closes. It plays on the media engine; the engine's queued newFrame() hands each frame to the
/// user-interface thread, where the latest one is kept in `Image` and serves captures and the
/// size fit. Everything here runs on that thread.
class MediaGrabberWindow : public QDialog {
    Q_OBJECT

public:
    struct Services {
        fw::ui::Prompts* prompts = nullptr;
        QString videoFileName; ///< `VideoFileName` when the window is created
        std::function<bool(const QImage& picture, const QString& caption)> appendFrame;
        /// Room for the window's client area on the screen; empty: the primary screen's.
        QSize available;
    };

    MediaGrabberWindow(std::unique_ptr<fw::media::MediaPlayer> player, Services services, QWidget* parent = nullptr);
    ~MediaGrabberWindow() override;

    fw::media::MediaPlayer& player() { return *player_; }
    /// The stream has ended: no new frame will come until the slider moves.
    bool atEnd() const { return atEnd_; }

    // Handlers.
    /// The first showing: loads the file and starts it (runs once).
    void FirstShowing();
    void btCaptureClick();
    /// A frame became current (the sample handler, on the UI thread).
    void SampleArrived();
    void PlayerEvent();
    void SliderTimer();
    void SliderMoved(int seconds);

    // State.
    bool FirstShow = true;
    bool SizePending = false;
    bool CapturePending = false;
    int CaptureCount = 0;
    QString ClipName;
    QImage Image; ///< the latest frame

    // Controls.
    QWidget* VideoPanel;
    QWidget* VideoWindow;
    QSlider* DSTrackBar1;
    QPushButton* btCapture;
    QTimer* PositionTimer;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void capture();
    void fitToVideo(QSize video);
    void applyLayout();
    void seekPending();
    void shutDown();

    std::unique_ptr<fw::media::MediaPlayer> player_;
    Services services_;
    bool atEnd_ = false;
    bool seeking_ = false;
    std::optional<int> pendingSeek_;
    bool closed_ = false;
};
