/*
 * A round lamp widget whose repeating timer flips the lit flag and repaints on each tick. Painting
 * fills a circle with the on-colour while lit and the off-colour otherwise. Stopping the blink
 * always leaves it lit.
 */
#include "Lamp.h"

#include <QPainter>
#include <QTimer>

namespace fw::widgets {

Lamp::Lamp(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    timer_->setInterval(300);
    connect(timer_, &QTimer::timeout, this, [this] {
        lit_ = !lit_;
        update();
    });
    // The widget is fixed at its 18 x 18 hint, so layouts never stretch the circle.
    setFixedSize(sizeHint());
}

void Lamp::setOnColour(const QColor& c)
{
    on_ = c;
    update();
}

void Lamp::setOffColour(const QColor& c)
{
    off_ = c;
    update();
}

void Lamp::setBlinkPeriod(int ms) { timer_->setInterval(ms); }
int Lamp::blinkPeriod() const { return timer_->interval(); }
bool Lamp::blinking() const { return timer_->isActive(); }

void Lamp::setBlinking(bool on)
{
    if (on) {
        timer_->start();
    } else {
        timer_->stop();
        // A stopped lamp is put back to lit, so it shows its on-colour, not whichever colour the
        // last tick left.
        lit_ = true;
    }
    update();
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(shownColour());
    p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

} // namespace fw::widgets
