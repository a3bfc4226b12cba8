/*
 * Turns one frame into palette indices for a GIF image. With a previous frame it first narrows the
 * work to the bounding rectangle of changed pixels and marks the unchanged ones inside it
 * transparent. Coding first tries an exact table, with the 20 fixed colours at entries 0-9 and
 * 246-255 and up to 236 other colours at 10-245. Only when that overflows does it fall back to
 * octree colours refined by refineColours and mapped with Floyd-Steinberg dithering. Region
 * carries the frame, the optional previous frame and the rectangle through both coders, and pixels
 * are handled as 24-bit BGR888 bytes.
 */
#include "GifFrameQuantizer.h"

#include "platform/imaging/palette/ColourHistogram.h"
#include "platform/imaging/palette/FloydSteinberg.h"
#include "platform/imaging/palette/PaletteSearch.h"

#include <cstring>

namespace fw::imaging {

const std::array<QRgb, 20> kSystemColours = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),   qRgb(0, 0, 128),
    qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192), qRgb(192, 220, 192), qRgb(166, 202, 240),
    qRgb(255, 251, 240), qRgb(160, 160, 164), qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),
    qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255),
};

namespace {

/// The entry kept for transparency when the octree codes a frame that shows the one before.
constexpr int kTransparentEntry = kGifFrameColoursFirst + kGifFrameColours - 1;

// Maps fixed colour i to its entry: 0-9 stay, 10-19 move to 246-255, e.g. i = 12 gives 256 - 20 +
// 12 = 248.
int systemEntry(int i) { return i < 10 ? i : 256 - 20 + i; }

// Returns the image itself, with no conversion, when it is already BGR888.
QImage toBgr888(const QImage& image)
{
    return image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
}

/// The smallest rectangle holding every pixel in which the two images differ.
QRect changedRect(const QImage& a, const QImage& b)
{
    // Whole rows are compared from the top and the bottom first; columns are then narrowed only
    // within the rows left. Both images must be BGR888 of the same size.
    const int w = a.width(), h = a.height();
    const std::size_t rowBytes = std::size_t(w) * 3;
    int top = 0;
    while (top < h && std::memcmp(a.constScanLine(top), b.constScanLine(top), rowBytes) == 0)
        ++top;
    if (top == h)
        return {};
    int bottom = h - 1;
    while (bottom > top && std::memcmp(a.constScanLine(bottom), b.constScanLine(bottom), rowBytes) == 0)
        --bottom;
    // Each row can only widen the span, and the inner loops stop at the span found so far.
    // Example: width 10, a row differing only at column 4 gives left = right = 4.
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        int x = 0;
        while (x < left && std::memcmp(p + 3 * x, q + 3 * x, 3) == 0)
            ++x;
        left = std::min(left, x);
        int x2 = w - 1;
        while (x2 > right && std::memcmp(p + 3 * x2, q + 3 * x2, 3) == 0)
            --x2;
        right = std::max(right, x2);
    }
    // Built from two corners, so right and bottom are inclusive.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

/// The pixels of `rect` to code: all of them, or (with a previous frame) those that changed.
struct Region {
    const QImage& frame;
    const QImage* previous; ///< null: every pixel is coded
    QRect rect;

    // x and y are relative to rect, at three bytes per pixel.
    const uchar* pixel(int x, int y) const { return frame.constScanLine(rect.top() + y) + 3 * (rect.left() + x); }
    bool unchanged(int x, int y) const
    {
        return previous
            && std::memcmp(pixel(x, y), previous->constScanLine(rect.top() + y) + 3 * (rect.left() + x), 3) == 0;
    }
};

struct SystemTable {
    SmallColourTable table;
    SystemTable()
    {
        for (int i = 0; i < 20; ++i)
            table.insert(kSystemColours[std::size_t(i)] & 0xffffffu, std::uint8_t(systemEntry(i)));
    }
};

const SmallColourTable& systemTable()
{
    // A function-local static, so several workers can build it at once without racing.
    static const SystemTable table;
    return table.table;
}

void fillSystemColours(GifFramePixels& out)
{
    // Every entry starts as entry 0's black, so unused entries stay black.
    out.palette.fill(kSystemColours[0]);
    for (int i = 0; i < 20; ++i)
        out.palette[std::size_t(systemEntry(i))] = kSystemColours[std::size_t(i)];
}

enum class Exact { Coded, TooManyColours, NoEntryForTransparency };

/// Codes the region exactly when its colours other than the system colours fit the 236
/// entries and, when some pixels are unchanged, an entry is left for transparency. `out` is
/// unspecified unless it returns Coded.
Exact codeExactly(const Region& region, GifFramePixels& out)
{
    const SmallColourTable& system = systemTable();
    SmallColourTable own;
    std::array<bool, 256> used{};
    bool anyUnchanged = false;
    const int w = region.rect.width(), h = region.rect.height();
    for (int y = 0; y < h; ++y) {
        // last lets a run of one colour along a row be looked up once.
        std::uint32_t last = 0xffffffffu;
        for (int x = 0; x < w; ++x) {
            if (region.unchanged(x, y)) {
                anyUnchanged = true;
                continue;
            }
            const std::uint32_t c = packBgr(region.pixel(x, y));
            if (c == last)
                continue;
            last = c;
            const int fixed = system.find(c);
            if (fixed >= 0)
                used[std::size_t(fixed)] = true;
            else if (own.findOrAdd(c, kGifFrameColours) < 0)
                return Exact::TooManyColours;
        }
    }
    fillSystemColours(out);
    for (int i = 0; i < own.count(); ++i) {
        out.palette[std::size_t(kGifFrameColoursFirst + i)] = 0xff000000u | own.colour(i);
        used[std::size_t(kGifFrameColoursFirst + i)] = true;
    }
    out.transparentIndex = -1;
    if (anyUnchanged) {
        // Searches down from 255 for an entry no pixel uses; a fixed entry counts as used only
        // when a pixel matched it, so an unmatched system entry can become transparent.
        for (int i = 255; i >= 0 && out.transparentIndex < 0; --i)
            if (!used[std::size_t(i)])
                out.transparentIndex = i;
        if (out.transparentIndex < 0)
            return Exact::NoEntryForTransparency;
    }
    out.indices.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* dst = out.indices.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            if (anyUnchanged && region.unchanged(x, y)) {
                dst[x] = std::uint8_t(out.transparentIndex);
                continue;
            }
            const std::uint32_t c = packBgr(region.pixel(x, y));
            const int fixed = system.find(c);
            // Other colours go to entry 10 plus their place in own.
            dst[x] = std::uint8_t(fixed >= 0 ? fixed : kGifFrameColoursFirst + own.find(c));
        }
    }
    return Exact::Coded;
}

