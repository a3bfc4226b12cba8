#pragma once

// The layout of a TIFF page and its pixel data as decoded rows: the pieces the sample readers
// (TiffRead.cpp, TiffLab.cpp) share.

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace fw::imaging {

/// The tags that decide how a page's samples are read.
struct TiffLayout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 1, bits = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = ORIENTATION_TOPLEFT, alpha = EXTRASAMPLE_UNSPECIFIED;
    std::uint16_t extraCount = 0, sampleFormat = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE;
    std::uint16_t inkSet = INKSET_CMYK;
    bool tiled = false;
};

/// Decoded rows in bands as the file stores them: a strip's rows, or a row of tiles. Samples
/// come as libtiff leaves them: packed most significant bit first below 8 bits, in the
/// machine's byte order from 16 bits up.
class BandReader {
public:
    /// Throws ImageError when the strips or tiles are invalid or too large to hold.
    BandReader(TIFF* tif, const TiffLayout& l);

    std::uint32_t bandHeight() const { return bandHeight_; }
    /// Row `r` (0-based inside the band starting at `top`) of a plane.
    const std::uint8_t* row(int plane, std::uint32_t r) const { return band_[std::size_t(plane)].get() + r * stride_; }

    /// Decodes the band of rows from `top`.
    void load(std::uint32_t top);

private:
    TIFF* tif_;
    const TiffLayout& l_;
    int planes_;
    std::uint32_t bandHeight_ = 1, tileWidth_ = 0;
    std::uint64_t stride_ = 0, tileRowBytes_ = 0;
    std::vector<std::unique_ptr<std::uint8_t[]>> band_;
    std::vector<std::uint8_t> tile_;
};

} // namespace fw::imaging
