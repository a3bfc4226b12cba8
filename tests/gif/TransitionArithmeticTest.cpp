#include "gif/RandomGenerator.h"
#include "gif/TransitionArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace fw::gif;

namespace {

using u128 = unsigned __int128;

/// Rounds a positive value v x 2^-e to `bits` significant bits, halves to even; returns the
/// rounded value at the same scale e.
u128 roundToBits(u128 v, int bits)
{
    int length = 0;
    for (u128 t = v; t; t >>= 1)
        ++length;
    if (length <= bits)
        return v;
    const int shift = length - bits;
    const u128 kept = v >> shift;
    const u128 rest = v & ((u128(1) << shift) - 1);
    const u128 half = u128(1) << (shift - 1);
    u128 rounded = kept;
    if (rest > half || (rest == half && (kept & 1)))
        ++rounded;
    return rounded << shift;
}

/// An exact emulation of the 80-bit rule: (K - L) / K rounded to a 64-bit mantissa, times W
/// rounded to a 64-bit mantissa, then to a whole number with halves to even. Pure integers.
std::int64_t emulatedSplit(int W, int L, int K)
{
    if (L == K || W == 0)
        return 0;
    // Scale e with 2^63 <= (K - L) 2^e / K < 2^64, and one guard step to round the quotient.
    int e = 0;
    while ((u128(K - L) << (e + 1)) / u128(K) < (u128(1) << 63))
        ++e;
    ++e;
    const u128 numerator = u128(K - L) << e; // (K - L) 2^e, e <= 68 keeps it within 128 bits
    u128 m = numerator / u128(K);
    const u128 r = numerator % u128(K);
    if (2 * r > u128(K) || (2 * r == u128(K) && (m & 1)))
        ++m;
    if (m >> 64) { // rounding carried into a 65th bit
        m >>= 1;
        --e;
    }
    const u128 product = roundToBits(m * u128(W), 64);
    const u128 whole = product >> e;
    const u128 fraction = product & ((u128(1) << e) - 1);
    const u128 half = u128(1) << (e - 1);
    std::int64_t z = std::int64_t(whole);
    if (fraction > half || (fraction == half && (whole & 1)))
        ++z;
    return z;
}

/// nearest(p / q) written another way: floor((2p + q) / 2q), one less on an exact tie with an
/// odd result.
std::int64_t nearestOther(std::int64_t p, std::int64_t q)
{
    const std::int64_t n = (2 * p + q) / (2 * q);
    if ((2 * p + q) % (2 * q) == 0 && (n & 1))
        return n - 1;
    return n;
}

} // namespace

TEST(TransitionArithmetic, NearestGoesToTheEvenNeighbourOnHalves)
{
    const struct {
        std::int64_t p, q, nearest, floor;
    } cases[] = {
        {5, 10, 0, 0},   {15, 10, 2, 1},  {25, 10, 2, 2},  {35, 10, 4, 3}, {135, 10, 14, 13}, {327, 10, 33, 32},
        {45, 10, 4, 4},  {46, 10, 5, 4},  {44, 10, 4, 4},  {0, 7, 0, 0},   {7, 7, 1, 1},      {1, 2, 0, 0},
        {3, 2, 2, 1},    {5184, 10, 518, 518}, {81, 10, 8, 8}, {1215, 10, 122, 121},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearestDiv(c.p, c.q), c.nearest) << c.p << "/" << c.q;
        EXPECT_EQ(floorDiv(c.p, c.q), c.floor) << c.p << "/" << c.q;
    }
    for (std::int64_t q = 1; q <= 20; ++q)
        for (std::int64_t p = 0; p <= 400; ++p)
            ASSERT_EQ(nearestDiv(p, q), nearestOther(p, q)) << p << "/" << q;
}

TEST(TransitionArithmetic, MoveRightLeft2FollowsEightyBitRoundingOverTheWholeTable)
{
    int differences = 0, largest = 0;
    bool onlyAtSeven = true;
    for (int W = 1; W <= 9999; ++W) {
        for (int L = 0; L <= 10; ++L) {
            const std::int64_t z = moveRightLeft2Split(W, L, 10);
            ASSERT_EQ(z, emulatedSplit(W, L, 10)) << "W " << W << " L " << L;
            if (z != nearestDiv(std::int64_t(W) * (10 - L), 10)) {
                ++differences;
                largest = W;
                onlyAtSeven = onlyAtSeven && L == 7;
            }
        }
    }
    EXPECT_EQ(differences, 166);
    EXPECT_TRUE(onlyAtSeven);
    EXPECT_EQ(largest, 6815);
    EXPECT_EQ(moveRightLeft2Split(95, 7, 10), 29); // 28.5 exactly would give 28
    EXPECT_EQ(nearestDiv(95 * 3, 10), 28);
}

TEST(TransitionArithmetic, DoublePrecisionWouldDifferAtStepThreeToo)
{
    // The reason the rule needs the extended format: in double, 0.7 x 45 rounds to 31.
    volatile double fraction = 7.0 / 10.0;
    volatile double product = fraction * 45.0;
    EXPECT_EQ(std::int64_t(std::nearbyint(product)), 31);
    EXPECT_EQ(moveRightLeft2Split(45, 3, 10), 32);
    EXPECT_EQ(nearestDiv(45 * 7, 10), 32);
}

TEST(RandomGenerator, StartsAtZeroAndFollowsTheCongruence)
{
    RandomGenerator random;
    EXPECT_EQ(random.state(), 0u);
    const std::uint32_t states[] = {1u, 134775814u, 3698175007u, 870078620u};
    for (std::uint32_t expected : states) {
        random.Random(1);
        EXPECT_EQ(random.state(), expected);
    }
    RandomGenerator fresh;
    const std::uint32_t draws[] = {0, 4, 129, 30, 40, 100, 47, 24};
    for (std::uint32_t expected : draws)
        EXPECT_EQ(fresh.Random(150), expected);
    EXPECT_EQ(fresh.Random(0), 0u);
}
