/*
 * Pads pictures for encoders that need size multiples. paddedSize rounds each side up.
 * padToMultiple converts the picture to 24-bit BGR, allocates the rounded size, fills it with the
 * colour and copies each source row into the top-left corner. padToMultipleOf4 fixes the multiple
 * at 4.
 */
#include "FramePadding.h"

#include <cstring>

namespace fw::media {

QSize paddedSize(QSize size, int multiple)
{
    if (multiple <= 1)
        return size;
    // Rounds each side up to the next multiple: 322 with multiple 4 gives (322 + 3) / 4 * 4 = 324,
    // and 324 stays 324.
    auto up = [multiple](int v) { return (v + multiple - 1) / multiple * multiple; };
    return {up(size.width()), up(size.height())};
}

QImage padToMultiple(const QImage& image, int multiple, const QColor& fill)
{
    const QImage source = image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
    const QSize size = paddedSize(source.size(), multiple);
    if (source.isNull() || size == source.size())
        return source;
    QImage padded(size, QImage::Format_BGR888);
    if (padded.isNull())
        return padded;
    padded.fill(fill);
    // Three bytes per pixel in BGR888, so only the picture's own bytes are copied and the padding
    // keeps the fill colour.
    const int rowBytes = source.width() * 3;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(padded.scanLine(y), source.constScanLine(y), rowBytes);
    return padded;
}

QImage padToMultipleOf4(const QImage& image, const QColor& fill)
{
    return padToMultiple(image, 4, fill);
}

} // namespace fw::media
