/*
 * Checks applyTransitionStep against a per-pixel reference written here. The function draws step L
 * of K of one transition effect into the result canvas R, using canvas A (the one R starts from),
 * canvas B and a third canvas C. Each step changes R in place on top of earlier steps, so the
 * tests run whole sequences of steps on one R. The two random effects also keep a running total T
 * and draw positions from a RandomGenerator, and both must advance exactly as in the reference.
 * Further tests pin worked examples of the rules, the case where T is already ahead, that pixels B
 * has not reached keep A, and centre sampling in scaleNearestInto.
 */
#include "gif/RandomGenerator.h"
#include "gif/TransitionArithmetic.h"
#include "gif/TransitionEffects.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using namespace fw::gif;
using namespace fw::test;

namespace {

/// nearest(p / q) for the reference, formed without the engine's helper.
std::int64_t refNearest(std::int64_t p, std::int64_t q)
{
    // Worked: p = 25, q = 10 gives 60 / 20 = 3 with no remainder, and 3 is odd, so the result is
    // 2; p = 35 gives 80 / 20 = 4, which stays.
    const std::int64_t n = (2 * p + q) / (2 * q);
    return ((2 * p + q) % (2 * q) == 0 && (n & 1)) ? n - 1 : n;
}

/// The reference's own generator, the congruence written out.
struct RefRandom {
    // Starts at 0, like a fresh RandomGenerator.
    std::uint32_t state = 0;
    int next(int n)
    {
        // The multiply and add wrap modulo 2^32 through the cast; from 0 the states run 1, then
        // 134775814.
        state = std::uint32_t(std::uint64_t(state) * 134775813u + 1u);
        // Takes the high 32 bits of state x n, so the result lies in 0 ... n - 1; for example,
        // state 1 with n = 150 gives 0.
        return int((std::uint64_t(state) * std::uint64_t(n)) >> 32);
    }
};

// Reads byte c of pixel x in row y of an image with 3 bytes per pixel; it holds a reference, so
// the image must outlive it.
struct Px {
    const QImage& image;
    int byte(int x, int y, int c) const { return image.constScanLine(y)[3 * x + c]; }
};

// Copies the three bytes of (fx, fy) in from to (x, y) in R; callers must keep both points inside
// their images.
void put(QImage& R, int x, int y, const QImage& from, int fx, int fy)
{
    for (int c = 0; c < 3; ++c)
        R.scanLine(y)[3 * x + c] = from.constScanLine(fy)[3 * fx + c];
}

/// A plain per-pixel version of every rule, written from the table of effects.
void referenceStep(QImage& R, const QImage& A, const QImage& B, const QImage& C, int K, int L, int effect,
                   std::int64_t& T, RefRandom& random)
{
    const int W = R.width(), H = R.height();
    auto inside = [](int v, int from, int size) { return v >= from && v < from + size; };
    auto eachPixel = [&](const std::function<void(int, int)>& f) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                f(x, y);
    };
    // Used by the blending effects, which overwrite every byte of R at each step.
    auto bytes = [&](const std::function<int(int, int, int)>& f) {
        eachPixel([&](int x, int y) {
            for (int c = 0; c < 3; ++c)
                R.scanLine(y)[3 * x + c] = uchar(f(x, y, c));
        });
    };
    const std::int64_t cx = W / 2, cy = H / 2;
    // Scales the W x H rectangle by f / K about the centre with integer division; for example, W =
    // 15, K = 10, f = 3 gives cx = 7, rx = 7 - 21 / 10 = 5 and rw = 45 / 10 = 4.
    auto centre = [&](std::int64_t f, int& rx, int& ry, int& rw, int& rh) {
        rx = int(cx - (f * cx) / K);
        ry = int(cy - (f * cy) / K);
        rw = int((f * W) / K);
        rh = int((f * H) / K);
    };
    switch (effect) {
    case 0:
        // CrossDissolve weights A by K - L and B by L; for example, bytes 3 and 2 at L = 5 give 25
        // / 10, which ties and goes to 2.
        bytes([&](int x, int y, int c) { return int(refNearest(Px{A}.byte(x, y, c) * (K - L) + Px{B}.byte(x, y, c) * L, K)); });
        break;
    // The first half moves from A towards C at twice the rate, step K / 2 is C, and the second
    // half moves from C towards B; for example, A = 200 and C = 100 at L = 4 give (2 x 200 + 8 x
    // 100) / 10 = 120.
    case 1:
        if (L < K / 2)
            bytes([&](int x, int y, int c) {
                return int(refNearest((K - 2 * L) * Px{A}.byte(x, y, c) + 2 * L * Px{C}.byte(x, y, c), K));
            });
        else if (L == K / 2)
            eachPixel([&](int x, int y) { put(R, x, y, C, x, y); });
        else
            bytes([&](int x, int y, int c) {
                return int(refNearest(2 * (K - L) * Px{C}.byte(x, y, c) + (2 * L - K) * Px{B}.byte(x, y, c), K));
            });
        break;
    case 2:
        // B fills columns x < W L / K; the other pixels keep what earlier steps left.
        eachPixel([&](int x, int y) { if (x < W * L / K) put(R, x, y, B, x, y); });
        break;
    case 3: {
        // The strip starts at nearest(W (K - L) / K) and is nearest(W L / K) wide, and inside()
        // clips it at W; for example, W = 15, L = 1 gives x0 = 14 and w = 2, so only column 14 is
        // drawn.
        const int x0 = int(refNearest(W * (K - L), K)), w = int(refNearest(W * L, K));
        eachPixel([&](int x, int y) { if (inside(x, x0, w)) put(R, x, y, B, x, y); });
        break;
    }
    case 4:
        // The vertical counterpart of case 2, with the row count rounded to nearest.
        eachPixel([&](int x, int y) { if (y < refNearest(H * L, K)) put(R, x, y, B, x, y); });
        break;
    case 5: {
        const int y0 = int(refNearest(H * (K - L), K)), h = int(refNearest(H * L, K));
        eachPixel([&](int x, int y) { if (inside(y, y0, h)) put(R, x, y, B, x, y); });
        break;
    }
    case 6: case 7: case 8: case 9: {
        // B is drawn shifted by (ox, oy); the offset's signs are chosen per effect and its size
        // shrinks to zero as L reaches K. Pixels whose source falls outside B keep their earlier
        // value.
        const int dx = W * (K - L) / K, dy = H * (K - L) / K;
        const int ox = (effect == 7 || effect == 9) ? dx : -dx, oy = effect >= 8 ? dy : -dy;
        eachPixel([&](int x, int y) { if (inside(x - ox, 0, W) && inside(y - oy, 0, H)) put(R, x, y, B, x - ox, y - oy); });
        break;
    }
    // The first z columns show B's last z columns, and the rest show A shifted right by z.
    case 10: { const int z = W * L / K; eachPixel([&](int x, int y) { x < z ? put(R, x, y, B, W - z + x, y) : put(R, x, y, A, x - z, y); }); break; }
    case 11: { const int z = W * L / K; eachPixel([&](int x, int y) { x < z ? put(R, x, y, B, x, y) : put(R, x, y, A, x - z, y); }); break; }
    // The first z columns show A's last z columns, and the rest show B from its column 0.
    case 12: { const int z = W * (K - L) / K; eachPixel([&](int x, int y) { x < z ? put(R, x, y, A, W - z + x, y) : put(R, x, y, B, x - z, y); }); break; }
    case 13: {
        // For example, W = 95 and L = 7 give 29, where nearest(95 x 3 / 10) would give 28.
        const int z = int(moveRightLeft2Split(W, L, K)); // checked against an exact emulation elsewhere
        eachPixel([&](int x, int y) { x < z ? put(R, x, y, A, x, y) : put(R, x, y, B, x - z, y); });
        break;
    }
    // Cases 14 to 17 repeat the column rules on rows, with H in place of W.
    case 14: { const int z = H * L / K; eachPixel([&](int x, int y) { y < z ? put(R, x, y, B, x, H - z + y) : put(R, x, y, A, x, y - z); }); break; }
    case 15: { const int z = H * L / K; eachPixel([&](int x, int y) { y < z ? put(R, x, y, B, x, y) : put(R, x, y, A, x, y - z); }); break; }
    case 16: { const int z = H * (K - L) / K; eachPixel([&](int x, int y) { y < z ? put(R, x, y, A, x, H - z + y) : put(R, x, y, B, x, y - z); }); break; }
    case 17: { const int z = H * (K - L) / K; eachPixel([&](int x, int y) { y < z ? put(R, x, y, A, x, H - z + y) : put(R, x, y, B, x, y); }); break; }
    case 18: {
        // t = nearest(L W L / K) is the total number of points per row after this step; only n = t
        // - T new points are drawn in each row, each at a random column, and T becomes t. If n is
        // 0 or less, nothing is drawn and no numbers are taken.
        const std::int64_t t = refNearest(std::int64_t(L) * W * L, K), n = t - T;
        T = t;
        for (int y = 0; y < H; ++y)
            for (std::int64_t i = 0; i < n; ++i) {
                const int x = random.next(W);
                put(R, x, y, B, x, y);
            }
        break;
    }
    case 19: {
        // W H / 64 is divided first, then the total is t = nearest(that x L x L / K); for example,
        // 64 x 64 gives 64, so 6.4 rounds to 6 at L = 1 and 518.4 to 518 at L = 9.
        const std::int64_t t = refNearest(std::int64_t(W) * H / 64 * L * L, K), n = t - T;
        T = t;
        for (std::int64_t i = 0; i < n; ++i) {
            // x is drawn before y, and each is aligned down to a multiple of 8; the loops below
            // clip the 8 x 8 block at the edges.
            const int x = random.next(W) / 8 * 8;
            const int y = random.next(H) / 8 * 8;
            for (int yy = y; yy < std::min(H, y + 8); ++yy)
                for (int xx = x; xx < std::min(W, x + 8); ++xx)
                    put(R, xx, yy, B, xx, yy);
        }
        break;
    }
    case 20: case 22: {
        int rx, ry, rw, rh;
        // The rectangle grows with L; case 20 copies B at the same positions, and case 22 squeezes
        // all of B into it by sampling pixel centres.
        centre(L, rx, ry, rw, rh);
        eachPixel([&](int x, int y) {
            if (!inside(x, rx, rw) || !inside(y, ry, rh))
                return;
            if (effect == 20)
                put(R, x, y, B, x, y);
            else
                put(R, x, y, B, (2 * (x - rx) + 1) * W / (2 * rw), (2 * (y - ry) + 1) * H / (2 * rh));
        });
        break;
    }
    case 21: case 23: {
        int rx, ry, rw, rh;
        // The rectangle shrinks as L grows; outside it R shows B, and inside it R shows A in place
        // (case 21) or all of A squeezed in (case 23).
        centre(K - L, rx, ry, rw, rh);
        eachPixel([&](int x, int y) {
            if (!inside(x, rx, rw) || !inside(y, ry, rh))
                put(R, x, y, B, x, y);
            else if (effect == 21)
                put(R, x, y, A, x, y);
            else
                put(R, x, y, A, (2 * (x - rx) + 1) * W / (2 * rw), (2 * (y - ry) + 1) * H / (2 * rh));
        });
        break;
    }
    }
}

