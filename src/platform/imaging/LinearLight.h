#pragma once

#include <cstdint>

namespace fw::imaging {

/// A linear-light intensity (0 to 1; less is 0, more is 1, NaN is 0) encoded with the sRGB
/// transfer curve as an 8-bit value, for formats that store light linearly (Photoshop's 32-bit
/// documents, 64-bit bitmaps).
std::uint8_t linearToSrgb8(double linear);

} // namespace fw::imaging
