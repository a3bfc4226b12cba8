/*
 * Finds the Orientation value in an EXIF block by reading the TIFF byte-order mark, the number 42
 * and the twelve-byte entries of the first directory. Any read past the end of the block throws
 * ImageError, which is caught here and gives 0.
 */
#include "ExifOrientation.h"

#include <cstring>

namespace fw::imaging {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

} // namespace

int exifOrientation(ByteView block)
{
    try {
        ByteReader r(block, "EXIF block");
        const std::uint8_t first = r.u8(), second = r.u8();
        bool big = false;
        if (first == 'M' && second == 'M')
            big = true;
        else if (!(first == 'I' && second == 'I'))
            return 0;
        // Every later number is read in the byte order that the header named.
        auto u16 = [&] { return big ? r.u16be() : r.u16le(); };
        auto u32 = [&] { return big ? r.u32be() : r.u32le(); };
        if (u16() != 42)
            return 0;
        // The first directory's offset counts from the start of the block, which is the TIFF
        // header.
        r.seek(u32());
        const std::uint16_t count = u16();
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::uint16_t tag = u16(), type = u16();
            const std::uint32_t n = u32();
            const std::uint16_t value = u16(); // a SHORT sits in the first two bytes of the value field
            // Skipping the rest of the four-byte value field puts the reader at the start of the
            // next entry.
            r.skip(2);
            if (tag != kOrientationTag)
                continue;
            if (type != kShortType || n < 1 || value < 1 || value > 8)
                return 0;
            return value;
        }
    } catch (const ImageError&) {
    }
    return 0;
}

int exifOrientationOfApp1(ByteView app1)
{
    // Six bytes of EXIF signature come first, and the TIFF header follows them.
    if (app1.size() < 6 || std::memcmp(app1.data(), "Exif\0\0", 6) != 0)
        return 0;
    return exifOrientation(app1.subspan(6));
}

} // namespace fw::imaging
