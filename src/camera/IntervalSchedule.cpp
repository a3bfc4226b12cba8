/*
 * Holds the fixed list of sampling intervals and counts timer ticks against the chosen entry.
 * choose() sets the interval length and the tick period. The start functions report whether the
 * timer has to be started. tick() moves the progress bar and reports when an interval ends.
 */
#include "IntervalSchedule.h"

#include <algorithm>

namespace fw::camera {

const std::array<IntervalEntry, 10>& intervalEntries()
{
    static const std::array<IntervalEntry, 10> entries{{
        {"1 sec.", 250, 4},
        {"2 sec.", 250, 8},
        {"3 sec.", 250, 12},
        {"5 sec.", 1000, 5},
        {"10 sec.", 1000, 10},
        {"20 sec.", 1000, 20},
        {"30 sec.", 1000, 30},
        {"1 min.", 1000, 60},
        {"5 min.", 1000, 300},
        {"10 min.", 1000, 600},
    }};
    return entries;
}

void IntervalSchedule::choose(int position)
{
    // Out-of-range positions are clamped to the list. Example: -3 becomes 0 ("1 sec.") and 12
    // becomes 9 ("10 min.").
    position_ = std::clamp(position, 0, int(intervalEntries().size()) - 1);
    const IntervalEntry& e = intervalEntries()[std::size_t(position_)];
    TicksPerInterval = e.ticks;
    tickMs_ = e.tickMs;
}

bool IntervalSchedule::startCapture()
{
    const bool wasRunning = running();
    CaptureCycleOn = true;
    return !wasRunning;
}

bool IntervalSchedule::startSave()
{
    const bool wasRunning = running();
    SaveCycleOn = true;
    return !wasRunning;
}

IntervalSchedule::Tick IntervalSchedule::tick()
{
    Tick t;
    ++TickCount;
    // progressMaximum() equals TicksPerInterval. After the interval is shortened, a count past the
    // new length leaves the bar unchanged (-1) but still ends the interval. Example: with
    // TickCount 9, choosing "1 sec." (4 ticks) makes the next tick 10, which ends the interval and
    // resets the count to 0.
    if (TickCount <= progressMaximum())
        t.barPosition = TickCount;
    if (TickCount >= TicksPerInterval) {
        t.intervalEnded = true;
        TickCount = 0; // the bar stays full until the next tick sets it to 1
    }
    return t;
}

void IntervalSchedule::stop()
{
    CaptureCycleOn = false;
    SaveCycleOn = false;
    TickCount = 0;
}

} // namespace fw::camera
