#pragma once

#include "LoadedImage.h"

#include <QImage>

namespace fw::imaging {

/// Turns a picture stored in one of the eight orientations of the TIFF and EXIF Orientation
/// tag upright. The value says where the stored first row and column belong:
///   1 top/left (as stored)  2 top/right (mirrored)  3 bottom/right (turned 180)
///   4 bottom/left (flipped) 5 left/top (transposed) 6 right/top (turn 90 clockwise)
///   7 right/bottom (transverse) 8 left/bottom (turn 90 counter-clockwise)
/// 5 to 8 swap width and height. Any other value leaves the picture as stored. The image
/// keeps its format (palette included); throws ImageError when memory runs out.
QImage orientUpright(const QImage& stored, int orientation);

/// The same for a loaded image, swapping the horizontal and vertical resolution with the axes.
void orientUpright(LoadedImage& loaded, int orientation);

} // namespace fw::imaging
