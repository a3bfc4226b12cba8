#include "FaxDecode.h"

#include "TiffIo.h"

#include "../ImageError.h"

#include <string>

namespace fw::imaging {

namespace {

/// A one-strip bilevel TIFF around the coded rows, so libtiff's fax decoder can read them.
ByteBuffer wrapInTiff(ByteView data, int width, int height, std::uint16_t compression)
{
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4;
    const std::uint32_t dataOffset = 8 + 2 + 10 * 12 + 4;
    const Entry entries[] = {
        {256, kLong, std::uint32_t(width)},
        {257, kLong, std::uint32_t(height)},
        {258, kShort, 1},                       // bits per sample
        {259, kShort, compression},
        {262, kShort, 0},                       // white is zero, black runs come out as ones
        {273, kLong, dataOffset},               // strip offset
        {277, kShort, 1},                       // samples per pixel
        {278, kLong, std::uint32_t(height)},    // rows per strip
        {279, kLong, std::uint32_t(data.size())},
        {292, kLong, 0},                        // T4 options: one-dimensional, no fill bits
    };
    ByteBuffer out;
    out.reserve(dataOffset + data.size());
    ByteWriter w(out);
    w.u8('I');
    w.u8('I');
    w.u16le(42);
    w.u32le(8);
    w.u16le(10);
    for (const Entry& e : entries) {
        w.u16le(e.tag);
        w.u16le(e.type);
        w.u32le(1);
        if (e.type == kShort) {
            w.u16le(std::uint16_t(e.value));
            w.u16le(0);
        } else {
            w.u32le(e.value);
        }
    }
    w.u32le(0);
    w.bytes(data.data(), data.size());
    return out;
}

std::vector<std::uint8_t> decodeAs(ByteView data, int width, int height, std::uint16_t compression)
{
    const ByteBuffer file = wrapInTiff(data, width, height, compression);
    TiffStream stream{ByteView(file)};
    TiffHandle handle(stream, "r");
    const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
    std::vector<std::uint8_t> packed(rowBytes * std::size_t(height));
    if (TIFFReadEncodedStrip(handle.get(), 0, packed.data(), tmsize_t(packed.size())) != tmsize_t(packed.size()))
        failTiff("cannot decode the Huffman-coded rows");
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]
                = (packed[std::size_t(y) * rowBytes + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
    return pixels;
}

} // namespace

std::vector<std::uint8_t> decodeModifiedHuffman(ByteView data, int width, int height)
{
    try {
        return decodeAs(data, width, height, COMPRESSION_CCITTFAX3);
    } catch (const ImageError& withEol) {
        // Rows coded without end-of-line codes: try once more as CCITT RLE.
        try {
            return decodeAs(data, width, height, COMPRESSION_CCITTRLE);
        } catch (const ImageError&) {
            throw withEol;
        }
    }
}

} // namespace fw::imaging
