#pragma once

#include <QRgb>

#include <cstdint>
#include <vector>

namespace fw::imaging {

/// The colours of an image gathered into cells of 4 x 4 x 4 colour values (6 bits per
/// channel), each cell keeping its pixel count and the exact sums of its pixels' colours, so
/// a cell of one flat colour knows that colour exactly.
///
/// The table (8 MB) is kept between uses and only the cells touched are cleared again, so an
/// object reused frame after frame costs time in proportion to the pixels and colours seen.
/// Not shared between threads: use one object per thread.
class ColourHistogram {
public:
    struct Cell {
        std::uint64_t r = 0, g = 0, b = 0;
        std::uint32_t count = 0;
    };
    /// A cell that holds pixels, with the key of its 6-bit colour (r << 12 | g << 6 | b).
    struct Point {
        std::uint32_t key;
        Cell sums;
    };

    ColourHistogram();

    void clear();
    /// Adds `count` pixels of blue-green-red bytes.
    void addBgr(const unsigned char* pixels, int count)
    {
        for (int i = 0; i < count; ++i, pixels += 3)
            addPixel(pixels[2], pixels[1], pixels[0]);
    }
    void addPixel(int r, int g, int b)
    {
        const std::uint32_t key = std::uint32_t(r >> 2) << 12 | std::uint32_t(g >> 2) << 6 | std::uint32_t(b >> 2);
        Cell& c = cells_[key];
        if (c.count == 0)
            touched_.push_back(key);
        c.r += std::uint64_t(r);
        c.g += std::uint64_t(g);
        c.b += std::uint64_t(b);
        ++c.count;
    }

    /// The cells holding pixels, in key order.
    std::vector<Point> points() const;

private:
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> touched_;
};

/// At most `maxColours` colours for the histogram's pixels by an octree: the cells are the
/// leaves of a six-level octree; the deepest reducible nodes holding the fewest pixels are
/// merged first until the leaves fit; each colour is the mean of its pixels.
std::vector<QRgb> octreeColours(const std::vector<ColourHistogram::Point>& points, int maxColours);

/// Rounds of refineColours() the quantizers use: on animation frames the first round gains
/// about half a decibel, the fourth a few hundredths.
constexpr int kRefineRounds = 4;

/// Improves the entries [first, first + count) of `palette` by a few rounds of k-means over
/// the histogram's cells (each weighted by its pixels): every cell goes to its nearest entry
/// of the whole palette, and each entry of the range moves to the mean of the pixels it got.
/// Entries outside the range are fixed (the GIF table's system colours): pixels near them go
/// to them, so the range is spent on the other colours. An entry that gets no pixels moves to
/// the cell that is worst served. Lowers the squared error of mapping every round.
void refineColours(const std::vector<ColourHistogram::Point>& points, std::vector<QRgb>& palette, int first, int count,
                   int rounds);

} // namespace fw::imaging