/// Only the pixel bytes of each row (the engine may also copy the padding).
bool samePixelBytes(const QImage& a, const QImage& b)
{
    // Compares 3 x width bytes per row, so both images must have 3-byte pixels.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), std::size_t(a.width()) * 3) != 0)
            return false;
    return true;
}

QImage filled(QSize size, QColor colour)
{
    // BGR888 gives the 3-byte pixels that the byte rules and put() index.
    QImage image(size, QImage::Format_BGR888);
    image.fill(colour);
    return image;
}

struct Canvases {
    QImage A, B, C;
};

Canvases canvases(int W, int H)
{
    return {makeTestImage(W, H, 11), makeTestImage(W, H, 29).mirrored(true, false), filled({W, H}, QColor(30, 140, 220))};
}

} // namespace

TEST(TransitionEffects, NamesTheTwentyFourEffectsInChooserOrder)
{
    const QStringList& names = transitionEffectNames();
    ASSERT_EQ(names.size(), kTransitionEffectCount);
    EXPECT_EQ(names.first(), QStringLiteral("CrossDissolve"));
    EXPECT_EQ(names.at(13), QStringLiteral("MoveRightLeft2"));
    EXPECT_EQ(names.at(18), QStringLiteral("RandomPoints"));
    EXPECT_EQ(names.last(), QStringLiteral("CenterZoom2"));
}

