#pragma once

#include "DvdNavigator.h"
#include "DvdStreamDecoder.h"
#include "platform/media/player/MediaTime.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct AVFrame;
struct SwsContext;

namespace fw::media {

class AudioOutput;

/// Plays a DVD-Video disc (a disc folder, its VIDEO_TS folder or IFO, or an image file) with its
/// menus: libdvdnav navigates, libavformat and libavcodec decode, and the picture now shown is
/// the video with its subpicture and button highlight drawn on, at the display aspect.
///
/// Threading: every public call is made on the thread that owns the object (the UI thread). A
/// worker thread reads the disc, decodes and shows each picture on time (on the sound's clock
/// when an audio device plays the sound, else on the system clock). newPicture(),
/// stateChanged() and failed() are queued to the owner's thread. Menu commands take effect on the
/// navigator at once; the highlight they change is drawn by the worker.
class DvdPlayer : public QObject {
    Q_OBJECT

public:
    /// The states the window shows: 0 stopped, 1 paused, 2 running.
    enum State { Stopped = 0, Paused = 1, Running = 2 };

    explicit DvdPlayer(QObject* parent = nullptr);
    ~DvdPlayer() override;

    /// Play the disc's sound too (when an audio device takes it). Set before open().
    void setRenderAudio(bool on) { renderAudio_ = on; }

    /// Opens the disc and starts it from its first-play program; returns once the first picture
    /// is shown. False when the disc cannot be opened or played: lastError() names the disc and
    /// says why, and nothing stays open. A disc already open is stopped and closed first.
    bool open(const QString& path);
    /// Stops playback and closes the disc.
    void disconnectDisc();
    bool isOpen() const { return open_; }
    QString lastError() const;
    QString discPath() const { return path_; }

    /// Coded size of the pictures (720 x 480 on NTSC discs) and the size they are shown at.
    QSize nativeSize() const;
    QSize displaySize() const;
    State state() const { return state_; }

    void run();   ///< continues a paused disc; a stopped or ended one starts again from the beginning
    void pause();
    void stop();  ///< halts; run() starts the disc again

    // Menus. Points are in coded pixels of the disc picture. False when nothing happened.
    bool selectAt(QPoint p);
    bool activateAt(QPoint p); ///< only when a button lies under p
    bool activate();           ///< the highlighted button
    bool up() { return move(0, -1); }
    bool down() { return move(0, 1); }
    bool left() { return move(-1, 0); }
    bool right() { return move(1, 0); }
    bool titleMenu();
    bool rootMenu();
    bool playTitle(int title);
    /// Button under p (coded pixels), 0 when none; the highlighted button.
    int buttonAt(QPoint p) const;
    int highlightedButton() const;
    bool inMenu() const;
    int currentTitle() const;

    /// The picture now shown (Format_RGB888, display size); null before the first.
    QImage currentPicture() const;

signals:
    void newPicture();
    void stateChanged(int state);
    /// Playback failed after the disc was opened (a missing or unreadable file); the player has
    /// stopped. The text names the disc and the reason.
    void failed(const QString& message);

private:
    bool startDisc();
    void shutDown();
    bool move(int dx, int dy);
    /// After a command that may change the highlight or the place on the disc.
    void commandDone(bool navigated);
    /// Runs one navigator command under the lock; when it succeeds, takes the new highlight
    /// (if asked) and wakes the reader.
    bool navCommand(const std::function<bool(DvdNavigator&)>& command, bool takeHighlight, bool navigated);
    void setState(State s);

    // Worker thread.
    void workerLoop();
    DvdBlock readBlock(std::uint8_t* block);
    void present(bool paced);
    void compose();
    bool waitForTime(MediaTime t);
    void holdStill(int seconds);
    void fail(const QString& message);
    MediaTime clockNow();
    void anchor(MediaTime t);
    void notifyPicture();

    QString path_;
    bool renderAudio_ = true;
    bool open_ = false;
    std::atomic<State> state_{Stopped};

    std::unique_ptr<DvdNavigator> nav_;
    std::unique_ptr<DvdStreamDecoder> decoder_;
    std::unique_ptr<AudioOutput> audio_;
    mutable std::mutex navMutex_; ///< the navigator and the highlight snapshot
    DvdHighlight highlight_;
    bool menu_ = false;
    int aspect_ = 0;
    DvdEvent reason_ = DvdEvent::Data; ///< why the last segment ended (worker only)
    int audioStream_ = -1;

    std::thread worker_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    bool redraw_ = false;    ///< the highlight changed: draw the picture again
    bool navigated_ = false; ///< a command moved the navigator: leave a still
    bool firstPicture_ = false;
    bool ended_ = false;
    bool failed_ = false;

    using Clock = std::chrono::steady_clock;
    bool anchored_ = false;
    MediaTime anchorMedia_ = 0;
    Clock::time_point anchorWall_{};

    AVFrame* shown_ = nullptr; ///< the decoded picture on screen, kept for redraws (worker only)
    MediaTime shownTime_ = 0;
    SwsContext* scaler_ = nullptr;
    mutable std::mutex pictureMutex_;
    QImage picture_;
    QSize codedSize_;
    QString error_;
    std::atomic<bool> noticePending_{false};
    std::uint64_t generation_ = 0; ///< advanced by every start, so a late failure notice of an old run is ignored
};

} // namespace fw::media
