#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace fw::store {

/// The long loops that run on the user-interface thread and let pending events run between
/// their steps: a range capture or save in the player window, Apply All, Save frames, Print,
/// and every loop of the same kind a window adds (GIF save, split, exports, timed captures).
///
/// A loop registers itself for as long as it runs, through the guard that start() returns,
/// with the function its own "Stop" would call (if it has one):
///
///     const auto running = loops.start([this] { VbtAbortClick(); });
///     for (...) {
///         QCoreApplication::processEvents();
///         if (AbortRequested || running.stopRequested())
///             break;                       // check right after the events: a close may
///         ...one step...                   // have come in while they ran
///     }
///     ...restore the cursor and the progress bar...
///     // the guard leaves the registry when the function returns
///
/// The main window is the one owner (no global): it hands a pointer to every window and page
/// that runs such a loop. It asks running() to disable the commands that would start another
/// loop or change the frame strip, and learns of each change at once through runningChanged(),
/// not only at its next timer tick. When it closes it calls stopAll() and removes the working
/// folder in whenIdle(), so the folder goes only after the last loop has returned and no loop
/// writes into a folder that is gone.
///
/// User-interface thread only. Guards are move-only; a guard that outlives its registry does
/// nothing when it ends.
class LoopRegistry : public QObject {
    Q_OBJECT

    struct Entry {
        std::function<void()> stop;
        bool stopRequested = false;
    };

public:
    /// Registration of one running loop; it ends when the guard is destroyed.
    class Guard {
    public:
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

        /// True once stopAll() has asked this loop to end (the main window is closing).
        bool stopRequested() const { return entry_ && entry_->stopRequested; }

    private:
        friend class LoopRegistry;
        Guard(LoopRegistry* registry, std::shared_ptr<Entry> entry);
        QPointer<LoopRegistry> registry_;
        std::shared_ptr<Entry> entry_;
    };

    explicit LoopRegistry(QObject* parent = nullptr);
    ~LoopRegistry() override;

    /// Registers a loop that starts now. `stop` is what the loop's own Stop does (may be
    /// empty: the loop then watches Guard::stopRequested() alone).
    [[nodiscard]] Guard start(std::function<void()> stop = {});

    /// True while at least one loop runs.
    bool running() const { return !entries_.empty(); }

    /// Asks every running loop to end before its next step: sets its guard's stopRequested()
    /// and calls its stop function. The loops end when control returns to them.
    void stopAll();

    /// Runs `then` at once when no loop runs, otherwise right after the last running loop has
    /// ended (in the order given).
    void whenIdle(std::function<void()> then);

signals:
    /// The first loop started (true) or the last one ended (false).
    void runningChanged(bool running);

private:
    void finish(const std::shared_ptr<Entry>& entry);

    std::vector<std::shared_ptr<Entry>> entries_;
    std::vector<std::function<void()>> idle_;
};

} // namespace fw::store
