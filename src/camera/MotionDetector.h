#pragma once

#include <QImage>

namespace fw::camera {

/// The motion detector's decisions, without widgets, camera or file:
///
///   Capture pressed -> reset(): learning starts
///   each frame      -> processFrame(): store, compare with the one before, maybe start the
///                      timer; says whether the (stamped) frame is to be written
///   timer fired     -> timerFired(): learning ends with the mean similarity as the
///                      threshold, or a recording ends
///
/// Learning: the first frame is compared with itself (s = 1), so the running sum becomes 1 and
/// the timer does not start; from the second frame on s is below the running sum, so the timer
/// starts there and every frame until it fires is added. The threshold is then the mean of all
/// similarities of the learning period, the first frame's 1 included. Detection: while the
/// timer is stopped, a frame whose similarity is below the threshold (strictly) starts a
/// recording of that frame and every frame until the timer fires; frames during a recording
/// are not tested, so motion does not lengthen it.
///
/// The timer (5 s in the window, media time in the command line) belongs to the caller, who
/// tells the detector when it fires. User-interface thread (or any one thread).
class MotionDetector {
public:
    enum class Mode { Pause, Learning, Recording };

    /// The timer the detector starts and asks about.
    class Timer {
    public:
        virtual ~Timer() = default;
        virtual bool isActive() const = 0;
        /// Starts it; the caller's timer fires once, 5 s later, and calls timerFired().
        virtual void start() = 0;
        virtual void stop() = 0;
    };

    /// What one frame did.
    struct Step {
        bool skipped = false;    ///< a frame without pixels: nothing else happened
        double similarity = 1.0; ///< to the frame before (1 for the first)
        bool modeChanged = false;
        Mode mode = Mode::Pause; ///< the mode to show when modeChanged
        bool write = false;      ///< append this frame (stamped) to the file
    };

    explicit MotionDetector(Timer& timer) : timer_(timer) {}

    /// Capture pressed: FrameSlot -1, Threshold 0, Learning, LearnCount 0. The timer is left
    /// alone: a timer still running from before ends this learning period early.
    void reset();

    /// Steps 2 to 5 and the decision of step 7 for one new frame.
    Step processFrame(const QImage& frame);

    /// The timer fired: learning ends (Threshold becomes the mean), and in every case the
    /// mode goes back to Pause and the timer stops. Learning that has not learned a single
    /// frame yet (a timer left from an earlier run) goes on learning instead of dividing by 0.
    Mode timerFired();

    // The detector's state under its established names.
    QImage FrameA;
    QImage FrameB;
    int FrameSlot = -1;
    bool Learning = false;
    double Threshold = 0;
    int LearnCount = 0;

private:
    Timer& timer_;
};

} // namespace fw::camera
