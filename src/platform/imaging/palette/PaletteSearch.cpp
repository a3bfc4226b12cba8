/*
 * Two nearest-palette-entry searches by squared RGB distance, both breaking ties toward the lower
 * index. PaletteSearch sorts the entries by green once in reset() and scans outward from the
 * query's green, stopping on each side when the green gap alone exceeds the best distance.
 * NearestColour lists, only when a 32-wide colour box is first queried, the entries that can win
 * anywhere in that box, sorted by their distance from the box, so search() can stop early;
 * operator() in the header puts a cache in front of it.
 */
#include "PaletteSearch.h"

#include <algorithm>

namespace fw::imaging {

void PaletteSearch::reset(const QRgb* palette, int count)
{
    entries_.clear();
    entries_.reserve(std::size_t(count));
    colours_.assign(palette, palette + count);
    for (int i = 0; i < count; ++i)
        entries_.push_back({qRed(palette[i]), qGreen(palette[i]), qBlue(palette[i]), i});
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.g != b.g ? a.g < b.g : a.index < b.index; });
    // start_[g] is the first entry whose green is at least g, clamped to the last entry: with
    // greens {10, 40, 200}, g = 50 gives 2 and g = 250 also gives 2, so nearest() starts on a real
    // entry whenever the palette is not empty.
    for (int g = 0; g < 256; ++g) {
        const auto it =
            std::lower_bound(entries_.begin(), entries_.end(), g, [](const Entry& e, int v) { return e.g < v; });
        start_[std::size_t(g)] =
            int(std::min<std::ptrdiff_t>(it - entries_.begin(), std::ptrdiff_t(entries_.size()) - 1));
    }
}

int PaletteSearch::nearest(int r, int g, int b, int* distance, int hint) const
{
    const int n = int(entries_.size());
    int best = -1, bestDist = 1 << 30;
    // The hint only seeds bestDist so the scans can stop sooner; an equally near entry of lower
    // index still replaces it.
    if (hint >= 0 && hint < n) {
        const QRgb c = colours_[std::size_t(hint)];
        best = hint;
        bestDist = (qRed(c) - r) * (qRed(c) - r) + (qGreen(c) - g) * (qGreen(c) - g) + (qBlue(c) - b) * (qBlue(c) - b);
    }
    auto consider = [&](const Entry& e) {
        const int d = (e.r - r) * (e.r - r) + (e.g - g) * (e.g - g) + (e.b - b) * (e.b - b);
        if (d < bestDist || (d == bestDist && e.index < best)) {
            bestDist = d;
            best = e.index;
        }
    };
    const int s = n > 0 ? start_[std::size_t(g)] : 0;
    // Scans up and down alternately from start_; green is sorted, so once dg² exceeds bestDist
    // every later entry on that side is farther too. The strict > keeps entries at exactly
    // bestDist, so a lower-index tie is never cut off.
    for (int up = s, down = s - 1; up < n || down >= 0;) {
        if (up < n) {
            const int dg = entries_[std::size_t(up)].g - g;
            if (dg * dg > bestDist)
                up = n;
            else
                consider(entries_[std::size_t(up++)]);
        }
        if (down >= 0) {
            const int dg = g - entries_[std::size_t(down)].g;
            if (dg * dg > bestDist)
                down = -1;
            else
                consider(entries_[std::size_t(down--)]);
        }
    }
    if (distance)
        *distance = bestDist;
    return best;
}

// cacheKeys_ start at 0xffffffff, which no key built from three 0..255 channels can equal; a
// boxStart_ of -1 marks a box not yet listed.
NearestColour::NearestColour(const QRgb* palette, int count)
    : palette_(palette, palette + count), cacheKeys_(kCacheSize, 0xffffffffu), cacheValues_(kCacheSize, 0)
{
    boxStart_.fill(-1);
}

void NearestColour::listBox(int box)
{
    constexpr int side = 1 << kBoxShift;
    constexpr int perChannel = 8 - kBoxShift;
    // The box number is r<<6 | g<<3 | b of the box coordinates: box 207 is (3, 1, 7), giving lo =
    // {96, 32, 224}.
    const int lo[3] = {(box >> (2 * perChannel)) << kBoxShift, ((box >> perChannel) & ((1 << perChannel) - 1)) << kBoxShift,
                       (box & ((1 << perChannel) - 1)) << kBoxShift};
    std::vector<Candidate> all;
    all.reserve(palette_.size());
    int bestFarthest = 1 << 30;
    std::vector<int> farthest;
    farthest.reserve(palette_.size());
    // Per entry, nearest is the squared distance to the closest point of the box (0 inside) and
    // far the squared distance to its farthest corner. Every colour in the box is within
    // bestFarthest of some entry, so an entry whose nearest exceeds that can never win; <= keeps
    // ties.
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const int v[3] = {qRed(palette_[i]), qGreen(palette_[i]), qBlue(palette_[i])};
        int nearest = 0, far = 0;
        for (int c = 0; c < 3; ++c) {
            const int hi = lo[c] + side - 1;
            const int below = lo[c] - v[c], above = v[c] - hi;
            const int d = below > 0 ? below : above > 0 ? above : 0;
            nearest += d * d;
            const int f = std::max(v[c] - lo[c], hi - v[c]);
            far += f * f;
        }
        all.push_back({v[0], v[1], v[2], int(i), nearest});
        farthest.push_back(far);
        bestFarthest = std::min(bestFarthest, far);
    }
    // Each box's candidates form one contiguous slice of candidates_, sorted by box distance.
    boxStart_[std::size_t(box)] = int(candidates_.size());
    for (const Candidate& c : all)
        if (c.nearest <= bestFarthest)
            candidates_.push_back(c);
    boxCount_[std::size_t(box)] = int(candidates_.size()) - boxStart_[std::size_t(box)];
    std::sort(candidates_.begin() + boxStart_[std::size_t(box)], candidates_.end(),
              [](const Candidate& a, const Candidate& b) { return a.nearest < b.nearest; });
}

int NearestColour::search(int r, int g, int b)
{
    constexpr int perChannel = 8 - kBoxShift;
    // r, g and b must be 0..255, or box falls outside boxStart_.
    const int box = (r >> kBoxShift) << (2 * perChannel) | (g >> kBoxShift) << perChannel | (b >> kBoxShift);
    if (boxStart_[std::size_t(box)] < 0)
        listBox(box);
    // Taken after listBox(), whose push_back may move candidates_.
    const Candidate* c = candidates_.data() + boxStart_[std::size_t(box)];
    const Candidate* end = c + boxCount_[std::size_t(box)];
    int best = -1, bestDist = 1 << 30;
    // c->nearest bounds the distance of any colour in the box, so once it exceeds bestDist no
    // later candidate can win; equal ones are still tried for the lower-index rule.
    for (; c != end && c->nearest <= bestDist; ++c) {
        const int d = (c->r - r) * (c->r - r) + (c->g - g) * (c->g - g) + (c->b - b) * (c->b - b);
        if (d < bestDist || (d == bestDist && c->index < best)) {
            bestDist = d;
            best = c->index;
        }
    }
    return best;
}

} // namespace fw::imaging
