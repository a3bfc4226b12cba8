/*
 * Derives which main-window commands are enabled from the strip and GIF list counts and their
 * selected indexes.
 */
#include "CommandState.h"

namespace fw::app {

CommandState computeCommandState(int stripCount, int stripSelected, int gifCount, int gifSelected, bool loopRunning)
{
    CommandState s;
    if (loopRunning) {
        s.open = false;
        // Every field is false here, open included.
        return s; // all off
    }
    s.remove = stripSelected >= 0 && stripSelected < stripCount;
    s.frames = stripCount > 0;
    s.gifAny = gifCount > 0;
    s.gifTwo = gifCount > 1;
    const bool selected = gifSelected >= 0 && gifSelected < gifCount;
    // selected already implies gifCount > 0.
    s.gifSelected = gifCount > 0 && selected;
    s.gifMoveUp = selected && gifSelected > 0;
    // With gifCount 3 and gifSelected 2, move up is on and move down is off.
    s.gifMoveDown = selected && gifSelected < gifCount - 1;
    return s;
}

} // namespace fw::app
