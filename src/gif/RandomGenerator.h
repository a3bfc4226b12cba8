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

    /// `count` calls of Random(n), handing each result to `use` in order. The same results and
    /// final state as the calls one by one, computed on two interleaved chains (S(k+2) =
    /// a^2 S(k) + a + 1), which halves the wait on the multiply of each step.
    template <class Use>
    void RandomMany(std::uint32_t n, std::uint64_t count, Use&& use)
    {
        RandomPairs(n, n, count / 2, [&](std::uint32_t first, std::uint32_t second) {
            use(first);
            use(second);
        });
        if (count % 2)
            use(Random(n));
    }

    /// `pairs` times Random(n1) then Random(n2), handing each pair to `use` in order; the same
    /// as the calls one by one (see RandomMany).
    template <class Use>
    void RandomPairs(std::uint32_t n1, std::uint32_t n2, std::uint64_t pairs, Use&& use)
    {
        constexpr std::uint32_t a = 134775813u;
        constexpr std::uint32_t a2 = a * a, c2 = a + 1u;
        std::uint32_t first = state_ * a + 1u;
        std::uint32_t second = first * a + 1u;
        for (std::uint64_t i = 0; i < pairs; ++i) {
            use(std::uint32_t((std::uint64_t(first) * n1) >> 32), std::uint32_t((std::uint64_t(second) * n2) >> 32));
            state_ = second;
            first = first * a2 + c2;
            second = second * a2 + c2;
        }
    }

    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t state) { state_ = state; }

private:
    std::uint32_t state_ = 0;
};

} // namespace fw::gif
