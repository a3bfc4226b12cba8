#pragma once

#include <QApplication>

namespace fw::ui {

/// Shows a cursor while a command works; the normal cursor comes back when it goes.
class CursorScope {
public:
    explicit CursorScope(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~CursorScope() { QApplication::restoreOverrideCursor(); }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;
};

} // namespace fw::ui
