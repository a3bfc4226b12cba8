#include "FrameTimeline.h"

#include <algorithm>

namespace fw::camera {

FrameTimeline::FrameTimeline(int framesPerSecond, std::int64_t startUs) : rate_(std::max(1, framesPerSecond)), start_(startUs) {}

std::int64_t FrameTimeline::periodOf(std::int64_t timeUs) const
{
    const std::int64_t elapsed = std::max<std::int64_t>(0, timeUs - start_);
    // elapsed x rate stays far inside 64 bits for any recording (2^63 us is 292,000 years).
    return elapsed * rate_ / 1000000;
}

std::int64_t FrameTimeline::arrive(std::int64_t timeUs)
{
    const std::int64_t period = periodOf(timeUs);
    if (!holding_) {
        holding_ = true;
        heldPeriod_ = 0; // the first frame fills from the start
        return 0;
    }
    if (period <= heldPeriod_)
        return 0; // the same period: the newer frame takes the held one's place
    const std::int64_t count = period - heldPeriod_;
    heldPeriod_ = period;
    written_ += count;
    return count;
}

std::int64_t FrameTimeline::finish(std::int64_t stopUs)
{
    if (!holding_)
        return 0;
    const std::int64_t end = std::max(periodOf(stopUs), heldPeriod_ + 1);
    const std::int64_t count = end - heldPeriod_;
    holding_ = false;
    written_ += count;
    return count;
}

} // namespace fw::camera