// Odd sizes and 1 x 1 reach the rounding, clipping and empty-rectangle cases, and 150 x 109 is the
// preview size used by the window.
TEST(TransitionEffects, EveryEffectAndStepMatchesThePerPixelReference)
{
    const QSize sizes[] = {{15, 9}, {95, 7}, {150, 109}, {1, 1}, {9, 17}};
    for (QSize size : sizes) {
        const Canvases c = canvases(size.width(), size.height());
        for (int effect = 0; effect < kTransitionEffectCount; ++effect) {
            // The generator's steps 1 ... 9 and the effects window's 0 ... 10, each on one R.
            for (int first : {1, 0}) {
                const int last = first == 1 ? 9 : 10;
                QImage R = c.A.copy(), expected = c.A.copy();
                std::int64_t T = 0, refT = 0;
                RandomGenerator random;
                // Both generators start at the same nonzero state, so their draws have to match
                // number for number.
                random.setState(12345u);
                RefRandom ref{12345u};
                for (int L = first; L <= last; ++L) {
                    applyTransitionStep(R, c.A, c.B, c.C, 10, L, effect, T, random);
                    referenceStep(expected, c.A, c.B, c.C, 10, L, effect, refT, ref);
                    ASSERT_TRUE(samePixelBytes(R, expected))
                        << transitionEffectNames().at(effect).toStdString() << " " << size.width() << "x"
                        << size.height() << " step " << L;
                    // The state and the running total are compared at each step as well, so a draw
                    // too many or too few fails even if the pixels happen to agree.
                    ASSERT_EQ(random.state(), ref.state);
                    ASSERT_EQ(T, refT);
                }
            }
        }
    }
}

