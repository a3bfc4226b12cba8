#pragma once

#include "PaletteSearch.h"

#include <QRgb>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fw::imaging {

/// Maps a block of blue-green-red pixels onto a palette with Floyd-Steinberg error diffusion:
/// each pixel plus the error carried to it (clamped to 0..255) takes its nearest entry, and
/// the difference goes 7/16 ahead, 3/16 below behind, 5/16 below, 1/16 below ahead. Rows run
/// serpentine (odd rows right to left) unless `serpentine` is false.
///
/// `skip(x, y)` marks pixels that are not coded (they get `skipIndex` and neither take nor
/// pass on error): the unchanged pixels of a frame that shows the one before through them.
/// A pixel that exactly matches an entry and carries no error keeps that entry, so flat areas
/// of palette colours stay clean.
template <class Skip>
void ditherFloydSteinberg(const unsigned char* src, std::ptrdiff_t srcStride, std::uint8_t* dst,
                          std::ptrdiff_t dstStride, int w, int h, const QRgb* palette, NearestColour& nearest,
                          bool serpentine, Skip skip, std::uint8_t skipIndex)
{
    auto clamp255 = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    // Errors are kept in sixteenths; one guard cell at each end of the row.
    std::vector<int> current(std::size_t(w + 2) * 3, 0), next(std::size_t(w + 2) * 3, 0);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = src + y * srcStride;
        std::uint8_t* out = dst + y * dstStride;
        const bool reverse = serpentine && (y & 1);
        const int step = reverse ? -1 : 1;
        std::fill(next.begin(), next.end(), 0);
        for (int i = 0, x = reverse ? w - 1 : 0; i < w; ++i, x += step) {
            if (skip(x, y)) {
                out[x] = skipIndex;
                continue;
            }
            const int* e = &current[std::size_t(x + 1) * 3];
            const unsigned char* p = row + 3 * x;
            const int r = clamp255(p[2] + ((e[0] + 8) >> 4));
            const int g = clamp255(p[1] + ((e[1] + 8) >> 4));
            const int b = clamp255(p[0] + ((e[2] + 8) >> 4));
            const int index = nearest(r, g, b);
            out[x] = std::uint8_t(index);
            const QRgb c = palette[index];
            const int err[3] = {r - qRed(c), g - qGreen(c), b - qBlue(c)};
            if (!(err[0] | err[1] | err[2]))
                continue;
            int* ahead = &current[std::size_t(x + 1 + step) * 3];
            int* below = &next[std::size_t(x + 1) * 3];
            int* belowAhead = &next[std::size_t(x + 1 + step) * 3];
            int* belowBehind = &next[std::size_t(x + 1 - step) * 3];
            for (int k = 0; k < 3; ++k) {
                ahead[k] += err[k] * 7;
                belowBehind[k] += err[k] * 3;
                below[k] += err[k] * 5;
                belowAhead[k] += err[k];
            }
        }
        std::swap(current, next);
    }
}

} // namespace fw::imaging
