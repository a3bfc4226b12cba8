/*
 * Scoped helper: the constructor sets and shows the bar's range, setDone moves it, and the
 * destructor runs it to the end and back to 0.
 */
#include "ProgressRun.h"

#include <QProgressBar>

#include <algorithm>

namespace fw::widgets {

ProgressRun::ProgressRun(QProgressBar* bar, int steps) : bar_(bar)
{
    if (!bar_)
        return;
    bar_->setRange(0, std::max(1, steps));
    bar_->setValue(0);
    bar_->show();
}

ProgressRun::~ProgressRun()
{
    if (!bar_)
        return;
    // The bar is brought to its maximum before resting at 0.
    bar_->setValue(bar_->maximum());
    bar_->setValue(0);
}

void ProgressRun::setDone(int done)
{
    if (bar_)
        bar_->setValue(std::clamp(done, 0, bar_->maximum()));
}

} // namespace fw::widgets
