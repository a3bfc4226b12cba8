#include "PipetteCursor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace fw::ui {

namespace {

QCursor makePipette()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn along the diagonal from the tip (1, 30) to the bulb near (27, 4).
    p.translate(1.5, 30.5);
    p.rotate(-45);
    const QPen outline(Qt::black, 1.2);
    // Glass tube: a narrow tip widening to the barrel.
    QPainterPath tube;
    tube.moveTo(0, 0);
    tube.lineTo(6, -1.6);
    tube.lineTo(22, -2.6);
    tube.lineTo(22, 2.6);
    tube.lineTo(6, 1.6);
    tube.closeSubpath();
    p.setPen(outline);
    p.setBrush(QColor(235, 245, 255));
    p.drawPath(tube);
    // A drop of colour in the tip.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 200));
    p.drawRect(QRectF(2, -1.0, 8, 2.0));
    // Collar and rubber bulb.
    p.setPen(outline);
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(22, -4, 3, 8));
    p.setBrush(QColor(200, 40, 40));
    p.drawRoundedRect(QRectF(25, -4.5, 12, 9), 4, 4);
    p.end();
    return QCursor(pixmap, 1, 30);
}

} // namespace

const QCursor& pipetteCursor()
{
    static const QCursor cursor = makePipette();
    return cursor;
}

} // namespace fw::ui