/// Octree and k-means colours for the region, mapped with Floyd-Steinberg.
void codeWithOctree(const Region& region, GifFramePixels& out)
{
    // thread_local, so each worker reuses its own histogram from frame to frame.
    thread_local ColourHistogram histogram;
    histogram.clear();
    const int w = region.rect.width(), h = region.rect.height();
    bool anyUnchanged = false;
    for (int y = 0; y < h; ++y) {
        if (!region.previous) {
            histogram.addBgr(region.pixel(0, y), w);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            if (region.unchanged(x, y)) {
                anyUnchanged = true;
                continue;
            }
            const uchar* p = region.pixel(x, y);
            // Memory holds blue, green, red, so the bytes are passed in reverse order.
            histogram.addPixel(p[2], p[1], p[0]);
        }
    }
    const std::vector<ColourHistogram::Point> points = histogram.points();
    // One entry fewer when transparency is needed: 10 + 235 leaves entry 245 outside the colours
    // built.
    const int entries = anyUnchanged ? kGifFrameColours - 1 : kGifFrameColours;

    fillSystemColours(out);
    const std::vector<QRgb> colours = octreeColours(points, entries);
    std::vector<QRgb> palette(out.palette.begin(), out.palette.end());
    for (std::size_t i = 0; i < colours.size(); ++i)
        palette[kGifFrameColoursFirst + i] = colours[i];
    // Entries the octree left empty are black like entry 0, which is found first; the
    // refinement moves them to the colours served worst.
    refineColours(points, palette, kGifFrameColoursFirst, entries, kRefineRounds);
    std::copy(palette.begin(), palette.end(), out.palette.begin());
    if (anyUnchanged)
        out.palette[kTransparentEntry] = kSystemColours[0];
    out.transparentIndex = anyUnchanged ? kTransparentEntry : -1;

    out.indices.resize(std::size_t(w) * std::size_t(h));
    NearestColour nearest(out.palette.data(), 256);
    const QRect& r = region.rect;
    const uchar* src = region.frame.constScanLine(r.top()) + 3 * r.left();
    auto skip = [&](int x, int y) { return anyUnchanged && region.unchanged(x, y); };
    ditherFloydSteinberg(src, region.frame.bytesPerLine(), out.indices.data(), w, w, h, out.palette.data(), nearest,
                         true, skip, std::uint8_t(kTransparentEntry));
}

} // namespace

GifFramePixels quantizeGifFrame(const QImage& frameIn, const QImage& previousIn)
{
    GifFramePixels out;
    if (frameIn.isNull())
        return out;
    const QImage frame = toBgr888(frameIn);
    QImage previous;
    // A previous frame of another size is ignored, so the whole frame is coded.
    if (!previousIn.isNull() && previousIn.size() == frame.size())
        previous = toBgr888(previousIn);
    out.rect = previous.isNull() ? frame.rect() : changedRect(frame, previous);
    // No pixel changed: the empty rect lets the writer merge this frame's delay into the one
    // before.
    if (out.rect.isEmpty()) {
        fillSystemColours(out);
        return out;
    }
    const Region delta{frame, previous.isNull() ? nullptr : &previous, out.rect};
    const Exact exact = codeExactly(delta, out);
    if (exact == Exact::Coded)
        return out;
    if (exact == Exact::NoEntryForTransparency) {
        // The changed pixels alone take all 256 entries: every pixel of the rectangle is
        // coded instead, without transparency.
        const Region whole{frame, nullptr, out.rect};
        if (codeExactly(whole, out) == Exact::Coded)
            return out;
        codeWithOctree(whole, out);
        return out;
    }
    // Too many colours: the octree covers the changed pixels only, with entry 245 kept when some
    // pixels are unchanged.
    codeWithOctree(delta, out);
    return out;
}

} // namespace fw::imaging
