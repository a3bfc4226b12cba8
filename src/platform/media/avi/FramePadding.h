#pragma once

#include <QColor>
#include <QImage>

namespace fw::media {

/// `image` as a 24-bit picture (Format_BGR888) grown to the next multiple of `multiple` in
/// width and height, with the new strips on the right and at the bottom filled with `fill`:
///
///     +---------+--+
///     | image   |  |   322 x 241 with multiple 4 becomes 324 x 244;
///     +---------+  |   the image keeps its place at (0, 0)
///     |   fill     |
///     +------------+
///
/// A size that already fits comes back unchanged (converted to 24 bits). Callers pad with the
/// background colour (animation exports) or black (camera recordings).
QImage padToMultiple(const QImage& image, int multiple, const QColor& fill);

/// The size msvc needs: padToMultiple(image, 4, fill).
QImage padToMultipleOf4(const QImage& image, const QColor& fill);

/// `size` rounded up to whole multiples of `multiple`.
QSize paddedSize(QSize size, int multiple);

} // namespace fw::media
