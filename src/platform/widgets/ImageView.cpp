/*
 * A scroll area that draws one picture scaled by zoom_, centred in the view or offset by the
 * scroll bars, and lets the mouse edit a selection rectangle in picture pixels. Points go from the
 * viewport to the picture through imageRectInView and viewToImage, and back through
 * selectionInView and gripCentre. The adjusted picture is cached in drawn_ and rebuilt on the next
 * draw after setImage or setDisplayAdjustments clears drawnValid_. A press only records the kind
 * of drag, the selection at that moment and an anchor. Once the mouse has moved far enough, each
 * move calls dragTo, which rebuilds the selection from that saved state, and the release ends the
 * drag. Every selection change goes through setSelection, which limits the rectangle to the
 * picture and emits selectionChanged.
 */
#include "ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace fw::widgets {

namespace {
constexpr int kGrip = 3;           // grip squares, in screen pixels
constexpr int kGripReach = 4;      // a press this close to a grip's centre takes the grip
// Measured as a Manhattan distance from the press point.
constexpr int kDragThreshold = 3;  // screen pixels of movement before a press becomes a drag

/// The rectangle whose opposite corner pixels are a and b, both included. (QRect(a, b)
/// .normalized() is one pixel short on each side when b lies left of or above a.)
QRect spanning(const QPoint& a, const QPoint& b)
{
    // For a = (5, 2) and b = (1, 7) this gives the rectangle from (1, 2) to (5, 7): 5 wide, 6
    // high, with both corner pixels included.
    return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))};
}
} // namespace

ImageView::ImageView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Tracking delivers moves without a button held, for the hover cursor and mouseMoved.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    setMinimumSize(32, 32);
}

void ImageView::setImage(const QImage& image)
{
    image_ = image;
    drawnValid_ = false;
    // Intersecting with the new picture's bounds shrinks the old rectangle to fit. With a null
    // picture the intersection is empty, so the selection is removed.
    if (!selection_.isEmpty())
        setSelection(selection_); // keep it within the new picture
    updateScrollRanges();
    viewport()->update();
}

void ImageView::clear()
{
    setImage(QImage());
}

void ImageView::setBackground(const QColor& colour)
{
    background_ = colour;
    viewport()->update();
}

void ImageView::setZoom(double percent)
{
    // The negated comparison also rejects NaN, besides zero and negative values.
    if (!(percent > 0) || percent == zoom_)
        return;
    zoom_ = percent;
    updateScrollRanges();
    viewport()->update();
}

double ImageView::fitZoom() const
{
    if (image_.isNull())
        return 100.0;
    // maximumViewportSize is the viewport's size without scroll bars. For an 800 x 600 area and a
    // 1600 x 900 picture this gives min(0.5, 0.667) = 50%.
    const QSize area = maximumViewportSize();
    return 100.0 * std::min(double(area.width()) / image_.width(), double(area.height()) / image_.height());
}

double ImageView::zoomFit()
{
    setZoom(fitZoom());
    // Returns zoom_, which stays as it was when the fit came out as zero and setZoom rejected it.
    return zoom_;
}

void ImageView::setDisplayAdjustments(const fw::imaging::DisplayAdjustments& adjustments)
{
    // Equal adjustments keep the cached picture as it is.
    if (adjustments == adjust_)
        return;
    adjust_ = adjustments;
    drawnValid_ = false;
    viewport()->update();
}

QImage ImageView::displayedImage() const
{
    // Rebuilt only after a change cleared drawnValid_; the mutable cache lets a const method fill
    // it.
    if (!drawnValid_) {
        drawn_ = fw::imaging::adjustForDisplay(image_, adjust_);
        drawnValid_ = true;
    }
    return drawn_;
}

void ImageView::setSelectionMode(bool on)
{
    selectionMode_ = on;
    // Switching the mode abandons any drag in progress.
    drag_ = Drag::None;
    dragStarted_ = false;
    if (on)
        viewport()->setCursor(Qt::CrossCursor);
    else
        viewport()->unsetCursor();
}

void ImageView::setSelection(const QRect& r)
{
    // normalized() first, so a rectangle with negative width still intersects properly. QRect(-5,
    // -5, 20, 20) on a 10 x 10 picture becomes (0, 0, 10, 10).
    const QRect limited = r.normalized() & image_.rect();
    // An unchanged result emits nothing, which keeps mouse moves that leave the selection alone
    // from signalling.
    if (limited == selection_)
        return;
    selection_ = limited.isEmpty() ? QRect() : limited;
    viewport()->update();
    emit selectionChanged();
}

void ImageView::clearSelection()
{
    drag_ = Drag::None;
    dragStarted_ = false;
    setSelection(QRect());
}

