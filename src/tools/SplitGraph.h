#pragma once

#include "SplitEngine.h"

#include <QObject>

#include <functional>
#include <memory>

namespace fw::tools {

/// The splitter's graph as the window sees it: at most one split at a time, built, run,
/// watched and released. SplitControl runs, pauses and stops it; SplitEvents hands out its
/// notifications (codes 1 complete, 2 user abort, 3 error abort, with a reason); SplitSeeking
/// gives the position (end of the last video packet written) and the duration (the video
/// stream's length from its header), in 100-ns units. Each is null when not held.
///
/// Threads: the owner's thread calls everything; eventPending() is emitted on the split's
/// worker thread, so receivers on the owner's thread get it queued.
class SplitGraph : public QObject {
    Q_OBJECT

public:
    using EngineFactory = std::function<std::unique_ptr<SplitEngine>()>;

    /// `makeEngine` makes each split's engine; empty: the libavformat one.
    explicit SplitGraph(EngineFactory makeEngine = {}, QObject* parent = nullptr);
    ~SplitGraph() override;

    /// Makes a new engine and routes its notifications to eventPending().
    void InitSplitGraph();
    /// Stops a split still running, finishing both files with what was written, and drops it.
    void ReleaseSplitGraph();
    /// Releases any earlier split, then opens the source and the outputs. Without a video
    /// stream, or when something cannot be opened, nothing is held afterwards.
    SplitBuild BuildSplitGraph(const SplitPaths& paths);

    SplitEngine* SplitControl() const { return engine_.get(); }
    SplitEngine* SplitEvents() const { return engine_.get(); }
    SplitEngine* SplitSeeking() const { return seeking_ ? engine_.get() : nullptr; }

signals:
    /// At least one event waits in SplitEvents.
    void eventPending();

private:
    EngineFactory makeEngine_;
    std::unique_ptr<SplitEngine> engine_;
    bool seeking_ = false;
};

} // namespace fw::tools
