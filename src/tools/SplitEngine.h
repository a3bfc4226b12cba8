#pragma once

#include "platform/media/player/MediaTime.h"

#include <QString>

#include <functional>

namespace fw::tools {

/// The three files of a split.
struct SplitPaths {
    QString source; ///< the AVI file to split
    QString video;  ///< the video-only AVI to write
    QString audio;  ///< the WAVE file to write; empty: the sound is left out
};

/// A notification from the split, fetched by SplitEvents with the codes of a media graph.
struct SplitEvent {
    static constexpr long kComplete = 1;   ///< all packets written, both files finished
    static constexpr long kUserAbort = 2;
    static constexpr long kErrorAbort = 3; ///< a read or write failed; both files finished with what was written
    long code = 0;
    /// For kErrorAbort the error, naming the file and the reason; for kComplete a note when
    /// the source ended before its header's length (else empty).
    QString reason;
};

/// What building the split found.
struct SplitBuild {
    enum Outcome {
        Built,   ///< the video branch is ready (and the sound branch when `audio`)
        NoVideo, ///< the source has no video stream: nothing was opened for writing
        Failed   ///< the source or an output could not be opened: `error` says which and why
    };
    Outcome outcome = Failed;
    bool audio = false; ///< a sound branch was built (the source has sound with a usable format block)
    QString error;
};

/// A split in progress: one worker thread reads the source's chunks and writes them to the
/// two outputs. Its owner (the user-interface thread) calls every function; the worker only
/// calls the notify function given to setNotify, after queueing an event. position() and
/// duration() may be read at any time.
class SplitEngine {
public:
    virtual ~SplitEngine() = default;

    /// Opens the source and the outputs (video AVI header written; the sound file created).
    virtual SplitBuild build(const SplitPaths& paths) = 0;
    /// Starts the worker, or wakes a paused one.
    virtual void run() = 0;
    /// The worker waits before its next packet until run() or stop().
    virtual void pause() = 0;
    /// Stops the worker (waking a paused one) and finishes both files with what was written;
    /// returns when they are closed. Queues no event.
    virtual void stop() = 0;

    /// The oldest queued event; false when none is left (never waits).
    virtual bool takeEvent(SplitEvent& event) = 0;
    /// Called on the worker thread each time an event is queued.
    virtual void setNotify(std::function<void()> notify) = 0;

    /// End of the last video packet written, in 100-ns units.
    virtual media::MediaTime position() const = 0;
    /// The video stream's length from its header, in 100-ns units.
    virtual media::MediaTime duration() const = 0;
};

/// Runs a built split to its end, the calling thread waiting for it (no event loop needed);
/// returns the event that ended it. For callers without a window: the command line, tests.
SplitEvent runSplitToEnd(SplitEngine& engine);

} // namespace fw::tools
