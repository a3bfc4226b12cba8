#pragma once

#include <QPointer>

class QProgressBar;

namespace fw::widgets {

/// Drives a progress bar through one loop of `steps` steps. On construction the bar is shown
/// with the range 0..steps (at least 0..1, so it never turns into an endless busy bar) at 0;
/// on destruction, however the loop ended, it runs to its maximum and comes to rest at 0,
/// still shown, ready for the next loop.
///
///     fw::widgets::ProgressRun progress(ProgressBar, count);
///     for (int i = 0; i < count; ++i) {
///         ...
///         progress.setDone(i + 1);
///     }
///
/// User-interface thread only. A null bar, or one destroyed meanwhile, is left alone.
class ProgressRun {
public:
    ProgressRun(QProgressBar* bar, int steps);
    ~ProgressRun();
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    /// `done` steps are finished (clamped to the range).
    void setDone(int done);

private:
    QPointer<QProgressBar> bar_;
};

} // namespace fw::widgets
