/*
 * Takes each pending request of the camera window and serves it with one delivered frame, in a
 * fixed order. A nested call made while a request is being served returns at once.
 */
#include "FrameRequests.h"

namespace fw::camera {

void FrameRequests::serve(const QImage& frame, bool frozen, const Actions& actions)
{
    if (serving_ || frame.isNull())
        return;
    serving_ = true;
    // Done clears serving_ on every way out of serve(), including an exception thrown by an
    // action, so later frames can serve again.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{serving_};

    if (CopyStillPending) {
        CopyStillPending = false;
        actions.copyToStill(frame);
    }
    if (CapturePending) {
        CapturePending = false;
        actions.capture(frozen ? actions.still() : frame);
    }
    if (SavePending) {
        SavePending = false;
        if (!frozen)
            actions.copyToStill(frame);
        actions.saveStill();
    }
}

} // namespace fw::camera
