#pragma once

#include "TiffBands.h"

#include <QImage>

namespace fw::imaging {

/// True for the CIE L*a*b* pages readTiffLab() takes: 8 or 16 bits, three colour samples.
bool tiffLabReadable(const TiffLayout& l);

/// A CIE L*a*b* page (PhotometricInterpretation 8) in sRGB, in the file's row order: L* from 0
/// to the largest unsigned value, a* and b* signed (16-bit values in 1/256ths), relative to the
/// file's WhitePoint or else D50 (see LabToSrgb). An alpha sample after the colours is kept.
QImage readTiffLab(TIFF* tif, const TiffLayout& l);

} // namespace fw::imaging
