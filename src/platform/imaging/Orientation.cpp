/*
 * Turns a stored picture upright by copying whole pixels of one, three or four bytes into a new
 * image, so the pixel format and any palette are kept. Other depths are converted first. The
 * LoadedImage overload does the same and swaps the resolution along with the axes.
 */
#include "Orientation.h"

#include "ImageLimits.h"

#include <cstring>
#include <utility>

namespace fw::imaging {

QImage orientUpright(const QImage& stored, int orientation)
{
    if (orientation < 2 || orientation > 8 || stored.isNull())
        return stored;
    QImage source = stored;
    // Only depths with a whole number of bytes per pixel can be moved with memcpy. Others become
    // ARGB32 or BGR888, depending on alpha.
    if (source.depth() != 8 && source.depth() != 24 && source.depth() != 32)
        source = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    const int w = source.width(), h = source.height();
    const bool swap = orientation >= 5;
    QImage out = allocateImage(swap ? h : w, swap ? w : h, source.format());
    if (source.format() == QImage::Format_Indexed8)
        out.setColorTable(source.colorTable());
    const int bpp = source.depth() / 8;
    const int ow = out.width(), oh = out.height();
    for (int y = 0; y < oh; ++y) {
        uchar* dst = out.scanLine(y);
        if (!swap) {
            // Whole rows: the source row, copied forwards or backwards.
            const int sy = (orientation == 3 || orientation == 4) ? h - 1 - y : y;
            const uchar* src = source.constScanLine(sy);
            if (orientation == 4) {
                std::memcpy(dst, src, std::size_t(w) * std::size_t(bpp));
                continue;
            }
            for (int x = 0; x < ow; ++x)
                std::memcpy(dst + x * bpp, src + (w - 1 - x) * bpp, std::size_t(bpp));
            continue;
        }
        // Transposing orientations: output row y is stored column sx, read down or up.
        const int sx = (orientation == 5 || orientation == 6) ? y : w - 1 - y;
        const bool upwards = orientation == 6 || orientation == 7;
        for (int x = 0; x < ow; ++x) {
            const int sy = upwards ? h - 1 - x : x;
            std::memcpy(dst + x * bpp, source.constScanLine(sy) + sx * bpp, std::size_t(bpp));
        }
    }
    return out;
}

void orientUpright(LoadedImage& loaded, int orientation)
{
    if (orientation < 2 || orientation > 8)
        return;
    loaded.image = orientUpright(loaded.image, orientation);
    // From 5 on the axes swap, so the resolutions swap with them.
    if (orientation >= 5)
        std::swap(loaded.dpi.x, loaded.dpi.y);
}

} // namespace fw::imaging
