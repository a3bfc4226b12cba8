/*
 * Renders one step of a screen transition into a BGR888 canvas and supplies the effect names.
 * applyTransitionStep works out, with whole-number division, how far step L of K has come. It then
 * hands a rectangle, a split or a pair of weights to byte-level helpers that copy rectangles, rows
 * or row segments, blend bytes, scatter random pixels or 8 x 8 blocks, or scale by nearest pixel.
 * Every helper reads sources at the same byte offsets it writes in R, so all images must share one
 * size and format.
 */
#include "TransitionEffects.h"

#include "ProjectImages.h"
#include "RandomGenerator.h"
#include "TransitionArithmetic.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fw::gif {

const QStringList& transitionEffectNames()
{
    // The list is built once, on first call, and its order matches the TransitionEffect numbering.
    static const QStringList names = {
        QStringLiteral("CrossDissolve"),   QStringLiteral("FadeOutIn"),       QStringLiteral("LeftRight"),
        QStringLiteral("RightLeft"),       QStringLiteral("UpDown"),          QStringLiteral("DownUp"),
        QStringLiteral("FromUpLeft"),      QStringLiteral("FromUpRight"),     QStringLiteral("FromBottomLeft"),
        QStringLiteral("FromBottomRight"), QStringLiteral("MoveLeftRight1"),  QStringLiteral("MoveLeftRight2"),
        QStringLiteral("MoveRightLeft1"),  QStringLiteral("MoveRightLeft2"),  QStringLiteral("MoveUpDown1"),
        QStringLiteral("MoveUpDown2"),     QStringLiteral("MoveDownUp1"),     QStringLiteral("MoveDownUp2"),
        QStringLiteral("RandomPoints"),    QStringLiteral("RandomBoxes"),     QStringLiteral("Center1"),
        QStringLiteral("Center2"),         QStringLiteral("CenterZoom1"),     QStringLiteral("CenterZoom2"),
    };
    return names;
}

