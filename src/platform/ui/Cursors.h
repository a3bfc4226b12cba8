#pragma once

#include <QCursor>

namespace fw::ui {

/// The pipette ("PIPET"): the mouse cursor of the colour pickers, a dropper whose tip, at
/// the bottom left, is the hot spot. Made once, on the user-interface thread.
QCursor pipetteCursor();

} // namespace fw::ui
