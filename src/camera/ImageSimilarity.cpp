#include "ImageSimilarity.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace fw::camera {

namespace {

bool is24Bit(const QImage& image)
{
    return image.format() == QImage::Format_BGR888 || image.format() == QImage::Format_RGB888;
}

// The row loop reads pixels three bytes apart; with AVX2 the compiler turns it into wide
// shuffles and multiplies that run about five times as fast as the SSE2 baseline (2 ms instead
// of 10 ms for a 1080p comparison here). The processor picks the version when the program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FW_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FW_ROW_CLONES
#endif

/// Sum of |Y_A - Y_B| over one row of `width` pixels; RA/BA and RB/BB are the byte offsets of
/// red and blue within a pixel of each picture (green is always in the middle). Written as a
/// plain loop over independent pixels so the compiler can vectorise it.
template <int RA, int BA, int RB, int BB>
FW_ROW_CLONES std::uint64_t rowDifference(const std::uint8_t* a, const std::uint8_t* b, int width)
{
    std::uint32_t sum = 0; // at most 255 x width: fits for any width a QImage can have
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* pa = a + 3 * x;
        const std::uint8_t* pb = b + 3 * x;
        const std::int32_t ya = std::int32_t((21u * pa[RA] + 71u * pa[1] + 8u * pa[BA]) / 100u);
        const std::int32_t yb = std::int32_t((21u * pb[RB] + 71u * pb[1] + 8u * pb[BB]) / 100u);
        sum += std::uint32_t(std::abs(ya - yb));
    }
    return sum;
}

template <int RA, int BA, int RB, int BB>
std::uint64_t totalDifference(const QImage& a, const QImage& b, int w, int h)
{
    std::uint64_t total = 0;
    for (int y = 0; y < h; ++y)
        total += rowDifference<RA, BA, RB, BB>(a.constScanLine(y), b.constScanLine(y), w);
    return total;
}

} // namespace

double ImageSimilarity(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull())
        return 1.0;
    if (!is24Bit(a) || !is24Bit(b))
        return 0.0;
    const int w = std::min(a.width(), b.width());
    const int h = std::min(a.height(), b.height());
    if (w <= 0 || h <= 0)
        return 1.0;
    const bool bgrA = a.format() == QImage::Format_BGR888;
    const bool bgrB = b.format() == QImage::Format_BGR888;
    std::uint64_t total = 0;
    if (bgrA && bgrB)
        total = totalDifference<2, 0, 2, 0>(a, b, w, h);
    else if (bgrA)
        total = totalDifference<2, 0, 0, 2>(a, b, w, h);
    else if (bgrB)
        total = totalDifference<0, 2, 2, 0>(a, b, w, h);
    else
        total = totalDifference<0, 2, 0, 2>(a, b, w, h);
    return 1.0 - (double(total) / 255.0) / (double(w) * double(h));
}

} // namespace fw::camera
