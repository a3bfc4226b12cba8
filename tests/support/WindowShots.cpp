/*
 * Layout helpers for window tests: one saves a grab of a window when FW_SCREENSHOT_DIR names a
 * folder, and the other checks each control's position and width against the window and the
 * control's own needs.
 */
#include "WindowShots.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace fw::test {

void saveShot(QWidget& window, const char* name)
{
    const QString dir = qEnvironmentVariable("FW_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        window.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

void expectControlsInside(QWidget& window, const QList<QWidget*>& controls)
{
    for (QWidget* c : controls) {
        // The control's rectangle is mapped into window coordinates, so controls nested in other
        // widgets are checked against the window itself.
        const QRect r(c->mapTo(&window, QPoint(0, 0)), c->size());
        EXPECT_TRUE(window.rect().contains(r)) << c->metaObject()->className();
        if (auto* b = qobject_cast<QPushButton*>(c))
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
        else
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->metaObject()->className();
    }
}

} // namespace fw::test