namespace {

// Pixel x starts at byte x x 3. Every helper relies on this, so the images must be BGR888.
constexpr int kBpp = 3; // bytes per pixel: blue, green, red

/// Copies the rectangle (x, y, w, h) of `source` to the same place in `target`, clipped.
void copyRect(QImage& target, const QImage& source, int x, int y, int w, int h)
{
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(target.width(), x + w), y1 = std::min(target.height(), y + h);
    if (x1 <= x0 || y1 <= y0)
        return;
    // Source and target are read at the same clipped rows and columns, which assumes equal strides
    // and sizes.
    const std::size_t bytes = std::size_t(x1 - x0) * kBpp;
    const qsizetype outStride = target.bytesPerLine(), inStride = source.bytesPerLine();
    uchar* out = target.bits() + y0 * outStride + x0 * kBpp;
    const uchar* in = source.constBits() + y0 * inStride + x0 * kBpp;
    for (int row = y0; row < y1; ++row, out += outStride, in += inStride)
        std::memcpy(out, in, bytes);
}

/// Whole rows: row `to` of target := row `from` of source (the padded row, as the rule says).
void copyRow(QImage& target, int to, const QImage& source, int from)
{
    // Copies the full padded stride of the target, so the source row must be at least as long.
    std::memcpy(target.scanLine(to), source.constScanLine(from), std::size_t(target.bytesPerLine()));
}

void copyWhole(QImage& target, const QImage& source)
{
    for (int row = 0; row < target.height(); ++row)
        copyRow(target, row, source, row);
}

/// R's pixels 0 ... z - 1 from `left` starting at pixel leftFrom, pixels z ... W - 1 from
/// `right` starting at pixel rightFrom; every row.
void splitRows(QImage& R, int z, const QImage& left, int leftFrom, const QImage& right, int rightFrom)
{
    const int W = R.width();
    // Clamping makes z = 0 an all-right row and z = W an all-left row, with no zero-length copy.
    z = std::clamp(z, 0, W);
    for (int row = 0; row < R.height(); ++row) {
        uchar* out = R.scanLine(row);
        if (z > 0)
            std::memcpy(out, left.constScanLine(row) + leftFrom * kBpp, std::size_t(z) * kBpp);
        if (z < W)
            std::memcpy(out + z * kBpp, right.constScanLine(row) + rightFrom * kBpp, std::size_t(W - z) * kBpp);
    }
}

/// One row of nearest((x a + y b) / K) for an even K known at compile time, in 16-bit lanes
/// without branches or comparisons, so the compiler vectorizes it: (v + K/2) div K rounds
/// halves up, and the exact halves whose rounded-up result is odd (v mod 2K = K/2) come one
/// lower, to the even neighbour.
template <unsigned K>
void blendRowFixed(uchar* out, const uchar* x, const uchar* y, int n, std::uint16_t a, std::uint16_t b)
{
    // With a + b = K the largest sum is 255 K, and adding K/2 must still fit in 16 bits. For K =
    // 10 that is 2555.
    static_assert(K % 2 == 0 && 255 * K + K < 65536);
    for (int i = 0; i < n; ++i) {
        const std::uint16_t v = std::uint16_t(x[i] * a + y[i] * b);
        const std::uint16_t up = std::uint16_t((v + K / 2) / K);
        const std::uint16_t r = std::uint16_t(v - (v / (2 * K)) * (2 * K));
        // For K = 10 and v = 25: up = 3 and r = 5, so (5 ^ 5) - 1 wraps to 0xFFFF, bit 15 gives 1,
        // and the result is 2. For v = 15: up = 2 and r = 15, so (15 ^ 5) - 1 = 9 and the result
        // stays 2. r is below 2K, so every other case leaves bit 15 clear.
        const std::uint16_t half = std::uint16_t(std::uint16_t((r ^ (K / 2)) - 1) >> 15); // 1 when r = K/2
        out[i] = uchar(up - half);
    }
}

/// Every byte: R = nearest((X x a + Y x b) / K) with a + b = K.
void blendBytes(QImage& R, const QImage& X, std::int64_t a, const QImage& Y, std::int64_t b, std::int64_t K)
{
    // rowBytes covers only the pixels; padding bytes at a row's end are left untouched.
    const int rowBytes = R.width() * kBpp;
    const qsizetype rStride = R.bytesPerLine(), xStride = X.bytesPerLine(), yStride = Y.bytesPerLine();
    uchar* out = R.bits();
    const uchar* x = X.constBits();
    const uchar* y = Y.constBits();
    if (K == 10) { // the steps of every transition the program makes
        for (int row = 0; row < R.height(); ++row)
            blendRowFixed<10>(out + row * rStride, x + row * xStride, y + row * yStride, rowBytes, std::uint16_t(a),
                              std::uint16_t(b));
        return;
    }
    // Any other K uses a table indexed by the weighted sum x a + y b. It is rebuilt on each call
    // and sized for the largest sum, 255 (a + b). This is only correct when a + b = K.
    std::vector<std::uint8_t> table(std::size_t(255 * (a + b) + 1));
    for (std::size_t v = 0; v < table.size(); ++v)
        table[v] = std::uint8_t(nearestDiv(std::int64_t(v), K));
    const std::uint8_t* lookup = table.data();
    const std::uint32_t wa = std::uint32_t(a), wb = std::uint32_t(b);
    for (int row = 0; row < R.height(); ++row) {
        const uchar* xr = x + row * xStride;
        const uchar* yr = y + row * yStride;
        uchar* o = out + row * rStride;
        for (int i = 0; i < rowBytes; ++i)
            o[i] = lookup[xr[i] * wa + yr[i] * wb];
    }
}

void randomPoints(QImage& R, const QImage& B, int K, int L, std::int64_t& T, RandomGenerator& random)
{
    const std::int64_t W = R.width();
    // t is the running total of points per row after step L, rising as L². For W = 150 and K = 10,
    // step 2 gives 60 and step 3 gives 1350 / 10 = 135, so step 3 adds 75 points to each row.
    const std::int64_t t = nearestDiv(std::int64_t(L) * W * L, K);
    const std::int64_t n = t - T;
    // T is updated before the early return, so a step that adds nothing still records its total.
    T = t;
    if (n <= 0)
        return;
    for (int row = 0; row < R.height(); ++row) {
        uchar* out = R.scanLine(row);
        const uchar* in = B.constScanLine(row);
        // Draws run row after row from one sequence. A column may come up twice, so a row is not
        // always fully covered at L = K.
        random.RandomMany(std::uint32_t(W), std::uint64_t(n), [out, in](std::uint32_t x) {
            const std::size_t at = std::size_t(x) * kBpp;
            out[at] = in[at];
            out[at + 1] = in[at + 1];
            out[at + 2] = in[at + 2];
        });
    }
}

void randomBoxes(QImage& R, const QImage& B, int K, int L, std::int64_t& T, RandomGenerator& random)
{
    const std::int64_t W = R.width(), H = R.height();
    // The total grows as L² of one block for each 64 pixels. For 150 x 109, W x H / 64 = 255, and
    // at L = 1, K = 10 the value 25.5 rounds to the even 26.
    const std::int64_t t = nearestDiv((W * H / 64) * L * L, K);
    const std::int64_t n = t - T;
    T = t;
    if (n <= 0)
        return;
    // x before y for each block. The corners are drawn first, then the blocks are copied with
    // the rows of a block a few places ahead already on their way from memory: scattered 8 x 8
    // blocks of a large picture are otherwise one cache miss per row.
    std::vector<std::uint32_t> corners;
    corners.reserve(std::size_t(n) * 2);
    random.RandomPairs(std::uint32_t(W), std::uint32_t(H), std::uint64_t(n), [&](std::uint32_t x, std::uint32_t y) {
        // Masking with ~7 snaps each corner to the 8-pixel grid, so blocks never overlap
        // partially.
        corners.push_back(x & ~7u);
        corners.push_back(y & ~7u);
    });
    const qsizetype outStride = R.bytesPerLine(), inStride = B.bytesPerLine();
    uchar* out = R.bits();
    const uchar* in = B.constBits();
    constexpr std::size_t kAhead = 8;
    const std::size_t blocks = corners.size() / 2;
    for (std::size_t i = 0; i < blocks; ++i) {
        if (i + kAhead < blocks) {
            const std::uint32_t px = corners[2 * (i + kAhead)], py = corners[2 * (i + kAhead) + 1];
            for (std::uint32_t row = py; row < std::min<std::uint32_t>(std::uint32_t(H), py + 8); ++row) {
                // The prefetches are only hints: the source rows are fetched for reading and the
                // target rows for writing, eight blocks ahead.
                __builtin_prefetch(in + row * inStride + px * kBpp);
                __builtin_prefetch(out + row * outStride + px * kBpp, 1);
            }
        }
        const int x = int(corners[2 * i]), y = int(corners[2 * i + 1]);
        // A block at the right or bottom edge is cut to the columns and rows that remain.
        const std::size_t bytes = std::size_t(std::min(8, int(W) - x)) * kBpp;
        for (int row = y; row < std::min(int(H), y + 8); ++row)
            std::memcpy(out + row * outStride + x * kBpp, in + row * inStride + x * kBpp, bytes);
    }
}

struct CentreRect {
    int x, y, w, h;
};

/// The centre rectangle for a factor f (L for the growing effects, K - L for the shrinking).
CentreRect centreRect(int W, int H, int K, int f)
{
    const std::int64_t cx = W / 2, cy = H / 2;
    // The rectangle is centred by stepping f/K of the way out from the centre. For 150 x 109, K =
    // 10 and f = 3: cx = 75, cy = 54, the offsets are 22 and 16, and the rectangle is (53, 38, 45,
    // 32). When f = K it covers the whole canvas.
    const std::int64_t ox = floorDiv(f * cx, K), oy = floorDiv(f * cy, K);
    return {int(cx - ox), int(cy - oy), int(floorDiv(std::int64_t(f) * W, K)), int(floorDiv(std::int64_t(f) * H, K))};
}

} // namespace

