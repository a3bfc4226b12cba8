/*
 * Draws the page's tool-button glyphs with QPainter rather than loading image files. `gifGlyph`
 * paints each glyph twice, into 20 and 40 pixel pixmaps with device pixel ratios 1 and 2. Both
 * drawings therefore work in the same 20 x 20 logical units, and the icon can use the sharper
 * pixmap on dense screens. `draw` chooses each glyph's drawing and builds it from small helpers
 * for pictures, film strips, arrows, badges, pages and crosses, each of which sets the pen and
 * brush it needs.
 */
#include "GifPageIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace fw::gif {

namespace {

// Side of a glyph in logical units; every coordinate below is in these units.
constexpr int kSize = 20;

const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 246);
const QColor kSky(120, 170, 230);
const QColor kHill(70, 150, 80);
const QColor kGo(40, 140, 60);
const QColor kStop(200, 50, 40);
const QColor kFilm(60, 60, 70);

/// A small landscape picture in the rectangle: the project's images.
void picture(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kSky);
    p.drawRect(r);
    QPainterPath hill;
    hill.moveTo(r.left(), r.bottom());
    hill.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45);
    hill.lineTo(r.left() + r.width() * 0.7, r.top() + r.height() * 0.7);
    hill.lineTo(r.right(), r.top() + r.height() * 0.4);
    hill.lineTo(r.right(), r.bottom());
    hill.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kHill);
    p.drawPath(hill);
    // Outlined again after the hill, so the hill's fill does not cover the border.
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

/// A strip of film: the frame strip.
void film(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kFilm);
    p.drawRect(r);
    p.setBrush(kPaper);
    // Sprocket holes every 3.5 units down both edges: a strip from y = 2 to 18 gets holes at 3.5,
    // 7, 10.5 and 14.
    for (qreal y = r.top() + 1.5; y < r.bottom() - 1; y += 3.5) {
        p.drawRect(QRectF(r.left() + 1, y, 1.5, 2));
        p.drawRect(QRectF(r.right() - 2.5, y, 1.5, 2));
    }
    p.setBrush(kSky);
    // Two sky windows, one in each half of the strip, set in between the two rows of holes.
    p.drawRect(QRectF(r.left() + 3.5, r.top() + 2, r.width() - 7, r.height() / 2 - 3));
    p.drawRect(QRectF(r.left() + 3.5, r.center().y() + 1, r.width() - 7, r.height() / 2 - 3));
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal length = std::hypot(d.x(), d.y());
    // `u` is the unit direction and `n` its normal; the head's tip lies 1.5 beyond `to`, and its
    // base lies 4 back and 3.5 to each side.
    const QPointF u = d / length, n(-u.y(), u.x());
    QPolygonF head;
    head << to + u * 1.5 << to - u * 4 + n * 3.5 << to - u * 4 - n * 3.5;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

void plus(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A white disc of radius 5 behind the sign keeps it readable where it overlaps a picture.
    p.drawEllipse(c, 5, 5);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
    p.drawLine(c - QPointF(0, 3), c + QPointF(0, 3));
}

void minus(QPainter& p, QPointF c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 5, 5);
    p.setPen(QPen(kStop, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
}

void page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
}

void cross(QPainter& p, QPointF c, qreal size)
{
    p.setPen(QPen(kStop, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-size, -size), c + QPointF(size, size));
    p.drawLine(c + QPointF(size, -size), c + QPointF(-size, size));
}

void draw(QPainter& p, GifGlyph glyph)
{
    switch (glyph) {
    case GifGlyph::LoadFrames:
        film(p, {1, 2, 7, 16});
        picture(p, {12.5, 6.5, 7, 7});
        arrow(p, {7, 10}, {11.5, 10}, kGo);
        break;
    case GifGlyph::SendToStrip:
        picture(p, {0.5, 6.5, 7, 7});
        film(p, {12, 2, 7, 16});
        arrow(p, {8, 10}, {12.5, 10}, kGo);
        break;
    case GifGlyph::MoveUp:
        arrow(p, {10, 17}, {10, 4}, kInk);
        break;
    case GifGlyph::MoveDown:
        arrow(p, {10, 3}, {10, 16}, kInk);
        break;
    case GifGlyph::RemoveAll:
        picture(p, {0.5, 0.5, 12, 10});
        picture(p, {5.5, 5.5, 12, 10});
        cross(p, {14, 14}, 4);
        break;
    case GifGlyph::Copy:
        page(p, {1.5, 1.5, 10, 12});
        page(p, {7.5, 6.5, 10, 12});
        break;
    case GifGlyph::Paste:
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(2.5, 2.5, 12, 15), 1.5, 1.5);
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(5.5, 1, 6, 3));
        page(p, {8.5, 7.5, 10, 11});
        break;
    case GifGlyph::AddImage:
        picture(p, {0.5, 2.5, 14, 11});
        plus(p, {14.5, 14.5}, kGo);
        break;
    case GifGlyph::AddSeries:
        picture(p, {4.5, 0.5, 12, 9});
        picture(p, {2.5, 2.5, 12, 9});
        picture(p, {0.5, 4.5, 12, 9});
        plus(p, {14.5, 14.5}, kGo);
        break;
    case GifGlyph::AddEmpty:
        page(p, {0.5, 2.5, 14, 11});
        plus(p, {14.5, 14.5}, kGo);
        break;
    case GifGlyph::Remove:
        picture(p, {0.5, 2.5, 14, 11});
        minus(p, {14.5, 14.5});
        break;
    case GifGlyph::Split:
        for (int i = 0; i < 3; ++i)
            picture(p, QRectF(0.5 + 6.5 * i, 5.5 + (i % 2) * 2, 6, 7));
        break;
    case GifGlyph::ExportAvi:
        film(p, {1, 2, 9, 16});
        p.setPen(Qt::NoPen);
        p.setBrush(kStop);
        p.drawPolygon(QPolygonF() << QPointF(11, 5) << QPointF(19, 10) << QPointF(11, 15));
        break;
    case GifGlyph::Pipette:
        p.setRenderHint(QPainter::Antialiasing);
        // The origin moves to (2, 18) and turns 45 degrees, so the tube, drawn along x, points up
        // and to the right.
        p.translate(2, 18);
        p.rotate(-45);
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(230, 240, 255));
        p.drawRect(QRectF(0, -1.5, 13, 3));
        p.setBrush(QColor(40, 90, 200));
        p.drawRect(QRectF(0, -1, 5, 2));
        p.setBrush(kStop);
        // The red rounded bulb at the tube's far end.
        p.drawRoundedRect(QRectF(13, -3.5, 8, 7), 2.5, 2.5);
        break;
    }
}

} // namespace

QIcon gifGlyph(GifGlyph glyph)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(kSize * scale, kSize * scale);
        // With ratio `scale`, painting stays in 20 x 20 logical units on both pixmaps.
        pixmap.setDevicePixelRatio(scale);
        // Unpainted areas stay transparent, so the button shows through them.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, glyph);
        // The painter is ended before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace fw::gif
