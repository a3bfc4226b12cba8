#pragma once

#include <QList>

class QWidget;

namespace fw::test {

/// Saves a picture of `window` as `name` in the folder FW_SCREENSHOT_DIR names; does nothing
/// when it is not set.
void saveShot(QWidget& window, const char* name);

/// Every control lies inside `window`, and none is squeezed below what it needs to show:
/// a button keeps room for its text, any other control its minimum size hint.
void expectControlsInside(QWidget& window, const QList<QWidget*>& controls);

} // namespace fw::test
