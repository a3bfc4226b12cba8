/*
 * Implements the base class's helpers that cross threads: both queue work onto the owner's thread,
 * and framePending_ lets only one newFrame() wait in the queue at a time.
 */
#include "CameraSource.h"

namespace fw::media {

std::int64_t CameraSource::clockNow() const { return steadyMicroseconds(); }

void CameraSource::postNewFrame()
{
    if (framePending_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            framePending_.store(false); // frames arriving while the handler runs post anew
            emit newFrame();
        },
        Qt::QueuedConnection);
}

void CameraSource::postDeviceLost(const QString& reason, std::function<void()> then)
{
    QMetaObject::invokeMethod(
        this,
        [this, reason, then = std::move(then)] {
            // `then` runs before the signal, so receivers of deviceLost() already see its effects.
            if (then)
                then();
            emit deviceLost(reason);
        },
        Qt::QueuedConnection);
}

} // namespace fw::media
