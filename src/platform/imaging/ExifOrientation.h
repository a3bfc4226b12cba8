#pragma once

#include "Bytes.h"

namespace fw::imaging {

/// The Orientation tag (1 to 8) of the first image directory of an EXIF block, given from its
/// TIFF header on ("II*\0" or "MM\0*"), or 0 when the block has none or is damaged. Damage
/// in the metadata never stops a picture from being read.
int exifOrientation(ByteView tiffBlock);

/// The same for the payload of a JPEG APP1 segment, which starts "Exif\0\0".
int exifOrientationOfApp1(ByteView app1);

} // namespace fw::imaging
