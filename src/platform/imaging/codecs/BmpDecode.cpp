// The BMP layouts beyond plain rows: run-length (RLE4, RLE8, OS/2 RLE24), OS/2 Huffman 1D,
// 64-bit linear-light pixels and bitmaps that hold a JPEG or PNG file.

#include "BmpFormat.h"

#include "Codec.h"
#include "FaxDecode.h"

#include "../ImageError.h"
#include "../ImageLimits.h"
#include "../LinearLight.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace fw::imaging::bmp {

void decodeRle(ByteView data, const Header& h, QImage& image)
{
    // The fill leaves index 0, or black for RLE24, in every pixel that a delta code skips or that
    // an early end of data never reaches.
    image.fill(0);
    const bool four = h.encoding == Encoding::Rle4;
    const bool rgb = h.encoding == Encoding::Rle24;
    // RLE24 pixels are three bytes in blue, green, red order, which is copied straight into a
    // BGR888 row; RLE8 and RLE4 write one palette index byte per pixel.
    const std::size_t pixelBytes = rgb ? 3 : 1;
    const std::int64_t w = h.width;
    std::int64_t x = 0, y = 0; // y counts stored rows, from the bottom
    ByteReader r(data, "compressed pixel data");
    auto put = [&](const std::uint8_t* p) {
        // A pixel beyond the width or height is dropped, but x still advances, so the rest of an
        // overlong run stays off the row.
        if (x < w && y < h.height)
            std::memcpy(image.scanLine(imageRow(h, y)) + x * std::int64_t(pixelBytes), p, pixelBytes);
        ++x;
    };
    while (y < h.height && !r.atEnd()) {
        const std::uint8_t count = r.u8();
        if (count > 0) {
            if (rgb) {
                // A run of one colour: blue, green, red.
                const std::uint8_t* p = r.bytes(3).data();
                for (int i = 0; i < count; ++i)
                    put(p);
                continue;
            }
            const std::uint8_t value = r.u8();
            for (int i = 0; i < count; ++i) {
                // An RLE4 run alternates the high and low nibble of its one byte: value 0x3A with
                // count 3 gives indices 3, A, 3.
                const std::uint8_t index = four ? ((i & 1) ? value & 0x0f : value >> 4) : value;
                put(&index);
            }
            continue;
        }
        const std::uint8_t code = r.u8();
        if (code == 0) { // end of line
            x = 0;
            ++y;
        } else if (code == 1) { // end of bitmap
            break;
        } else if (code == 2) { // delta
            // Delta moves right and up, because y counts stored rows from the bottom; targets
            // outside the image only make put discard pixels.
            x += r.u8();
            y += r.u8();
        } else { // absolute run of `code` pixels, padded to 16 bits
            // The byte length of an absolute run of code 5 is 3 for RLE4, 5 for RLE8 and 15 for
            // RLE24; an odd length is followed by one pad byte.
            const std::size_t bytes = four ? (code + 1u) / 2 : code * pixelBytes;
            ByteView run = r.bytes(bytes);
            for (int i = 0; i < code; ++i) {
                if (four) {
                    const std::uint8_t index = (i & 1) ? run[std::size_t(i / 2)] & 0x0f : run[std::size_t(i / 2)] >> 4;
                    put(&index);
                } else {
                    put(run.data() + std::size_t(i) * pixelBytes);
                }
            }
            // The min lets a stream that ends without its last pad byte finish without a read
            // error.
            if (bytes & 1)
                r.skip(std::min<std::size_t>(1, r.remaining()));
        }
    }
}

void decodeHuffman(ByteView data, const Header& h, QImage& image)
{
    // The vector holds one 0 or 1 byte per pixel, stored row by stored row, so each row copies
    // unchanged into an Indexed8 row.
    const std::vector<std::uint8_t> pixels = decodeModifiedHuffman(data, int(h.width), int(h.height));
    for (std::int64_t y = 0; y < h.height; ++y)
        std::memcpy(image.scanLine(imageRow(h, y)), pixels.data() + std::size_t(y * h.width), std::size_t(h.width));
}

QImage decode64(ByteView pixels, const Header& h, std::size_t stride)
{
    // Colour samples are linear light, encoded for display here; alpha is scaled.
    auto toSrgb = [](int level) { return linearToSrgb8(level / 8192.0); };
    auto level = [](const std::uint8_t* p) {
        // The sample is a little-endian signed 16-bit value; clamping to 0..8192 keeps only 0.0 to
        // 1.0 in 2.13 fixed point.
        return std::clamp(int(std::int16_t(std::uint16_t(p[0] | p[1] << 8))), 0, 8192);
    };
    QImage image = allocateImage(h.width, h.height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (std::int64_t y = 0; y < h.height; ++y) {
        const std::uint8_t* src = pixels.data() + stride * std::size_t(y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(imageRow(h, y)));
        for (std::int64_t x = 0; x < h.width; ++x, src += 8) {
            // Alpha is rounded to 0..255: level 8192 gives 255, and 4096 gives
            // (4096*255+4096)/8192 = 128.
            const int a = (level(src + 6) * 255 + 4096) / 8192;
            anyAlpha |= a != 0;
            // The channels are stored as blue at offset 0, green at 2, red at 4 and alpha at 6.
            dst[x] = qRgba(toSrgb(level(src + 4)), toSrgb(level(src + 2)), toSrgb(level(src)), a);
        }
    }
    // An alpha channel that is zero everywhere holds nothing: show the picture.
    if (!anyAlpha)
        return image.convertToFormat(QImage::Format_BGR888);
    return image;
}

QImage decodeEmbedded(ByteView data, const Header& h)
{
    const bool png = h.encoding == Encoding::Png;
    const Codec* codec = codecFor(png ? ImageFormat::Png : ImageFormat::Jpeg);
    const char* kind = png ? "PNG" : "JPEG";
    // The embedded data is sniffed before it is read, so a payload of the wrong kind gets a clear
    // message.
    if (!codec || !codec->read || !codec->sniff || !codec->sniff(data.first(std::min(data.size(), kSniffBytes))))
        throw ImageError(std::string("the bitmap says it holds a ") + kind + " image, but its data is not one");
    try {
        return codec->read(data).image;
    } catch (const ImageError& e) {
        // The codec's message is kept but prefixed, so the error says the failure came from inside
        // a bitmap.
        throw ImageError(std::string("the ") + kind + " image inside the bitmap cannot be read: " + e.what());
    }
}

} // namespace fw::imaging::bmp
