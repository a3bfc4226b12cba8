/*
 * Reduces images to at most 256 colours. Every input is first converted to 24-bit BGR. An image
 * with few enough distinct colours gets exactly those colours; any other image gets an octree
 * palette refined by k-means. buildPalette and quantize make the same choice between the two.
 * quantize maps exact images through the colour table directly and all others through
 * mapToPalette, which picks the nearest entries with or without Floyd-Steinberg dithering.
 */
#include "ColourQuantizer.h"

#include "ColourHistogram.h"
#include "FloydSteinberg.h"
#include "PaletteSearch.h"
#include "platform/imaging/ImageError.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fw::imaging {

namespace {

QImage toBgr888(const QImage& image)
{
    // Qt images share their data on copy, so an image already in BGR888 is passed on without
    // conversion.
    return image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
}

/// Collects the distinct colours of `image` when there are at most `limit`; false otherwise.
bool collectExactColours(const QImage& bgr, int limit, SmallColourTable& table)
{
    for (int y = 0; y < bgr.height(); ++y) {
        const uchar* p = bgr.constScanLine(y);
        // A run of one colour within a row is looked up once; previous is reset at the start of
        // each row.
        std::uint32_t previous = 0xffffffffu;
        for (int x = 0; x < bgr.width(); ++x, p += 3) {
            const std::uint32_t c = packBgr(p);
            if (c == previous)
                continue;
            previous = c;
            // A negative result means the colours would exceed limit; the caller then falls back
            // to the octree and drops the partly filled table.
            if (table.findOrAdd(c, limit) < 0)
                return false;
        }
    }
    return true;
}

/// Octree colours improved by k-means over the histogram.
QList<QRgb> octreePalette(const QImage& bgr, int maxColours)
{
    // A fresh histogram per call; its table is allocated here and freed on return.
    ColourHistogram histogram;
    for (int y = 0; y < bgr.height(); ++y)
        histogram.addBgr(bgr.constScanLine(y), bgr.width());
    const std::vector<ColourHistogram::Point> points = histogram.points();
    std::vector<QRgb> colours = octreeColours(points, maxColours);
    // The whole octree palette is refined, with no entry held fixed; it can hold fewer than
    // maxColours entries when a merge overshoots.
    refineColours(points, colours, 0, int(colours.size()), kRefineRounds);
    return QList<QRgb>(colours.begin(), colours.end());
}

/// The table's colours as an opaque palette.
QList<QRgb> opaquePalette(const SmallColourTable& table)
{
    QList<QRgb> palette;
    // Forces full alpha onto each colour while keeping the table's order.
    for (int i = 0; i < table.count(); ++i)
        palette.append(0xff000000u | table.colour(i));
    return palette;
}

QImage newIndexed(const QImage& like, const QList<QRgb>& palette)
{
    QImage out(like.size(), QImage::Format_Indexed8);
    // A null QImage here means the allocation failed.
    if (out.isNull())
        throw ImageError("not enough memory to reduce the colours");
    out.setColorTable(palette);
    return out;
}

} // namespace

QList<QRgb> buildPalette(const QImage& image, int maxColours)
{
    // Out-of-range counts are clamped, e.g. 0 becomes 1 and 1000 becomes 256.
    maxColours = std::clamp(maxColours, 1, 256);
    if (image.isNull())
        return {};
    const QImage bgr = toBgr888(image);
    SmallColourTable table;
    if (collectExactColours(bgr, maxColours, table)) {
        const QList<QRgb> palette = opaquePalette(table);
        return palette;
    }
    return octreePalette(bgr, maxColours);
}

QImage mapToPalette(const QImage& image, const QList<QRgb>& palette, bool dither, bool serpentine)
{
    // Indexed8 pixels are 8-bit indices, so the palette can hold at most 256 entries.
    if (palette.isEmpty() || palette.size() > 256)
        throw ImageError("a palette needs 1 to 256 colours");
    if (image.isNull())
        return {};
    const QImage bgr = toBgr888(image);
    QImage out = newIndexed(bgr, palette);
    NearestColour nearest(palette.constData(), int(palette.size()));
    const int w = bgr.width(), h = bgr.height();

    if (!dither) {
        for (int y = 0; y < h; ++y) {
            const uchar* p = bgr.constScanLine(y);
            uchar* dst = out.scanLine(y);
            for (int x = 0; x < w; ++x, p += 3)
                dst[x] = uchar(nearest(p[2], p[1], p[0]));
        }
        return out;
    }

    ditherFloydSteinberg(bgr.constBits(), bgr.bytesPerLine(), out.bits(), out.bytesPerLine(), w, h, palette.constData(),
                         nearest, serpentine, [](int, int) { return false; }, 0);
    return out;
}

QImage quantize(const QImage& image, int maxColours, bool dither)
{
    maxColours = std::clamp(maxColours, 1, 256);
    if (image.isNull())
        return {};
    const QImage bgr = toBgr888(image);
    SmallColourTable table;
    if (collectExactColours(bgr, maxColours, table)) {
        const QList<QRgb> palette = opaquePalette(table);
        QImage out = newIndexed(bgr, palette);
        for (int y = 0; y < bgr.height(); ++y) {
            const uchar* p = bgr.constScanLine(y);
            uchar* dst = out.scanLine(y);
            for (int x = 0; x < bgr.width(); ++x, p += 3)
                dst[x] = uchar(table.find(packBgr(p)));
        }
        return out;
    }
    // bgr is already BGR888, so mapToPalette converts nothing; serpentine rows are used by
    // default.
    return mapToPalette(bgr, octreePalette(bgr, maxColours), dither);
}

} // namespace fw::imaging
