/*
 * A widget that draws the latest image fitted into the view, keeping its shape and centred, on a
 * background colour. pictureRect() places the image, and paintEvent fills only the area around
 * that rectangle before drawing the image into it.
 */
#include "LiveView.h"

#include <QPainter>

namespace fw::widgets {

LiveView::LiveView(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted below, either background or image, so Qt does not need to clear the
    // widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LiveView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void LiveView::clear()
{
    image_ = QImage();
    update();
}

void LiveView::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

void LiveView::setPictureSize(QSize size)
{
    pictureSize_ = size;
    updateGeometry();
}

// Falls back to 320 x 240 until a non-empty picture size is set.
QSize LiveView::sizeHint() const { return pictureSize_.isValid() && !pictureSize_.isEmpty() ? pictureSize_ : QSize(320, 240); }

QRect LiveView::pictureRect() const
{
    if (image_.isNull())
        return {};
    // For example, a 640 x 480 image in a 400 x 400 view fits to 400 x 300 and sits at (0, 50).
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void LiveView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect target = pictureRect();
    // The background only around the picture: a full repaint of a big view per frame is waste.
    const QRegion around = QRegion(rect()).subtracted(target);
    for (const QRect& r : around)
        p.fillRect(r, background_);
    if (!target.isEmpty())
        p.drawImage(target, image_);
}

} // namespace fw::widgets
