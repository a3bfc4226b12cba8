#include "Cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace fw::ui {

QCursor pipetteCursor()
{
    static const QCursor cursor = [] {
        // 32 x 32: a dropper lying from the tip (1, 30) up to its bulb at the top right, drawn
        // black on a white outline so it shows on dark and light pictures alike.
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath body;
        body.moveTo(1.5, 30.5);
        body.lineTo(4, 24);
        body.lineTo(17, 11);
        body.lineTo(21, 15);
        body.lineTo(8, 28);
        body.closeSubpath();
        QPainterPath bulb;
        bulb.addEllipse(QRectF(19, 4, 9, 9));
        QPainterPath collar;
        collar.moveTo(15, 9);
        collar.lineTo(23, 17);
        for (const QPen& pen : {QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), QPen(Qt::black, 1.5)}) {
            p.setPen(pen);
            p.setBrush(pen.color() == Qt::white ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
            p.drawPath(body);
            p.drawPath(collar);
            p.setBrush(pen.color() == Qt::white ? QBrush(Qt::white) : QBrush(Qt::black));
            p.drawPath(bulb);
        }
        p.end();
        return QCursor(pixmap, 1, 30);
    }();
    return cursor;
}

} // namespace fw::ui
