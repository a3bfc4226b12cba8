#pragma once

#include <QImage>

#include <cstdint>

namespace fw::gif {

class RandomGenerator;

/// The effects window's rendering: eleven frames (L = 0 ... 10 of K = 10) of one effect at
/// 150 x 109 between the two sample pictures, with a white background canvas. Each rendering
/// starts afresh (R a copy of A, running total 0), so frame 0 is A and, for every effect that
/// reaches it, frame 10 is B. Draws from the program's generator like "Add" does.
class EffectsDemo {
public:
    static constexpr int kSteps = 10;
    static constexpr int kFrames = kSteps + 1;

    /// Any two pictures of one size; they are converted to 24 bits.
    EffectsDemo(const QImage& first, const QImage& second);
    /// With the built-in sample pictures.
    EffectsDemo();

    /// Starts a new rendering: R := A, T := 0.
    void restart();
    /// Frame L (0 ... 10) with `effect`; frames are rendered in order after restart().
    QImage renderFrame(int L, int effect, RandomGenerator& random);

    const QImage& first() const { return A_; }
    const QImage& second() const { return B_; }

private:
    QImage A_, B_, C_, R_;
    std::int64_t T_ = 0;
};

} // namespace fw::gif
