#include "TransitionArithmetic.h"

#include <cfloat>
#include <cmath>

namespace fw::gif {

// The rule depends on the 64-bit mantissa of the x87 extended format.
static_assert(LDBL_MANT_DIG == 64, "MoveRightLeft2 needs 80-bit extended long double");

std::int64_t moveRightLeft2Split(int width, int L, int K)
{
    // volatile keeps each step in memory at extended precision, as the rule forms it, whatever
    // the optimiser would fuse.
    volatile long double fraction = static_cast<long double>(K - L) / static_cast<long double>(K);
    volatile long double product = fraction * static_cast<long double>(width);
    return static_cast<std::int64_t>(rintl(product));
}

} // namespace fw::gif