TEST(TransitionEffects, TheExamplesOfTheRules)
{
    RandomGenerator random;
    std::int64_t T = 0;
    // T and random are shared by every block below, so blocks that count draws reset T or start
    // from the current state.
    auto run = [&](QImage& R, const Canvases& c, int effect, int from, int to) {
        for (int L = from; L <= to; ++L)
            applyTransitionStep(R, c.A, c.B, c.C, 10, L, effect, T, random);
    };
    auto columnFrom = [](const QImage& R, const QImage& source, int x) {
        for (int y = 0; y < R.height(); ++y)
            if (std::memcmp(R.constScanLine(y) + 3 * x, source.constScanLine(y) + 3 * x, 3) != 0)
                return false;
        return true;
    };

    { // LeftRight, W = 100, after step 3: B in columns 0 ... 29, A from 30 on.
        const Canvases c = canvases(100, 6);
        QImage R = c.A.copy();
        // W L / K = 30 at step 3, so columns 0 to 29 come from B.
        run(R, c, 2, 1, 3);
        for (int x = 0; x < 100; ++x)
            EXPECT_TRUE(columnFrom(R, x < 30 ? c.B : c.A, x)) << x;
    }
    { // RightLeft, W = 15: step 1 copies column 14 alone (x0 = 14, w = 2, clipped).
        const Canvases c = canvases(15, 9);
        QImage R = c.A.copy();
        run(R, c, 3, 1, 1);
        for (int x = 0; x < 15; ++x)
            EXPECT_TRUE(columnFrom(R, x == 14 ? c.B : c.A, x)) << x;
        // Step 3 alone copies columns 10 ... 13; column 14 shows B only because steps 1 and 2
        // put it there.
        QImage alone = c.A.copy();
        // At step 3, x0 = nearest(10.5) = 10 and w = nearest(4.5) = 4, both ties going to even,
        // which gives columns 10 to 13.
        run(alone, c, 3, 3, 3);
        for (int x = 0; x < 15; ++x)
            EXPECT_TRUE(columnFrom(alone, x >= 10 && x <= 13 ? c.B : c.A, x)) << x;
        run(R, c, 3, 2, 3);
        EXPECT_TRUE(columnFrom(R, c.B, 14));
    }
    { // CrossDissolve ties at L = 5: nearest(0.5) = 0, nearest(2.5) = 2.
        // The second pixel starts at byte 3: A gives 3 and B gives 2 there, so 25 / 10 ties and
        // gives 2.
        Canvases c{filled({2, 1}, QColor(1, 1, 1)), filled({2, 1}, QColor(0, 0, 0)), filled({2, 1}, Qt::white)};
        c.A.scanLine(0)[3] = 3;
        c.B.scanLine(0)[3] = 2;
        QImage R = c.A.copy();
        run(R, c, 0, 5, 5);
        EXPECT_EQ(R.constScanLine(0)[0], 0);
        EXPECT_EQ(R.constScanLine(0)[3], 2);
    }
    { // FadeOutIn: step 4 of A = 200 over C = 100 gives 120; step 5 is C everywhere.
        const Canvases c{filled({4, 3}, QColor(200, 200, 200)), filled({4, 3}, QColor(7, 8, 9)), filled({4, 3}, QColor(100, 100, 100))};
        QImage R = c.A.copy();
        run(R, c, 1, 4, 4);
        EXPECT_EQ(R.pixelColor(2, 1), QColor(120, 120, 120));
        run(R, c, 1, 5, 5);
        EXPECT_EQ(R, c.C);
    }
    { // RandomPoints, W = 10: 1, 3, 5, ... 17 points per row (t = L x L).
        const Canvases c = canvases(10, 4);
        QImage R = c.A.copy();
        T = 0;
        for (int L = 1; L <= 9; ++L) {
            // A replay generator starts at the current state and steps until it reaches the
            // engine's state; the number of steps is the number of draws taken.
            RefRandom counter{random.state()};
            run(R, c, 18, L, L);
            int draws = 0;
            while (counter.state != random.state()) {
                counter.next(10);
                ASSERT_LT(++draws, 1000);
            }
            // With W = 10, t = L x L, so step L adds L^2 - (L - 1)^2 = 2L - 1 points in each of
            // the 4 rows.
            EXPECT_EQ(draws, (2 * L - 1) * 4) << "step " << L;
            EXPECT_EQ(T, L * L);
        }
    }
    { // RandomBoxes, W = H = 64: 6 blocks at step 1, 518 over the nine steps.
        const Canvases c = canvases(64, 64);
        QImage R = c.A.copy();
        T = 0;
        RefRandom counter{random.state()};
        run(R, c, 19, 1, 1);
        EXPECT_EQ(T, 6);
        run(R, c, 19, 2, 9);
        EXPECT_EQ(T, 518);
        int draws = 0;
        while (counter.state != random.state()) {
            counter.next(64);
            ASSERT_LT(++draws, 5000);
        }
        // Each block takes two draws, x then y.
        EXPECT_EQ(draws, 2 * 518);
    }
    { // MoveRightLeft2, W = 95, step 7: A keeps columns 0 ... 28 (z = 29).
        const Canvases c = canvases(95, 3);
        QImage R = c.A.copy();
        // With z = 29, A keeps columns 0 to 28 in place, and column 29 shows B's column 0.
        run(R, c, 13, 7, 7);
        EXPECT_TRUE(columnFrom(R, c.A, 28));
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(R.constScanLine(y) + 3 * 29, c.B.constScanLine(y), 3), 0);
    }
}

