#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

namespace fw::imaging {

/// The 20 fixed colours of the standard system palette that every frame's colour table of an
/// animated GIF holds: the first ten are entries 0-9, the last ten entries 246-255.
extern const std::array<QRgb, 20> kSystemColours;

/// Entries 10 ... 245 of a frame's table hold colours of the frame itself.
constexpr int kGifFrameColoursFirst = 10;
constexpr int kGifFrameColours = 236;

/// One frame of an animated GIF ready for the file: the part of the logical screen it covers
/// and its pixels as indices into its own 256-entry colour table, rows top to bottom.
struct GifFramePixels {
    QRect rect;                         ///< empty when nothing changed since the previous frame
    std::vector<std::uint8_t> indices;  ///< rect.width() x rect.height()
    std::array<QRgb, 256> palette{};    ///< red-green-blue entries
    int transparentIndex = -1;          ///< -1: none
};

/// Reduces a frame to GIF indices with its own table: entries 0-9 and 246-255 the system
/// colours, entries 10-245 colours built from the frame by an octree and refined by k-means
/// (the fixed entries take the pixels near them, so the 236 are spent on the rest), mapped
/// with Floyd-Steinberg dithering. When the frame's colours other than the system colours
/// number at most 236, they fill the table themselves and the frame is coded exactly, without
/// dither noise. Unused entries are black (entry 0 is found first).
///
/// With `previous` (the frame before, same size) only what changed is coded: `rect` is the
/// smallest rectangle holding every changed pixel (empty when none changed), and the unchanged
/// pixels inside it take a transparent index, so the frame before shows through. Entry 245 is
/// then kept free for transparency when the frame needs the octree; with an exact frame any
/// entry left unused serves (and when all 256 are in use, the unchanged pixels are coded too).
///
/// Both images are any format of the same size (24-bit Format_BGR888 avoids a conversion).
/// Pure function, safe to call on several threads at once.
GifFramePixels quantizeGifFrame(const QImage& frame, const QImage& previous = QImage());

} // namespace fw::imaging
