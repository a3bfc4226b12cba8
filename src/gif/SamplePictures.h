#pragma once

#include <QImage>

namespace fw::gif {

/// The effects window's two sample pictures, drawn by the program itself: 150 x 109, 8-bit
/// palette (Format_Indexed8). The first is hills at dusk under a setting sun, the second a
/// sailing boat on a blue sea, so every effect's wipe, slide and zoom shows clearly.
QImage firstSamplePicture();
QImage secondSamplePicture();

constexpr int kSampleWidth = 150;
constexpr int kSampleHeight = 109;

} // namespace fw::gif
