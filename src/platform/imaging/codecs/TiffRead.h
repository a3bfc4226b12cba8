#pragma once

#include "../Bytes.h"
#include "../LoadedImage.h"

namespace fw::imaging {

/// Decodes the first page of a TIFF file held in memory, upright. Throws ImageError.
LoadedImage readTiffData(ByteView data);

} // namespace fw::imaging
