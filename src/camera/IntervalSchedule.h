#pragma once

#include <QString>

#include <array>

namespace fw::camera {

/// One entry of the sampling-interval list: the interval is `ticks` ticks of `tickMs`.
struct IntervalEntry {
    const char* text;
    int tickMs;
    int ticks;
};

/// "1 sec." ... "10 min.": quarter-second ticks for the first three, one-second ticks after.
const std::array<IntervalEntry, 10>& intervalEntries();

/// Position of "10 sec.", the list's default.
inline constexpr int kDefaultIntervalPosition = 4;

/// The interval capture's schedule, counted in timer ticks (not against the clock: a late
/// tick lengthens its interval). The window's timer calls tick(); every `TicksPerInterval`
/// ticks an interval ends and the running cycles raise their requests.
///
///     tick:      1  2  3  4 | 1  2  3  4 | ...      ("1 sec.": 4 ticks of 250 ms)
///     bar:       1  2  3  4   1  2  3  4
///     requests:           ^            ^
///
/// Choosing an entry takes effect at once, also while running; TickCount is not reset, so a
/// count already past the new length ends the interval at the next tick.
class IntervalSchedule {
public:
    IntervalSchedule() { choose(kDefaultIntervalPosition); }

    /// Sets TicksPerInterval, the progress maximum and the tick period from the entry.
    void choose(int position);
    int position() const { return position_; }
    int tickMs() const { return tickMs_; }
    int progressMaximum() const { return TicksPerInterval; }

    /// Starts interval capture or save; true when the timer must be started (it was idle).
    bool startCapture();
    bool startSave();
    bool running() const { return CaptureCycleOn || SaveCycleOn; }

    struct Tick {
        int barPosition = -1;      ///< the bar's new position, -1: unchanged
        bool intervalEnded = false; ///< raise the running cycles' requests now
    };
    Tick tick();

    /// Both cycles off, TickCount 0.
    void stop();

    bool CaptureCycleOn = false;
    bool SaveCycleOn = false;
    int TicksPerInterval = 10;
    int TickCount = 0;

private:
    int position_ = kDefaultIntervalPosition;
    int tickMs_ = 1000;
};

} // namespace fw::camera
