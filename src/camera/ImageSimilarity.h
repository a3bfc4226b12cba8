#pragma once

#include <QImage>
#include <QSize>

namespace fw::camera {

/// How alike two pictures are, from 0 to 1 (1: the same). Over the common top-left area of
/// W x H pixels (the smaller width and the smaller height):
///
///     Y = (21 red + 71 green + 8 blue) / 100   in whole numbers, for each picture
///     s = 1 - (sum of |Y_A - Y_B| / 255) / (W x H)
///
/// Pictures that are not 24-bit RGB (Format_BGR888 or Format_RGB888) give 0. Pictures without
/// a common pixel (a null picture) give 1: there is no difference to see. The differences are
/// summed exactly as whole numbers and divided once, so the result is the same whatever the
/// order of the pixels.
double ImageSimilarity(const QImage& a, const QImage& b);

/// The luminance the comparison uses.
constexpr int luminance(int red, int green, int blue) { return (21 * red + 71 * green + 8 * blue) / 100; }

} // namespace fw::camera