QSize ImageView::scaledSize() const
{
    if (image_.isNull())
        return {0, 0};
    // Rounded, with at least 1 pixel per side: 1000 px at 12.5% is 125 px, and 3 px at 10% (0.3)
    // becomes 1.
    return {std::max(1, int(std::lround(image_.width() * zoom_ / 100.0))),
            std::max(1, int(std::lround(image_.height() * zoom_ / 100.0)))};
}

QRect ImageView::imageRectInView() const
{
    const QSize s = scaledSize();
    const QSize v = viewport()->size();
    // Centred when smaller than the view; otherwise placed by the scroll bars.
    const int x = s.width() < v.width() ? (v.width() - s.width()) / 2 : -horizontalScrollBar()->value();
    const int y = s.height() < v.height() ? (v.height() - s.height()) / 2 : -verticalScrollBar()->value();
    return {QPoint(x, y), s};
}

QPoint ImageView::viewToImage(const QPoint& p) const
{
    const QRect r = imageRectInView();
    const double f = zoom_ / 100.0;
    // floor, not truncation: a point 1 screen pixel left of the picture at 200% gives -0.5, which
    // floors to -1 where truncation would give column 0.
    return {int(std::floor((p.x() - r.x()) / f)), int(std::floor((p.y() - r.y()) / f))};
}

QPoint ImageView::clampToImage(const QPoint& p) const
{
    // The max(0, ...) keeps the upper bound from dropping to -1 for a null picture, where clamp
    // needs lo <= hi.
    return {std::clamp(p.x(), 0, std::max(0, image_.width() - 1)), std::clamp(p.y(), 0, std::max(0, image_.height() - 1))};
}

void ImageView::updateScrollRanges()
{
    const QSize s = scaledSize();
    const QSize v = viewport()->size();
    // The range is the overflow beyond the viewport: a 1200-pixel-wide scaled picture in an
    // 800-pixel view scrolls from 0 to 400.
    horizontalScrollBar()->setRange(0, std::max(0, s.width() - v.width()));
    verticalScrollBar()->setRange(0, std::max(0, s.height() - v.height()));
    horizontalScrollBar()->setPageStep(v.width());
    verticalScrollBar()->setPageStep(v.height());
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the viewport size, which has just changed.
    updateScrollRanges();
}

void ImageView::scrollContentsBy(int, int)
{
    // The offsets are ignored: imageRectInView reads the scroll values, so repainting everything
    // is enough.
    viewport()->update();
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), background_);
    if (image_.isNull())
        return;
    const QRect target = imageRectInView();
    // Smooth when shrinking; enlarged pixels stay sharp so single pixels can be seen.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 100.0);
    // drawImage scales the adjusted, unscaled picture into the target rectangle.
    painter.drawImage(target, displayedImage());

    if (selection_.isEmpty())
        return;
    const QRectF sel = selectionInView();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    // Shrunk by one pixel so the 1-pixel outline falls on the selection's last column and row. The
    // white solid line under the black dashes keeps the outline visible on dark and light
    // pictures.
    painter.drawRect(sel.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(sel.adjusted(0, 0, -1, -1));
    // Grips at the corners and the middles of the sides.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // Covers the eight grips by skipping the centre (0, 0).
    for (int gx = -1; gx <= 1; ++gx)
        for (int gy = -1; gy <= 1; ++gy)
            if (gx != 0 || gy != 0) {
                const QPointF c = gripCentre({gx, gy});
                painter.drawRect(QRectF(c.x() - kGrip / 2.0, c.y() - kGrip / 2.0, kGrip, kGrip));
            }
}

QRectF ImageView::selectionInView() const
{
    const QRect target = imageRectInView();
    const double f = zoom_ / 100.0;
    // Scaled by f without rounding, so at zooms that are not whole edges can fall between screen
    // pixels.
    return {target.x() + selection_.x() * f, target.y() + selection_.y() * f, selection_.width() * f,
            selection_.height() * f};
}

QPointF ImageView::gripCentre(Grip grip) const
{
    const QRectF sel = selectionInView();
    // The right and bottom grips sit one pixel in, on the outline drawn at adjusted(0, 0, -1, -1).
    const double xs[3] = {sel.left(), sel.center().x(), sel.right() - 1};
    const double ys[3] = {sel.top(), sel.center().y(), sel.bottom() - 1};
    return {xs[grip.x + 1], ys[grip.y + 1]};
}

std::optional<ImageView::Grip> ImageView::gripAt(const QPoint& p) const
{
    if (selection_.isEmpty())
        return std::nullopt;
    // Corners first: on a small rectangle they win over the middles they overlap.
    static constexpr Grip kOrder[8] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const Grip g : kOrder) {
        const QPointF c = gripCentre(g);
        // Hits within 4 pixels on each axis, a 9 x 9 square of screen pixels around the centre.
        if (std::abs(p.x() - c.x()) <= kGripReach && std::abs(p.y() - c.y()) <= kGripReach)
            return g;
    }
    return std::nullopt;
}