TEST(TransitionEffects, RandomEffectsCopyNothingWhenTheRunningTotalIsAhead)
{
    // After a change of effect in mid-generation t - T may be negative: nothing is copied, T := t.
    const Canvases c = canvases(10, 10);
    QImage R = c.A.copy();
    RandomGenerator random;
    std::int64_t T = 1000;
    // With W = 10 at step 3, t = nearest(90 / 10) = 9; n = 9 - 1000 is negative, so nothing is
    // drawn, no number is taken, and T drops to 9.
    applyTransitionStep(R, c.A, c.B, c.C, 10, 3, 18, T, random);
    EXPECT_EQ(R, c.A);
    EXPECT_EQ(random.state(), 0u);
    EXPECT_EQ(T, 9);
    T = 1000;
    // For RandomBoxes, 100 / 64 = 1, so t = nearest(9 / 10) = 1, which again is below T.
    applyTransitionStep(R, c.A, c.B, c.C, 10, 3, 19, T, random);
    EXPECT_EQ(R, c.A);
    EXPECT_EQ(random.state(), 0u);
}

TEST(TransitionEffects, PixelsThatTheSecondCanvasHasNotReachedShowTheFirst)
{
    const int W = 40, H = 30;
    const Canvases c = canvases(W, H);
    for (int effect : {2, 6, 20, 22, 18, 19}) {
        QImage R = c.A.copy();
        RandomGenerator random;
        std::int64_t T = 0;
        for (int L = 1; L <= 9; ++L) {
            applyTransitionStep(R, c.A, c.B, c.C, 10, L, effect, T, random);
            // Case 6 places B's pixel (x + dx, y + dy) at (x, y), so B covers x < W - dx; the
            // other effects reach W L / K.
            const int reachW = effect == 6 ? W - W * (10 - L) / 10 : W * L / 10;
            const int reachH = effect == 6 ? H - H * (10 - L) / 10 : H * L / 10;
            // The same centre rectangle as the reference, since L x (W / 2) / 10 equals (L x cx) /
            // K here.
            const int rx = effect >= 20 ? W / 2 - L * (W / 2) / 10 : 0;
            const int ry = effect >= 20 ? H / 2 - L * (H / 2) / 10 : 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const QColor now = R.pixelColor(x, y);
                    if (effect == 18 || effect == 19) { // each pixel is A's or B's
                        ASSERT_TRUE(now == c.A.pixelColor(x, y) || now == c.B.pixelColor(x, y));
                        continue;
                    }
                    const bool reached = effect == 2 ? x < reachW
                                                     : x >= rx && x < rx + reachW && y >= ry && y < ry + reachH;
                    if (!reached) {
                        ASSERT_EQ(now, c.A.pixelColor(x, y)) << effect << " step " << L << " at " << x << "," << y;
                    }
                }
        }
    }
}

TEST(TransitionEffects, ScalingSamplesPixelCentresAndDrawsNothingForAnEmptyRectangle)
{
    const QImage source = makeTestImage(7, 5, 3);
    QImage same = filled({7, 5}, Qt::black);
    // Same-size scaling samples each source pixel once, so it is an exact copy.
    scaleNearestInto(same, source, 0, 0, 7, 5);
    EXPECT_EQ(same, source);
    QImage half = filled({7, 5}, Qt::black);
    const QImage before = half.copy();
    // A zero width or height draws nothing at all.
    scaleNearestInto(half, source, 2, 2, 0, 3);
    scaleNearestInto(half, source, 2, 2, 3, 0);
    EXPECT_EQ(half, before);
    QImage small = filled({3, 2}, Qt::black);
    scaleNearestInto(small, source, 0, 0, 3, 2);
    // Column d takes source column ((2d + 1) 7) div 6: 1, 3, 5; rows ((2d + 1) 5) div 4: 1, 3.
    const int columns[] = {1, 3, 5}, rows[] = {1, 3};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(small.pixelColor(x, y), source.pixelColor(columns[x], rows[y]));
}
