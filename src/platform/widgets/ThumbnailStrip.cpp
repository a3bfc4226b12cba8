/*
 * A delegate and a list view for a column of image thumbnails. The delegate sizes each cell from
 * the thumbnail box, padding, shadow and one caption line. It paints the picture fitted into the
 * box with a shadow and border, the elided caption, and a frame when the cell is selected. The
 * view installs the delegate and keeps a single selection. It raises imageSelected only from mouse
 * and keyboard handlers, so selectIndex() stays silent.
 */
#include "ThumbnailStrip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace fw::widgets {

namespace {
constexpr int kPad = 6;         // around the thumbnail box
constexpr int kCaptionGap = 4;  // between box and caption
constexpr int kShadow = 4;      // shadow offset
const QColor kNavy(0, 0, 128);
} // namespace

ThumbnailDelegate::ThumbnailDelegate(QSize thumbSize, QObject* parent) : QStyledItemDelegate(parent), thumb_(thumbSize) {}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int caption = option.fontMetrics.height();
    // With a 200 x 120 box and a 16-pixel caption, the cell is 216 x 156: 200 + 12 + 4 wide and
    // 120 + 12 + 4 + 4 + 16 high.
    return {thumb_.width() + 2 * kPad + kShadow, thumb_.height() + 2 * kPad + kShadow + kCaptionGap + caption};
}

QRect ThumbnailDelegate::pictureRect(const QRect& cell, QSize imageSize) const
{
    const QRect box(cell.left() + kPad, cell.top() + kPad, thumb_.width(), thumb_.height());
    if (imageSize.isEmpty())
        return box;
    // boundedTo stops enlargement. A 100 x 50 image scales to 200 x 100 but is bounded back to 100
    // x 50, while a 400 x 300 image becomes 160 x 120.
    QRect picture(QPoint(0, 0), imageSize.scaled(box.size(), Qt::KeepAspectRatio).boundedTo(imageSize));
    picture.moveCenter(box.center());
    return picture;
}

QRect ThumbnailDelegate::captionRect(const QRect& cell, const QFontMetrics& metrics) const
{
    // The caption starts below the box plus the shadow offset and the gap, inset 2 pixels on each
    // side.
    const int boxBottom = cell.top() + kPad + thumb_.height() - 1;
    return {cell.left() + 2, boxBottom + kShadow + kCaptionGap, cell.width() - 4, metrics.height()};
}

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect cell = option.rect;
    painter->fillRect(cell, option.palette.base());

    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    const QRect picture = pictureRect(cell, image.size());
    // The four layers are offset 4, 3, 2 and 1 pixels and overlap, so the darkness adds up nearest
    // the picture.
    if (shadow) {
        // Soft shadow: a few translucent layers, darkest nearest the picture.
        for (int i = kShadow; i >= 1; --i)
            painter->fillRect(picture.translated(i, i), QColor(0, 0, 0, 28));
    }
    painter->fillRect(picture, option.palette.button()); // button-face inner area behind transparent pixels
    if (!image.isNull())
        painter->drawImage(picture, image);
    painter->setPen(Qt::black);
    // The rectangle is shrunk by one so the one-pixel outline falls on the picture's outermost
    // pixels.
    painter->drawRect(picture.adjusted(0, 0, -1, -1));

    const QRect captionArea = captionRect(cell, option.fontMetrics);
    painter->setPen(option.palette.color(QPalette::Text));
    const QString caption =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, captionArea.width());
    painter->drawText(captionArea, Qt::AlignHCenter | Qt::AlignVCenter, caption);

    if (option.state & QStyle::State_Selected) {
        QPen pen(kNavy, 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // The 2-pixel pen is inset by 1 so the whole frame stays inside the cell.
        painter->drawRect(QRectF(cell).adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

ThumbnailStrip::ThumbnailStrip(QSize thumbSize, QWidget* parent)
    : QListView(parent), delegate_(new ThumbnailDelegate(thumbSize, this))
{
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // One row height lets the view skip measuring each row.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::StyledPanel);
}

int ThumbnailStrip::selectedIndex() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Single selection means at most one row, so the first is the selected one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ThumbnailStrip::selectIndex(int row)
{
    if (!model() || !selectionModel())
        return;
    // An out-of-range row, including -1, clears the selection.
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void ThumbnailStrip::emitIfChanged(int before)
{
    const int after = selectedIndex();
    // Nothing is emitted when the keypress leaves no row selected or the same row.
    if (after >= 0 && after != before)
        emit imageSelected(after);
}

void ThumbnailStrip::mousePressEvent(QMouseEvent* event)
{
    QListView::mousePressEvent(event);
    // Every click that leaves a thumbnail selected counts, not only a change: the program
    // selects thumbnails silently, and a click on such a one must still take it up.
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid() && selectedIndex() == hit.row())
        emit imageSelected(hit.row());
}

void ThumbnailStrip::keyPressEvent(QKeyEvent* event)
{
    const int before = selectedIndex();
    QListView::keyPressEvent(event);
    // The row is read before the base handler moves the selection, so the handler can tell whether
    // it changed.
    emitIfChanged(before);
}

} // namespace fw::widgets