void ImageView::updateHoverCursor(const QPoint& p)
{
    if (!selectionMode_)
        return;
    Qt::CursorShape shape = Qt::CrossCursor;
    // x == 0 is a top or bottom middle grip, so a vertical arrow; y == 0 is a left or right middle
    // grip. Corners with x == y, that is (-1, -1) or (1, 1), take the top-left to bottom-right
    // diagonal.
    if (const auto g = gripAt(p))
        shape = g->x == 0   ? Qt::SizeVerCursor
                : g->y == 0 ? Qt::SizeHorCursor
                : g->x == g->y ? Qt::SizeFDiagCursor
                               : Qt::SizeBDiagCursor;
    else if (selection_.contains(viewToImage(p)))
        shape = Qt::SizeAllCursor;
    // The cursor is set only when its shape changes.
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

void ImageView::dragTo(const QPoint& p)
{
    // New and Resize use the clamped point. Move clamps the top-left corner instead, from the raw
    // point.
    const QPoint c = clampToImage(p);
    switch (drag_) {
    case Drag::None:
        return;
    case Drag::New:
        // anchor_ stays fixed while the opposite corner follows the mouse.
        setSelection(spanning(anchor_, c));
        return;
    case Drag::Resize: {
        // The sides the grip does not hold stay; the rectangle turns over when a side is
        // dragged past the opposite one.
        const QRect& s = startSelection_;
        // With the top-right grip (1, -1) on (10, 10)-(19, 19), the fixed corner is (10, 19). With
        // the bottom middle grip (0, 1), the fixed corner is (10, 10) and the moving one is (19,
        // c.y), so only the bottom side moves.
        const QPoint fixed(grip_.x < 0 ? s.right() : s.left(), grip_.y < 0 ? s.bottom() : s.top());
        const QPoint moving(grip_.x == 0 ? s.right() : c.x(), grip_.y == 0 ? s.bottom() : c.y());
        setSelection(spanning(fixed, moving));
        return;
    }
    case Drag::Move: {
        const QSize size = startSelection_.size();
        // The top-left corner is p minus the press offset, kept so the whole rectangle fits. A
        // 30-pixel-wide selection on a 100-pixel-wide picture can start from x = 0 to 70.
        const QPoint topLeft(std::clamp(p.x() - anchor_.x(), 0, std::max(0, image_.width() - size.width())),
                             std::clamp(p.y() - anchor_.y(), 0, std::max(0, image_.height() - size.height())));
        setSelection(QRect(topLeft, size));
        return;
    }
    }
}

void ImageView::mousePressEvent(QMouseEvent* event)
{
    // Emitted for every button and in every mode, before any selection handling.
    emit mousePressed(event->button());
    if (!selectionMode_ || event->button() != Qt::LeftButton || image_.isNull())
        return;
    const QPoint at = event->position().toPoint();
    const QPoint p = viewToImage(at);
    pressPoint_ = at;
    dragStarted_ = false;
    // The drag works from this saved rectangle rather than the live one, so each move starts from
    // the state at the press.
    startSelection_ = selection_;
    // Nothing changes yet: a press without a drag must leave the selection as it is.
    if (const auto g = gripAt(at)) {
        drag_ = Drag::Resize;
        grip_ = *g;
    } else if (selection_.contains(p)) {
        drag_ = Drag::Move;
        // The pressed pixel's offset from the top-left corner, kept constant while moving.
        anchor_ = p - selection_.topLeft();
    } else {
        drag_ = Drag::New;
        // Clamped, so a press outside the picture starts the new rectangle at the nearest edge
        // pixel.
        anchor_ = clampToImage(p);
    }
}

void ImageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QPoint p = viewToImage(at);
    if (drag_ != Drag::None) {
        // A move of (2, 1) from the press point reaches the 3-pixel threshold and starts the drag.
        if (!dragStarted_ && (at - pressPoint_).manhattanLength() >= kDragThreshold)
            dragStarted_ = true;
        if (dragStarted_)
            dragTo(p);
    } else {
        // The hover cursor is updated only when no drag is in progress.
        updateHoverCursor(at);
    }
    // Emitted on every move, dragging or not; the pixel may lie outside the picture.
    emit mouseMoved(p);
}

void ImageView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing any other button leaves a left-button drag running.
    if (drag_ != Drag::None && event->button() == Qt::LeftButton) {
        drag_ = Drag::None;
        dragStarted_ = false;
        // Refreshes the cursor for the pointer's place over the selection as it now stands.
        updateHoverCursor(event->position().toPoint());
    }
}

} // namespace fw::widgets
