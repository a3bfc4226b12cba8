#pragma once

#include <QCursor>

namespace fw::ui {

/// The pipette cursor used to pick a colour from a picture: a dropper drawn by the program,
/// slanting from the upper right to its tip at the lower left, where the hot spot is.
const QCursor& pipetteCursor();

} // namespace fw::ui
