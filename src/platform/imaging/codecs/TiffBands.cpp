/*
 * Decodes a TIFF page one band at a time, where a band is one strip's rows or one row of tiles,
 * into a separate buffer per sample plane. The constructor reads the strip or tile geometry, fixes
 * the row stride and allocates the band buffers. load(top) fills those buffers, and row() reads
 * them. Callers construct the reader once, then call load for each top from 0 upward in steps of
 * bandHeight(), reading rows only after each load.
 */
#include "TiffBands.h"

#include "TiffIo.h"

#include "../ImageError.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace fw::imaging {

namespace {

// Cap on one plane's band buffer: 2^30 bytes.
constexpr std::uint64_t kMaxBandBytes = std::uint64_t(1) << 30;

} // namespace

BandReader::BandReader(TIFF* tif, const TiffLayout& l)
    : tif_(tif), l_(l), planes_(l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1)
{
    // With separate planes each plane holds one sample per pixel; contiguous data interleaves all
    // of them.
    const std::uint64_t perPlane = l.planar == PLANARCONFIG_SEPARATE ? 1 : l.samples;
    if (l.tiled) {
        std::uint32_t tw = 0, th = 0;
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0
            || th == 0 || tw > 65536 || th > 65536)
            failTiff("invalid tile size");
        tileWidth_ = tw;
        bandHeight_ = th;
        // Bytes in one row of a tile, rounded up: 256 wide × 3 samples × 8 bits gives 768.
        tileRowBytes_ = (std::uint64_t(tw) * perPlane * l.bits + 7) / 8;
        // Tiles across, rounded up: width 1000 with 256-wide tiles gives 4, so the stride is 3072
        // and keeps the last tile's padding.
        const std::uint64_t across = (std::uint64_t(l.width) + tw - 1) / tw;
        stride_ = across * tileRowBytes_;
        // The copy in load relies on each decoded tile being exactly tileRowBytes_ × th bytes.
        if (TIFFTileSize64(tif) != tileRowBytes_ * th)
            failTiff("invalid tile layout");
        tile_.resize(std::size_t(tileRowBytes_ * th));
    } else {
        std::uint32_t rows = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        // Bounded to at least 1 so the band loop advances, and to at most the height so one strip
        // covers the page.
        bandHeight_ = std::clamp<std::uint32_t>(rows, 1, l.height);
        stride_ = (std::uint64_t(l.width) * perPlane * l.bits + 7) / 8;
    }
    // Never more than the largest buffer libtiff itself may allocate; left uninitialised,
    // so a forged size costs address space, not memory, until the data fails to decode.
    const std::uint64_t bytes = stride_ * bandHeight_;
    if (bytes > kMaxBandBytes)
        throw ImageError("strips or tiles too large (" + std::to_string(bytes) + " bytes)");
    for (int p = 0; p < planes_; ++p)
        band_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(bytes)));
}

void BandReader::load(std::uint32_t top)
{
    for (int p = 0; p < planes_; ++p) {
        std::uint8_t* plane = band_[std::size_t(p)].get();
        if (!l_.tiled) {
            const std::uint32_t strip = TIFFComputeStrip(tif_, top, std::uint16_t(p));
            // The last strip can be short: height 100, bands of 64 and top 64 decode 36 rows.
            const std::uint32_t rows = std::min(bandHeight_, l_.height - top);
            if (TIFFReadEncodedStrip(tif_, strip, plane, tmsize_t(stride_ * rows)) < 0)
                failTiff("cannot decode the TIFF image data");
            continue;
        }
        // n counts tiles across and places tile n at byte n × tileRowBytes_ of each band row.
        for (std::uint32_t x = 0, n = 0; x < l_.width; x += tileWidth_, ++n) {
            const std::uint32_t tile = TIFFComputeTile(tif_, x, top, 0, std::uint16_t(p));
            if (TIFFReadEncodedTile(tif_, tile, tile_.data(), tmsize_t(tile_.size())) < 0)
                failTiff("cannot decode the TIFF image data");
            // A tile always holds bandHeight_ rows, even below the image's last row.
            for (std::uint32_t r = 0; r < bandHeight_; ++r)
                std::memcpy(plane + r * stride_ + n * tileRowBytes_, tile_.data() + r * tileRowBytes_,
                            std::size_t(tileRowBytes_));
        }
    }
}

} // namespace fw::imaging
