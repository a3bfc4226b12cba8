#pragma once

#include "platform/imaging/ops/DisplayAdjust.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <optional>

namespace fw::widgets {

/// Shows one picture at a zoom in percent on a plain background, centred when it is smaller
/// than the view. Optional display adjustments change how it is drawn, never the picture.
/// Scroll bars are on as needed unless turned off.
///
/// With selection mode on, the mouse edits a rectangular selection (in picture pixels) drawn
/// with eight grips:
///
///     o-----o-----o    a grip resizes: a corner moves two sides, a middle one side
///     |           |    a press inside moves the rectangle (kept within the picture)
///     o   move    o    a press outside starts a new rectangle from that pixel
///     |           |
///     o-----o-----o
///
/// Nothing happens until the mouse has moved a few pixels with the button held: a click
/// without a drag leaves the selection as it was (no one-pixel selection, no deselection).
class ImageView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void clear();

    void setBackground(const QColor& colour);
    const QColor& background() const { return background_; }

    /// Zoom in percent (> 0).
    void setZoom(double percent);
    double zoom() const { return zoom_; }
    /// The zoom at which the whole picture fits the view (100 when there is no picture).
    double fitZoom() const;
    /// Sets the zoom to fitZoom() and returns it.
    double zoomFit();

    void setDisplayAdjustments(const fw::imaging::DisplayAdjustments& adjustments);
    const fw::imaging::DisplayAdjustments& displayAdjustments() const { return adjust_; }
    /// The picture as drawn, with the display adjustments (unscaled).
    QImage displayedImage() const;

    void setSelectionMode(bool on);
    bool selectionMode() const { return selectionMode_; }
    bool hasSelection() const { return !selection_.isEmpty(); }
    /// The selection in picture pixels; empty when there is none.
    QRect selection() const { return selection_; }
    /// Selects r limited to the picture; an empty result removes the selection.
    void setSelection(const QRect& r);
    void clearSelection();
    /// True while the user drags a grip, the rectangle or a new rectangle (past the first
    /// few pixels of movement): the selection then changes with every mouse move.
    bool isDraggingSelection() const { return drag_ != Drag::None && dragStarted_; }

    /// Picture pixel under a viewport point (may lie outside the picture).
    QPoint viewToImage(const QPoint& viewportPoint) const;
    /// Viewport rectangle the picture is drawn in.
    QRect imageRectInView() const;

signals:
    void mousePressed(Qt::MouseButton button);
    void mouseMoved(const QPoint& imagePoint);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, New, Move, Resize };
    /// A grip as its side in x and y: -1 left/top, 0 middle, +1 right/bottom.
    struct Grip {
        int x = 0;
        int y = 0;
    };

    QSize scaledSize() const;
    void updateScrollRanges();
    QPoint clampToImage(const QPoint& p) const;
    /// The selection's rectangle in viewport coordinates.
    QRectF selectionInView() const;
    /// Viewport point of a grip's centre.
    QPointF gripCentre(Grip grip) const;
    /// The grip under a viewport point, if any (corners before sides).
    std::optional<Grip> gripAt(const QPoint& viewportPoint) const;
    void dragTo(const QPoint& imagePoint);
    void updateHoverCursor(const QPoint& viewportPoint);

    QImage image_;
    mutable QImage drawn_; ///< image_ with the adjustments, made when first needed
    mutable bool drawnValid_ = false;
    QColor background_{128, 128, 128};
    double zoom_ = 100.0;
    fw::imaging::DisplayAdjustments adjust_;
    bool selectionMode_ = false;
    Drag drag_ = Drag::None;
    bool dragStarted_ = false;   ///< moved far enough from the press to act
    QPoint pressPoint_;          ///< viewport point of the press
    QPoint anchor_;              ///< New: the pixel pressed; Move: press point minus top-left
    Grip grip_;                  ///< Resize: the grip being dragged
    QRect startSelection_;       ///< the selection when the press came
    QRect selection_;
};

} // namespace fw::widgets
