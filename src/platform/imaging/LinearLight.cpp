/*
 * Encodes linear light as sRGB bytes through a table of 65536 results, built once on first use.
 * Each input is rounded to the nearest of 65535 steps and looked up.
 */
#include "LinearLight.h"

#include <array>
#include <cmath>

namespace fw::imaging {

namespace {

constexpr int kSteps = 65535;

const std::array<std::uint8_t, kSteps + 1>& table()
{
    static const std::array<std::uint8_t, kSteps + 1> t = [] {
        std::array<std::uint8_t, kSteps + 1> values{};
        for (int i = 0; i <= kSteps; ++i) {
            const double v = double(i) / kSteps;
            const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            values[std::size_t(i)] = std::uint8_t(std::lround(s * 255));
        }
        return values;
    }();
    return t;
}

} // namespace

std::uint8_t linearToSrgb8(double linear)
{
    // Also catches NaN, for which every comparison is false. Example: 0.5 rounds to entry 32768,
    // which gives 188.
    if (!(linear > 0))
        return 0;
    if (linear >= 1)
        return 255;
    return table()[std::size_t(std::lround(linear * kSteps))];
}

} // namespace fw::imaging
