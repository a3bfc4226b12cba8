#pragma once

#include <cstdint>

namespace fw::gif {

/// The program's one random number generator: a 32-bit linear congruential state that starts
/// at 0 and is never seeded, advanced as S := S x 134775813 + 1 (mod 2^32). Random(n) returns
/// (S x n) div 2^32 with the new S, a whole number in 0 ... n - 1.
///
/// The application makes one and hands it to every user (the transition generator and the
/// effects window), so they draw from one sequence; tests make their own. Not thread-safe:
/// user-interface thread only.
class RandomGenerator {
public:
    /// A whole number in 0 ... n - 1 (0 when n is 0).
    std::uint32_t Random(std::uint32_t n)
    {
        state_ = state_ * 134775813u + 1u;
        return std::uint32_t((std::uint64_t(state_) * n) >> 32);
    }

    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t state) { state_ = state; }

private:
    std::uint32_t state_ = 0;
};

} // namespace fw::gif
