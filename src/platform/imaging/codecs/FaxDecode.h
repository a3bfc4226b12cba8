#pragma once

#include "../Bytes.h"

#include <cstdint>
#include <vector>

namespace fw::imaging {

/// Decodes `height` rows of CCITT modified Huffman data `width` pixels wide with libtiff's fax
/// decoder: T.4 one-dimensional coding with end-of-line codes (as OS/2 bitmaps store it), or
/// without them, each row starting on a byte (TIFF's CCITT RLE). Returns one byte a pixel:
/// 1 where the code says black, 0 for white. Throws ImageError on damaged data.
std::vector<std::uint8_t> decodeModifiedHuffman(ByteView data, int width, int height);

} // namespace fw::imaging