void scaleNearestInto(QImage& target, const QImage& source, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0 || source.isNull())
        return;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(target.width(), x + w), y1 = std::min(target.height(), y + h);
    if (x1 <= x0 || y1 <= y0)
        return;
    const std::int64_t sw = source.width(), sh = source.height();
    std::vector<int> columns(std::size_t(x1 - x0));
    for (int tx = x0; tx < x1; ++tx)
        columns[std::size_t(tx - x0)] = int(((2 * std::int64_t(tx - x) + 1) * sw) / (2 * std::int64_t(w))) * kBpp;
    for (int ty = y0; ty < y1; ++ty) {
        // (2 d + 1) <= 2 h - 1, so sy stays below sh. The mapping is measured from y, so clipping
        // only skips rows and never shifts them.
        const int sy = int(((2 * std::int64_t(ty - y) + 1) * sh) / (2 * std::int64_t(h)));
        const uchar* in = source.constScanLine(sy);
        uchar* out = target.scanLine(ty) + x0 * kBpp;
        for (int c : columns) {
            out[0] = in[c];
            out[1] = in[c + 1];
            out[2] = in[c + 2];
            out += kBpp;
        }
    }
}

void applyTransitionStep(QImage& R, const QImage& A, const QImage& B, const QImage& C, int K, int L, int effect,
                         std::int64_t& T, RandomGenerator& random)
{
    const int W = R.width(), H = R.height();
    if (W <= 0 || H <= 0 || K <= 0)
        return;
    // Widening to 64 bits keeps products such as W x L and W x (K - L) from overflowing int.
    const std::int64_t k = K, l = L;
    switch (TransitionEffect(effect)) {
    case TransitionEffect::CrossDissolve:
        // Weights K - L and L: L = 0 gives A and L = K gives B.
        blendBytes(R, A, k - l, B, l, k);
        break;
    case TransitionEffect::FadeOutIn: {
        const int h = K / 2;
        // (K/2 - L) x 2 = K - 2L and (L - K/2) x 2 = 2L - K: whole numbers for any K.
        if (L < h)
            blendBytes(R, A, k - 2 * l, C, 2 * l, k);
        else if (L == h)
            copyWhole(R, C);
        else
            blendBytes(R, C, 2 * (k - l), B, 2 * l - k, k);
        break;
    }
    case TransitionEffect::LeftRight:
        // The strip grows with L. Columns copied by earlier steps stay in R, so each step only
        // extends the wipe.
        copyRect(R, B, 0, 0, int(floorDiv(W * l, k)), H);
        break;
    case TransitionEffect::RightLeft:
        // For W = 150, K = 10 and L = 3 this copies B's columns 105 to 149.
        copyRect(R, B, int(nearestDiv(W * (k - l), k)), 0, int(nearestDiv(W * l, k)), H);
        break;
    case TransitionEffect::UpDown:
        copyRect(R, B, 0, 0, W, int(nearestDiv(H * l, k)));
        break;
    case TransitionEffect::DownUp:
        copyRect(R, B, 0, int(nearestDiv(H * (k - l), k)), W, int(nearestDiv(H * l, k)));
        break;
    case TransitionEffect::FromUpLeft:
    case TransitionEffect::FromUpRight:
    case TransitionEffect::FromBottomLeft:
    case TransitionEffect::FromBottomRight: {
        // The shift falls to 0 at L = K. The left and top corners pass negative offsets, so B
        // comes in from that side.
        const int dx = int(floorDiv(W * (k - l), k)), dy = int(floorDiv(H * (k - l), k));
        const bool right = effect == int(TransitionEffect::FromUpRight) || effect == int(TransitionEffect::FromBottomRight);
        // Relies on FromBottomLeft and FromBottomRight being the last two of the four corner
        // values.
        const bool bottom = effect >= int(TransitionEffect::FromBottomLeft);
        drawImageAt(R, B, right ? dx : -dx, bottom ? dy : -dy);
        break;
    }
    case TransitionEffect::MoveLeftRight1: {
        const int z = int(floorDiv(W * l, k));
        // For W = 150 and z = 45: R's columns 0 to 44 take B's columns 105 to 149, and the rest
        // take A's columns 0 to 104. B slides in and pushes A right.
        splitRows(R, z, B, W - z, A, 0);
        break;
    }
    case TransitionEffect::MoveLeftRight2:
        // B stays still and is uncovered while A is pushed right.
        splitRows(R, int(floorDiv(W * l, k)), B, 0, A, 0);
        break;
    case TransitionEffect::MoveRightLeft1: {
        const int z = int(floorDiv(W * (k - l), k));
        // A's right part moves left and out while B stays still on the right.
        splitRows(R, z, A, W - z, B, 0);
        break;
    }
    case TransitionEffect::MoveRightLeft2:
        // The split is clamped to 0 ... W, since the extended-precision product is not bounded by
        // the other rules. Both pictures stay still.
        splitRows(R, int(std::clamp<std::int64_t>(moveRightLeft2Split(W, L, K), 0, W)), A, 0, B, 0);
        break;
    case TransitionEffect::MoveUpDown1: {
        const int z = int(floorDiv(H * l, k));
        for (int y = 0; y < H; ++y)
            y < z ? copyRow(R, y, B, H - z + y) : copyRow(R, y, A, y - z);
        break;
    }
    case TransitionEffect::MoveUpDown2: {
        const int z = int(floorDiv(H * l, k));
        for (int y = 0; y < H; ++y)
            y < z ? copyRow(R, y, B, y) : copyRow(R, y, A, y - z);
        break;
    }
    case TransitionEffect::MoveDownUp1: {
        const int z = int(floorDiv(H * (k - l), k));
        for (int y = 0; y < H; ++y)
            y < z ? copyRow(R, y, A, H - z + y) : copyRow(R, y, B, y - z);
        break;
    }
    case TransitionEffect::MoveDownUp2: {
        const int z = int(floorDiv(H * (k - l), k));
        for (int y = 0; y < H; ++y)
            y < z ? copyRow(R, y, A, H - z + y) : copyRow(R, y, B, y);
        break;
    }
    case TransitionEffect::RandomPoints:
        randomPoints(R, B, K, L, T, random);
        break;
    case TransitionEffect::RandomBoxes:
        randomBoxes(R, B, K, L, T, random);
        break;
    case TransitionEffect::Center1: {
        const CentreRect r = centreRect(W, H, K, L);
        copyRect(R, B, r.x, r.y, r.w, r.h);
        break;
    }
    case TransitionEffect::Center2: {
        const CentreRect r = centreRect(W, H, K, K - L);
        // Each step repaints the whole canvas, so nothing is left from earlier steps. At L = K the
        // rectangle is empty and only B shows.
        copyWhole(R, B);
        copyRect(R, A, r.x, r.y, r.w, r.h);
        break;
    }
    case TransitionEffect::CenterZoom1: {
        const CentreRect r = centreRect(W, H, K, L);
        // At L = 0 the rectangle has zero size and nothing is drawn. Only the growing rectangle is
        // rewritten, so R keeps everything outside it.
        scaleNearestInto(R, B, r.x, r.y, r.w, r.h);
        break;
    }
    case TransitionEffect::CenterZoom2: {
        const CentreRect r = centreRect(W, H, K, K - L);
        copyWhole(R, B);
        scaleNearestInto(R, A, r.x, r.y, r.w, r.h);
        break;
    }
    }
}

} // namespace fw::gif
