/*
 * Turns pixel colours into a palette in three steps. The histogram sums each pixel into one of
 * 2^18 cells, keyed by the top 6 bits of each channel. points() hands out the filled cells in key
 * order, and octreeColours() builds an octree over those cells, merging nodes until few enough
 * leaves remain. refineColours() then moves palette entries by pixel-weighted k-means over the
 * same cells. Every cell and tree node keeps exact channel sums and a pixel count, so each colour
 * produced is a rounded mean of real pixels.
 */
#include "ColourHistogram.h"

#include "PaletteSearch.h"

#include <algorithm>
#include <array>

namespace fw::imaging {

namespace {

// Six bits per channel give 3 * 6 = 18 key bits and 262144 cells; the octree uses one level per
// bit, which is why the leaves sit at level 6.
constexpr int kBits = 6;
constexpr int kLeafLevel = kBits; // the root is level 0, the cells level 6
constexpr std::size_t kCells = std::size_t(1) << (3 * kBits);

// child holds indices into the node vector (-1 for none) rather than pointers, because that vector
// grows while the tree is built; the sums cover every point below the node.
struct OctreeNode {
    std::int32_t child[8];
    std::uint64_t count = 0, r = 0, g = 0, b = 0;
    bool leaf = false;
    OctreeNode() { std::fill(std::begin(child), std::end(child), -1); }
};

// Adding half the count before dividing rounds to the nearest value, e.g. a sum of 5 over 2 pixels
// gives (5 + 1) / 2 = 3; count must not be zero, and every caller passes a non-empty cell, node or
// sum.
QRgb meanOf(std::uint64_t r, std::uint64_t g, std::uint64_t b, std::uint64_t count)
{
    const std::uint64_t half = count / 2;
    return qRgb(int((r + half) / count), int((g + half) / count), int((b + half) / count));
}

QRgb meanOf(const ColourHistogram::Cell& c) { return meanOf(c.r, c.g, c.b, c.count); }

} // namespace

ColourHistogram::ColourHistogram() : cells_(kCells) {}

// Resets only the cells listed in touched_, so clearing costs the number of colours seen rather
// than the whole table.
void ColourHistogram::clear()
{
    for (std::uint32_t key : touched_)
        cells_[key] = Cell{};
    touched_.clear();
}

std::vector<ColourHistogram::Point> ColourHistogram::points() const
{
    // touched_ is in first-seen order; sorting a copy gives key order and leaves the object
    // unchanged.
    std::vector<std::uint32_t> keys = touched_;
    std::sort(keys.begin(), keys.end());
    std::vector<Point> out;
    out.reserve(keys.size());
    for (std::uint32_t key : keys)
        out.push_back({key, cells_[key]});
    return out;
}

std::vector<QRgb> octreeColours(const std::vector<ColourHistogram::Point>& points, int maxColours)
{
    std::vector<OctreeNode> nodes(1);
    std::vector<std::int32_t> levels[kLeafLevel]; // internal nodes by level
    levels[0].push_back(0);
    int leaves = 0;
    // Each point walks from the root to its own leaf and adds its sums to every node on the way,
    // so every internal node already holds the exact total of its subtree and a later merge needs
    // no recomputation.
    for (const ColourHistogram::Point& point : points) {
        const unsigned r6 = (point.key >> 12) & 63, g6 = (point.key >> 6) & 63, b6 = point.key & 63;
        std::int32_t n = 0;
        for (int level = 0;; ++level) {
            OctreeNode& node = nodes[std::size_t(n)];
            node.count += point.sums.count;
            node.r += point.sums.r;
            node.g += point.sums.g;
            node.b += point.sums.b;
            if (level == kLeafLevel)
                break;
            // One bit per channel per level, most significant first: for r6 = 40 (101000), g6 = 0
            // and b6 = 63, the root picks child 1 << 2 | 0 | 1 = 5.
            const int shift = kBits - 1 - level;
            const int c = int((r6 >> shift) & 1) << 2 | int((g6 >> shift) & 1) << 1 | int((b6 >> shift) & 1);
            std::int32_t next = node.child[c];
            if (next < 0) {
                next = std::int32_t(nodes.size());
                nodes[std::size_t(n)].child[c] = next; // `node` may dangle after the push below
                nodes.emplace_back();
                // Only nodes at level 6 are leaves, and because the keys are distinct each leaf is
                // one cell; internal nodes are filed by level for the merge pass.
                if (level + 1 == kLeafLevel) {
                    nodes.back().leaf = true;
                    ++leaves;
                } else {
                    levels[level + 1].push_back(next);
                }
            }
            n = next;
        }
    }

    // Merge the deepest reducible nodes first, fewest pixels first, until the leaves fit.
    for (int level = kLeafLevel - 1; level >= 0 && leaves > maxColours; --level) {
        // Every node of a level is merged before the level above is touched, so a merged node's
        // children are all leaves already; it removes children - 1 leaves, a node with one child
        // removes none, and a large node can take the count below maxColours.
        auto& list = levels[level];
        // The stable sort keeps creation order among nodes with equal counts, so the result does
        // not vary from run to run.
        std::stable_sort(list.begin(), list.end(), [&](std::int32_t a, std::int32_t b) {
            return nodes[std::size_t(a)].count < nodes[std::size_t(b)].count;
        });
        for (std::int32_t n : list) {
            if (leaves <= maxColours)
                break;
            OctreeNode& node = nodes[std::size_t(n)];
            int children = 0;
            for (std::int32_t& c : node.child) {
                if (c >= 0) {
                    ++children;
                    c = -1;
                }
            }
            // The dropped children stay in the vector but become unreachable; the node's own sums
            // already include them.
            node.leaf = true;
            leaves -= children - 1;
        }
    }

    std::vector<QRgb> colours;
    colours.reserve(std::size_t(leaves));
    // A depth-first walk from the root collects the surviving leaves, so the colours come out in
    // walk order, not sorted.
    std::vector<std::int32_t> stack{0};
    while (!stack.empty()) {
        const OctreeNode& node = nodes[std::size_t(stack.back())];
        stack.pop_back();
        if (node.leaf) {
            if (node.count)
                colours.push_back(meanOf(node.r, node.g, node.b, node.count));
            continue;
        }
        for (std::int32_t c : node.child)
            if (c >= 0)
                stack.push_back(c);
    }
    return colours;
}

void refineColours(const std::vector<ColourHistogram::Point>& points, std::vector<QRgb>& palette, int first, int count,
                   int rounds)
{
    // The range must lie inside the palette, because sums is indexed by palette entry.
    if (points.empty() || count <= 0 || palette.empty())
        return;
    const std::size_t n = points.size();
    // Each cell stands in as its rounded mean, weighted by its pixel count; owner starts at -1, so
    // the first round always counts as a change.
    std::vector<QRgb> means(n);
    for (std::size_t i = 0; i < n; ++i)
        means[i] = meanOf(points[i].sums);
    std::vector<int> owner(n, -1);
    std::vector<std::uint64_t> error(n, 0);
    struct Sum {
        std::uint64_t r, g, b, count;
    };
    std::vector<Sum> sums(palette.size());
    PaletteSearch search;
    for (int round = 0; round < rounds; ++round) {
        // Rebuilt every round because entries moved in the round before.
        search.reset(palette.data(), int(palette.size()));
        std::fill(sums.begin(), sums.end(), Sum{0, 0, 0, 0});
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            int distance = 0;
            // Cells are assigned over the whole palette, fixed entries included; the sums of fixed
            // entries are gathered but never used.
            const int e = search.nearest(qRed(means[i]), qGreen(means[i]), qBlue(means[i]), &distance, owner[i]);
            changed |= e != owner[i];
            owner[i] = e;
            // Weighted error, used only to choose reseed targets below.
            error[i] = std::uint64_t(distance) * points[i].sums.count;
            Sum& s = sums[std::size_t(e)];
            s.r += points[i].sums.r;
            s.g += points[i].sums.g;
            s.b += points[i].sums.b;
            s.count += points[i].sums.count;
        }
        // When no cell changed entry, the means set in the last round would come out the same
        // again.
        if (!changed && round > 0)
            break;
        // Entries that got no pixels take the worst-served cells, worst first.
        std::vector<std::size_t> worst;
        // The worst list is built at most once per round, and only when some entry got no pixels;
        // it is sorted ascending so back() is the worst cell, each empty entry takes a different
        // cell, and an entry keeps its colour once no cell with error is left.
        bool sorted = false;
        for (int e = first; e < first + count; ++e) {
            const Sum& s = sums[std::size_t(e)];
            if (s.count) {
                palette[std::size_t(e)] = meanOf(s.r, s.g, s.b, s.count);
                continue;
            }
            if (!sorted) {
                sorted = true;
                for (std::size_t i = 0; i < n; ++i)
                    if (error[i])
                        worst.push_back(i);
                std::sort(worst.begin(), worst.end(), [&](std::size_t a, std::size_t b) { return error[a] < error[b]; });
            }
            if (worst.empty())
                continue;
            palette[std::size_t(e)] = means[worst.back()];
            error[worst.back()] = 0;
            worst.pop_back();
        }
    }
}

} // namespace fw::imaging
