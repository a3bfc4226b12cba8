/*
 * Converts CIE L*a*b* TIFF pages into sRGB images. tiffLabReadable decides whether readTiffLab
 * handles a layout. readTiffLab decodes the page band by band through BandReader. For each row it
 * turns the raw samples into L*, a* and b* values, removes premultiplied alpha, and passes the
 * whole row to LabToSrgb, which yields B, G, R bytes. Those bytes are copied into a BGR888 row, or
 * packed with the kept alpha values into ARGB32.
 */
#include "TiffLab.h"

#include "../ImageLimits.h"
#include "../LabColour.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fw::imaging {

namespace {

/// The file's white point, or D50 (the Lab convention of the format's main writers) when it
/// names none.
LabToSrgb labConverter(TIFF* tif)
{
    float* white = nullptr;
    // The WhitePoint tag holds a chromaticity pair; only its first two floats are passed, and a
    // null pointer falls back to the default.
    if (TIFFGetField(tif, TIFFTAG_WHITEPOINT, &white) && white)
        return LabToSrgb(white[0], white[1]);
    return LabToSrgb();
}

} // namespace

bool tiffLabReadable(const TiffLayout& l)
{
    // Old-style JPEG and other depths fail this test and are handled elsewhere.
    return l.photometric == PHOTOMETRIC_CIELAB && l.compression != COMPRESSION_OJPEG && (l.bits == 8 || l.bits == 16)
           && l.samples >= 3
           && (l.sampleFormat == SAMPLEFORMAT_UINT || l.sampleFormat == SAMPLEFORMAT_INT);
}

QImage readTiffLab(TIFF* tif, const TiffLayout& l)
{
    const LabToSrgb convert = labConverter(tif);
    const bool alpha = l.samples > 3 && (l.alpha == EXTRASAMPLE_ASSOCALPHA || l.alpha == EXTRASAMPLE_UNASSALPHA);
    const bool premultiplied = alpha && l.alpha == EXTRASAMPLE_ASSOCALPHA;
    QImage image = allocateImage(l.width, l.height, alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    BandReader bands(tif, l);
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    const std::size_t spp = l.samples;
    const bool deep = l.bits == 16;
    // L* scaling: 255 in 8 bits or 65535 in 16 bits gives 100. For a* and b*, 16-bit values are in
    // 1/256ths, so -2560 gives -10.
    const double lScale = 100.0 / (deep ? 65535.0 : 255.0);
    const double abScale = deep ? 1.0 / 256.0 : 1.0;
    std::vector<double> lab(3 * std::size_t(l.width));
    std::vector<std::uint8_t> bgr(3 * std::size_t(l.width));
    // Left empty when there is no alpha sample.
    std::vector<int> alphas(alpha ? l.width : 0);
    for (std::uint32_t top = 0; top < l.height; top += bands.bandHeight()) {
        bands.load(top);
        const std::uint32_t rows = std::min(bands.bandHeight(), l.height - top);
        for (std::uint32_t r = 0; r < rows; ++r) {
            // Sample c of pixel x: unsigned for L* and alpha, two's complement for a* and b*.
            auto raw = [&](int c, std::uint32_t x) -> int {
                // Separate planes keep sample c in plane c at index x; contiguous rows interleave
                // the samples at x × spp + c.
                const std::uint8_t* row = separate ? bands.row(c, r) : bands.row(0, r);
                const std::size_t at = separate ? x : x * spp + std::size_t(c);
                if (deep) {
                    std::uint16_t v;
                    // memcpy avoids an unaligned read; libtiff has already put the bytes in
                    // machine order.
                    std::memcpy(&v, row + 2 * at, 2);
                    // a* and b* are reinterpreted as signed: 0x8000 becomes -32768, just as 0xFF
                    // becomes -1 in the 8-bit branch.
                    return (c == 1 || c == 2) ? int(std::int16_t(v)) : int(v);
                }
                return (c == 1 || c == 2) ? int(std::int8_t(row[at])) : int(row[at]);
            };
            for (std::uint32_t x = 0; x < l.width; ++x) {
                double* p = lab.data() + 3 * x;
                p[0] = raw(0, x) * lScale;
                p[1] = raw(1, x) * abScale;
                p[2] = raw(2, x) * abScale;
                if (alpha) {
                    // 16-bit alpha is rounded to 8 bits: 32768 gives 128. Alpha of 0 is skipped to
                    // avoid dividing by zero, and 255 needs no change.
                    const int a = deep ? (raw(3, x) * 255 + 32767) / 65535 : raw(3, x);
                    alphas[x] = a;
                    // Stored multiplied by the alpha: the colour is the stored one divided by it.
                    if (premultiplied && a > 0 && a < 255)
                        for (int c = 0; c < 3; ++c)
                            p[c] = p[c] * 255.0 / a;
                }
            }
            // One call converts the whole row of width pixels.
            convert.convert(lab.data(), bgr.data(), l.width);
            uchar* dst = image.scanLine(int(top + r));
            if (!alpha) {
                // bgr is exactly 3 × width bytes, the pixel content of a BGR888 row.
                std::memcpy(dst, bgr.data(), bgr.size());
                continue;
            }
            auto* argb = reinterpret_cast<QRgb*>(dst);
            // bgr holds B, G, R, so qRgba takes red from index 2 and blue from index 0.
            for (std::uint32_t x = 0; x < l.width; ++x)
                argb[x] = qRgba(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x], alphas[x]);
        }
    }
    return image;
}

} // namespace fw::imaging
