#pragma once

#include <cstdint>

namespace fw::camera {

/// Lays camera frames on a movie's fixed rate by their capture times, so a recording plays as
/// long as it took: a frame is shown from the period it was captured in until the period of
/// the next frame (repeated when the camera is slower than the rate), and of several frames
/// in one period only the last is kept (dropped when the camera is faster).
///
///     periods:   |  0  |  1  |  2  |  3  |  4  |  5  |
///     frames:     A           B  C        D
///     written:    A     A     C     C     D     D    (stop at the end of period 5)
///
/// The first frame fills from the start of the recording. Times in microseconds.
class FrameTimeline {
public:
    FrameTimeline(int framesPerSecond, std::int64_t startUs);

    /// The period a time falls in (0 before the start).
    std::int64_t periodOf(std::int64_t timeUs) const;

    /// A frame captured at `timeUs` arrives. Returns how many periods the frame held until
    /// now is to be written for (0: it is replaced unwritten); the new frame is held.
    std::int64_t arrive(std::int64_t timeUs);

    /// The recording ends at `stopUs`: how many periods the held frame is written for (at
    /// least one when a frame is held, 0 when none ever came).
    std::int64_t finish(std::int64_t stopUs);

    bool holding() const { return holding_; }
    /// Periods given out so far.
    std::int64_t periods() const { return written_; }

private:
    int rate_;
    std::int64_t start_;
    bool holding_ = false;
    std::int64_t heldPeriod_ = 0;
    std::int64_t written_ = 0;
};

} // namespace fw::camera
