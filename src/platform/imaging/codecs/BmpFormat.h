#pragma once

// What the BMP reader knows of a file once its headers are read; shared by BmpCodec.cpp (the
// headers, plain pixels and writing) and BmpDecode.cpp (the compressed and unusual layouts).

#include "../Bytes.h"
#include "../Resolution.h"

#include <QImage>
#include <QList>

#include <cstdint>

namespace fw::imaging::bmp {

/// How the pixels are stored, with the compression codes of both families told apart.
enum class Encoding {
    Raw,       ///< BI_RGB: palette indices or fixed 16/24/32/64-bit layouts
    Bitfields, ///< BI_BITFIELDS / BI_ALPHABITFIELDS: channels under masks
    Rle8,
    Rle4,
    Rle24,     ///< OS/2 2.x
    Huffman1D, ///< OS/2 2.x, 1-bit: CCITT modified Huffman
    Jpeg,      ///< a whole JPEG file instead of pixels
    Png,       ///< a whole PNG file instead of pixels
};

struct Header {
    std::uint32_t size = 0;  ///< of the information header
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bits = 0;
    Encoding encoding = Encoding::Raw;
    std::uint32_t masks[4] = {0, 0, 0, 0}; ///< red, green, blue, alpha
    bool alphaMask = false;                ///< the header itself holds an alpha mask (or says so)
    std::uint32_t coloursUsed = 0;
    bool os2Core = false;                  ///< 12-byte header: palette entries of 3 bytes
    Resolution dpi;
};

/// Row index in the image for the n-th stored row.
inline int imageRow(const Header& h, std::int64_t stored) { return int(h.topDown ? stored : h.height - 1 - stored); }

/// RLE8, RLE4 (into an Indexed8 image) and RLE24 (into a BGR888 image). Pixels that delta codes
/// skip or that an early end leaves out are index 0 / black.
void decodeRle(ByteView data, const Header& h, QImage& image);

/// OS/2 Huffman 1D into an Indexed8 image (index 1 where the code says black).
void decodeHuffman(ByteView data, const Header& h, QImage& image);

/// 64 bits a pixel: blue, green, red, alpha as signed 2.13 fixed point in linear light.
QImage decode64(ByteView pixels, const Header& h, std::size_t stride);

/// The JPEG or PNG file a bitmap holds, read with that format's codec.
QImage decodeEmbedded(ByteView data, const Header& h);

} // namespace fw::imaging::bmp
