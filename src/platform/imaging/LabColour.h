#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fw::imaging {

/// Turns CIE L*a*b* colours into sRGB as colour-managed readers do, through LittleCMS: the
/// values are taken relative to their white point (D50 unless the file names another), a
/// different white is adapted to D50 with the Bradford transform, and the D50 colours go to
/// sRGB with its own chromatic adaptation (relative colorimetric), so that L* 100 with a* and
/// b* 0 is white whatever the white point.
class LabToSrgb {
public:
    /// `whiteX`, `whiteY`: the white point's chromaticity; values that name no colour (not
    /// finite, outside 0 < x, y and x + y < 1) mean D50.
    explicit LabToSrgb(double whiteX = kD50x, double whiteY = kD50y);
    ~LabToSrgb();
    LabToSrgb(const LabToSrgb&) = delete;
    LabToSrgb& operator=(const LabToSrgb&) = delete;

    /// Converts `count` triples L* (0 to 100), a*, b* into `count` B, G, R byte triples, the
    /// order of QImage::Format_BGR888 rows.
    /// `lab` may be changed (it is scratch space for the white point adaptation).
    void convert(double* lab, std::uint8_t* bgr, std::size_t count) const;

    static constexpr double kD50x = 0.3457, kD50y = 0.3585;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fw::imaging
