#pragma once

#include <cstdint>

namespace fw::gif {

/// Whole-number arithmetic of the transition rules. Every quotient is an exact division of
/// whole numbers: floor cuts the fraction off, nearest goes to the nearest whole number with
/// exact halves going to the even neighbour (2.5 -> 2, 3.5 -> 4). Both work from the quotient
/// and remainder, never through floating point (std::round and lround send halves away from
/// zero).

/// floor(p / q) for p >= 0, q > 0.
constexpr std::int64_t floorDiv(std::int64_t p, std::int64_t q) { return p / q; }

/// nearest(p / q), halves to even, for p >= 0, q > 0.
constexpr std::int64_t nearestDiv(std::int64_t p, std::int64_t q)
{
    const std::int64_t quotient = p / q;
    const std::int64_t twice = 2 * (p % q);
    if (twice > q || (twice == q && (quotient & 1)))
        return quotient + 1;
    return quotient;
}

/// The split column of "MoveRightLeft2": (K - L) / K formed in 80-bit extended precision,
/// multiplied by W in the same precision and rounded to the nearest whole number (halves to
/// even). At L = 7 the quotient 0.3 is stored a little above 0.3, so some exact halves go up:
/// W = 95 gives 29 where exact arithmetic gives 28.
std::int64_t moveRightLeft2Split(int width, int L, int K);

} // namespace fw::gif
