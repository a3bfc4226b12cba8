/*
 * Lets callers without an event loop block until a split ends, woken by the engine's first
 * notification.
 */
#include "SplitEngine.h"

#include <atomic>
#include <future>

namespace fw::tools {

SplitEvent runSplitToEnd(SplitEngine& engine)
{
    std::promise<void> ended;
    std::atomic<bool> once{false};
    engine.setNotify([&] {
        // Only the first notification sets the promise, because setting it twice would throw.
        if (!once.exchange(true))
            ended.set_value();
    });
    engine.run();
    ended.get_future().wait();
    engine.setNotify({});
    SplitEvent event;
    engine.takeEvent(event);
    return event;
}

} // namespace fw::tools
