// Reading TIFF: the first page, upright whatever its Orientation tag.
//
// Three ways in, chosen by the layout:
//  - fast paths for the common strips: 8-bit RGB(A), palette and grey of 1 to 16 bits;
//  - our own sample reader for bilevel, grey, palette, RGB and CMYK at any integer depth from
//    1 to 32 bits, 16/32/64-bit floating point, strips or tiles, contiguous or separate planes,
//    with any compression libtiff decodes;
//  - CIE L*a*b* of 8 and 16 bits converted to sRGB through LittleCMS (TiffLab.cpp);
//  - libtiff's RGBA conversion for the colour models that need its colour science: YCbCr,
//    old- and new-style JPEG with YCbCr, LogLuv, other L*a*b* depths.
// SampleFormat 4 (void: no meaning given) is read as unsigned integers, as other readers do.

#include "TiffRead.h"

#include "TiffBands.h"
#include "TiffIo.h"
#include "TiffLab.h"

#include "../ImageLimits.h"
#include "../Orientation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fw::imaging {

namespace {

Resolution readResolution(TIFF* tif)
{
    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y))
        return {};
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (!std::isfinite(x) || !std::isfinite(y) || x <= 0 || y <= 0)
        return {};
    if (unit == RESUNIT_INCH)
        return {double(x), double(y)};
    if (unit == RESUNIT_CENTIMETER)
        return {x * 2.54, y * 2.54};
    return {};
}

void readScanline(TIFF* tif, void* buffer, std::uint32_t row)
{
    if (TIFFReadScanline(tif, buffer, row, 0) < 0)
        failTiff("cannot decode the TIFF image data");
}

/// A 16-bit value scaled to 8 bits with rounding.
int to8(unsigned v) { return int((v * 255u + 32767u) / 65535u); }

/// The colour map as 8-bit colours: `count` entries (1 << bits).
std::vector<QRgb> readColourMap(TIFF* tif, std::size_t count)
{
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        failTiff("missing colour map");
    // Some writers store 8-bit values in the 16-bit colour map.
    bool eightBit = true;
    for (std::size_t i = 0; i < count && eightBit; ++i)
        eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    std::vector<QRgb> colours(count);
    for (std::size_t i = 0; i < count; ++i)
        colours[i] = eightBit ? qRgb(red[i], green[i], blue[i]) : qRgb(to8(red[i]), to8(green[i]), to8(blue[i]));
    return colours;
}

// ---------------------------------------------------------------------------------------------
// Fast paths: contiguous strips in the most common layouts.

/// Palette, greyscale or bilevel with 1, 2, 4, 8 or 16 bits: one index per pixel.
QImage readIndexed(TIFF* tif, const TiffLayout& l)
{
    QList<QRgb> palette;
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        const std::vector<QRgb> colours = readColourMap(tif, std::size_t(1) << l.bits);
        palette = QList<QRgb>(colours.begin(), colours.end());
    } else {
        palette = greyPalette(l.bits == 16 ? 256 : 1 << l.bits);
        if (l.photometric == PHOTOMETRIC_MINISWHITE)
            std::reverse(palette.begin(), palette.end());
    }
    QImage image = allocateImage(l.width, l.height, QImage::Format_Indexed8);
    image.setColorTable(palette);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    const std::size_t needed = (std::size_t(l.width) * l.bits + 7) / 8;
    if (scanline <= 0 || std::size_t(scanline) < needed)
        failTiff("invalid TIFF scanline size");
    std::vector<std::uint8_t> row(static_cast<std::size_t>(scanline));
    const int perByte = l.bits < 8 ? 8 / l.bits : 1;
    const std::uint8_t mask = std::uint8_t((1 << std::min<int>(l.bits, 8)) - 1);
    for (std::uint32_t y = 0; y < l.height; ++y) {
        readScanline(tif, row.data(), y);
        std::uint8_t* dst = image.scanLine(int(y));
        if (l.bits == 8) {
            std::memcpy(dst, row.data(), l.width);
        } else if (l.bits == 16) {
            const auto* src = reinterpret_cast<const std::uint16_t*>(row.data()); // native order after libtiff
            for (std::uint32_t x = 0; x < l.width; ++x)
                dst[x] = std::uint8_t(to8(src[x]));
        } else {
            for (std::uint32_t x = 0; x < l.width; ++x) {
                const int shift = 8 - l.bits * int(x % perByte + 1);
                dst[x] = std::uint8_t((row[x / perByte] >> shift) & mask);
            }
        }
    }
    return image;
}

/// 8-bit RGB, or RGB with one alpha sample, interleaved in strips.
QImage readRgb8(TIFF* tif, const TiffLayout& l, bool withAlpha)
{
    QImage image = allocateImage(l.width, l.height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0 || std::size_t(scanline) < std::size_t(l.width) * l.samples)
        failTiff("invalid TIFF scanline size");
    std::vector<std::uint8_t> row(static_cast<std::size_t>(scanline));
    for (std::uint32_t y = 0; y < l.height; ++y) {
        readScanline(tif, row.data(), y);
        const std::uint8_t* src = row.data();
        std::uint8_t* dst = image.scanLine(int(y));
        if (withAlpha) {
            auto* argb = reinterpret_cast<QRgb*>(dst);
            for (std::uint32_t x = 0; x < l.width; ++x, src += l.samples) {
                const int a = src[3];
                if (l.alpha == EXTRASAMPLE_ASSOCALPHA && a != 0 && a != 255) // stored premultiplied
                    argb[x] = qRgba(std::min(255, (src[0] * 255 + a / 2) / a), std::min(255, (src[1] * 255 + a / 2) / a),
                                    std::min(255, (src[2] * 255 + a / 2) / a), a);
                else
                    argb[x] = qRgba(src[0], src[1], src[2], a);
            }
        } else {
            for (std::uint32_t x = 0; x < l.width; ++x, src += l.samples, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// The sample reader: any depth, strips or tiles, either planar configuration.

/// Reads one sample of a decoded row and scales it to 8 bits.
class SampleScaler {
public:
    SampleScaler(int bits, std::uint16_t format, bool byteSwapped)
        : bits_(bits), swapped24_(byteSwapped), format_(format == SAMPLEFORMAT_INT && bits < 2 ? SAMPLEFORMAT_UINT : format)
    {
        if (format_ == SAMPLEFORMAT_IEEEFP)
            max_ = 1;
        else if (format_ == SAMPLEFORMAT_INT)
            max_ = (std::uint64_t(1) << (bits - 1)) - 1;
        else
            max_ = (std::uint64_t(1) << bits) - 1;
    }

    /// The raw value of sample `index` (unsigned or two's complement bits; libtiff has put
    /// 16-, 24-, 32- and 64-bit samples in the machine's byte order).
    std::uint64_t raw(const std::uint8_t* row, std::uint64_t index) const
    {
        switch (bits_) {
        case 8: return row[index];
        case 16: { std::uint16_t v; std::memcpy(&v, row + 2 * index, 2); return v; }
        case 32: { std::uint32_t v; std::memcpy(&v, row + 4 * index, 4); return v; }
        case 64: { std::uint64_t v; std::memcpy(&v, row + 8 * index, 8); return v; }
        case 24: {
            // Most significant byte first as the file holds them, the way ImageMagick (their
            // main writer) stores 24-bit samples in either byte order; libtiff has reversed the
            // bytes when the file's order is not the machine's.
            const std::uint8_t* p = row + 3 * index;
            return swapped24_ ? p[0] | p[1] << 8 | std::uint32_t(p[2]) << 16 : p[2] | p[1] << 8 | std::uint32_t(p[0]) << 16;
        }
        default: break;
        }
        // Other depths are packed most significant bit first.
        const std::uint64_t bit = index * std::uint64_t(bits_);
        const std::uint8_t* p = row + bit / 8;
        const int skip = int(bit % 8);
        const int span = (skip + bits_ + 7) / 8;
        std::uint64_t acc = 0;
        for (int i = 0; i < span; ++i)
            acc = acc << 8 | p[i];
        return (acc >> (span * 8 - skip - bits_)) & ((std::uint64_t(1) << bits_) - 1);
    }

    std::uint8_t operator()(const std::uint8_t* row, std::uint64_t index) const
    {
        const std::uint64_t v = raw(row, index);
        if (format_ == SAMPLEFORMAT_IEEEFP)
            return fromFloat(v);
        if (format_ == SAMPLEFORMAT_INT) {
            // Negative values show black, as the sample's intensity can be no less than none.
            if (v >> (bits_ - 1) & 1)
                return 0;
        }
        return std::uint8_t((v * 255 + max_ / 2) / max_);
    }

private:
    std::uint8_t fromFloat(std::uint64_t v) const
    {
        double f = 0;
        if (bits_ == 32) {
            float x;
            const auto b = std::uint32_t(v);
            std::memcpy(&x, &b, 4);
            f = x;
        } else if (bits_ == 64) {
            std::memcpy(&f, &v, 8);
        } else { // 16-bit half precision
            const int exponent = int(v >> 10 & 31), mantissa = int(v & 1023);
            f = exponent == 0 ? std::ldexp(mantissa, -24)
                : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                 : std::ldexp(1024 + mantissa, exponent - 25);
            if (v & 0x8000)
                f = -f;
        }
        if (!(f > 0)) // also NaN
            return 0;
        return f >= 1 ? 255 : std::uint8_t(f * 255 + 0.5);
    }

    int bits_;
    bool swapped24_;
    std::uint16_t format_;
    std::uint64_t max_ = 1;
};

bool sampleReaderTakes(const TiffLayout& l)
{
    if (l.compression == COMPRESSION_OJPEG)
        return false;
    switch (l.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_PALETTE:
        return true;
    case PHOTOMETRIC_SEPARATED:
        return l.inkSet == INKSET_CMYK && l.samples - l.extraCount >= 4;
    default:
        return false;
    }
}

QImage readSamples(TIFF* tif, const TiffLayout& l)
{
    const bool isFloat = l.sampleFormat == SAMPLEFORMAT_IEEEFP;
    if (isFloat ? !(l.bits == 16 || l.bits == 32 || l.bits == 64) : l.bits > 32)
        throw ImageError("unsupported " + std::to_string(l.bits) + "-bit " + (isFloat ? "floating-point " : "")
                         + "samples");
    if (l.sampleFormat != SAMPLEFORMAT_UINT && l.sampleFormat != SAMPLEFORMAT_INT && !isFloat)
        throw ImageError("unsupported sample format " + std::to_string(l.sampleFormat));
    if (l.photometric == PHOTOMETRIC_PALETTE && (l.bits > 16 || l.sampleFormat != SAMPLEFORMAT_UINT))
        throw ImageError("unsupported palette of " + std::to_string(l.bits) + "-bit indices");
    const int colours = l.photometric == PHOTOMETRIC_RGB ? 3 : l.photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
    if (l.samples < colours)
        throw ImageError("too few samples (" + std::to_string(l.samples) + ") for the colour model");
    // An extra sample right after the colours is alpha when the file says so.
    const bool alpha = l.samples > colours && (l.alpha == EXTRASAMPLE_ASSOCALPHA || l.alpha == EXTRASAMPLE_UNASSALPHA);
    const bool premultiplied = alpha && l.alpha == EXTRASAMPLE_ASSOCALPHA;

    std::vector<QRgb> colourMap;
    if (l.photometric == PHOTOMETRIC_PALETTE)
        colourMap = readColourMap(tif, std::size_t(1) << l.bits);
    const bool grey = colours == 1 && l.photometric != PHOTOMETRIC_PALETTE;
    const bool indexed = !alpha && (grey || (l.photometric == PHOTOMETRIC_PALETTE && l.bits <= 8));
    QImage image = allocateImage(l.width, l.height,
                                 alpha ? QImage::Format_ARGB32 : indexed ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (indexed)
        image.setColorTable(grey ? greyPalette() : QList<QRgb>(colourMap.begin(), colourMap.end()));

    BandReader bands(tif, l);
    const SampleScaler scale(l.bits, l.sampleFormat, TIFFIsByteSwapped(tif) != 0);
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    const std::uint64_t spp = l.samples;
    const bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
    std::vector<std::uint8_t> s(std::size_t(colours + 1));
    for (std::uint32_t top = 0; top < l.height; top += bands.bandHeight()) {
        bands.load(top);
        const std::uint32_t rows = std::min(bands.bandHeight(), l.height - top);
        for (std::uint32_t r = 0; r < rows; ++r) {
            uchar* dst = image.scanLine(int(top + r));
            for (std::uint32_t x = 0; x < l.width; ++x) {
                auto sample = [&](int c) {
                    return separate ? scale(bands.row(c, r), x) : scale(bands.row(0, r), x * spp + std::uint64_t(c));
                };
                QRgb colour;
                if (l.photometric == PHOTOMETRIC_PALETTE) {
                    const std::uint64_t index = separate ? scale.raw(bands.row(0, r), x) : scale.raw(bands.row(0, r), x * spp);
                    if (indexed) {
                        dst[x] = std::uint8_t(index);
                        continue;
                    }
                    colour = colourMap[std::size_t(index)];
                } else if (grey) {
                    const std::uint8_t v = invert ? 255 - sample(0) : sample(0);
                    if (indexed) {
                        dst[x] = v;
                        continue;
                    }
                    colour = qRgb(v, v, v);
                } else if (colours == 3) {
                    colour = qRgb(sample(0), sample(1), sample(2));
                } else {
                    // CMYK ink amounts: each ink takes away its share of the light.
                    const unsigned k = 255u - sample(3);
                    colour = qRgb(int(((255u - sample(0)) * k + 127) / 255), int(((255u - sample(1)) * k + 127) / 255),
                                  int(((255u - sample(2)) * k + 127) / 255));
                }
                if (alpha) {
                    const int a = sample(colours);
                    if (premultiplied && a != 0 && a != 255)
                        colour = qRgb(std::min(255, (qRed(colour) * 255 + a / 2) / a),
                                      std::min(255, (qGreen(colour) * 255 + a / 2) / a),
                                      std::min(255, (qBlue(colour) * 255 + a / 2) / a));
                    reinterpret_cast<QRgb*>(dst)[x] = (colour & 0xffffffu) | QRgb(a) << 24;
                } else {
                    dst[3 * x] = std::uint8_t(qBlue(colour));
                    dst[3 * x + 1] = std::uint8_t(qGreen(colour));
                    dst[3 * x + 2] = std::uint8_t(qRed(colour));
                }
            }
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// libtiff's RGBA conversion, in the file's own row and column order.

QImage readRgba(TIFF* tif, const TiffLayout& l)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message))
        throw ImageError(message[0] ? message : "unsupported TIFF image layout");
    // The raster is R, G, B, A bytes per pixel: RGBA8888 in QImage's terms.
    QImage raster = allocateImage(l.width, l.height, QImage::Format_RGBA8888_Premultiplied);
    TIFFRGBAImage img;
    std::memset(&img, 0, sizeof img);
    if (!TIFFRGBAImageBegin(&img, tif, 1, message))
        throw ImageError(message[0] ? message : "unsupported TIFF image layout");
    // Asking for the stored orientation keeps the rows and columns as stored; the caller turns
    // the picture upright (libtiff's own turning cannot transpose).
    img.req_orientation = img.orientation;
    const bool hasAlpha = img.alpha != 0;
    // The conversion premultiplies unassociated alpha for colour images only; greyscale with
    // alpha comes out as stored.
    const bool straightAlpha = img.alpha == EXTRASAMPLE_UNASSALPHA
                               && (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE);
    const int ok = TIFFRGBAImageGet(&img, reinterpret_cast<std::uint32_t*>(raster.bits()), l.width, l.height);
    TIFFRGBAImageEnd(&img);
    if (!ok)
        failTiff("cannot decode the TIFF image data");
    if (hasAlpha) {
        if (straightAlpha)
            raster.reinterpretAsFormat(QImage::Format_RGBA8888);
        return raster.convertToFormat(QImage::Format_ARGB32);
    }
    raster.reinterpretAsFormat(QImage::Format_RGBX8888);
    return raster.convertToFormat(QImage::Format_BGR888);
}

} // namespace

LoadedImage readTiffData(ByteView data)
{
    TiffStream stream{data};
    TiffHandle handle(stream, "r");
    TIFF* tif = handle.get();
    TiffLayout l;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height))
        failTiff("missing image size");
    checkDimensions(l.width, l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    // Colour, alpha and a few extra channels of up to 64 bits each fit in 256 bits a pixel.
    // More is a forged header: libtiff would allocate strip buffers sized by it (hundreds of
    // megabytes for a few bytes of data) before finding that the data is missing.
    if (l.samples == 0 || l.bits == 0 || l.bits > 64 || int(l.samples) * l.bits > 256)
        throw ImageError("unsupported sample layout (" + std::to_string(l.samples) + " samples of "
                         + std::to_string(l.bits) + " bits)");
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    if (l.sampleFormat == SAMPLEFORMAT_VOID)
        l.sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &l.inkSet);
    std::uint16_t* extra = nullptr;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extraCount, &extra) && l.extraCount > 0 && extra)
        l.alpha = extra[0];
    l.tiled = TIFFIsTiled(tif) != 0;
    if (l.samples == 1)
        l.planar = PLANARCONFIG_CONTIG; // one plane either way

    LoadedImage out;
    out.dpi = readResolution(tif);
    const bool strips = !l.tiled && l.planar == PLANARCONFIG_CONTIG && l.sampleFormat == SAMPLEFORMAT_UINT
                        && l.compression != COMPRESSION_OJPEG;
    const bool oneSample = l.samples == 1 && l.extraCount == 0;
    const bool alphaSample = l.alpha == EXTRASAMPLE_ASSOCALPHA || l.alpha == EXTRASAMPLE_UNASSALPHA;
    if (strips && oneSample && l.photometric == PHOTOMETRIC_PALETTE
        && (l.bits == 1 || l.bits == 2 || l.bits == 4 || l.bits == 8)) {
        out.image = readIndexed(tif, l);
    } else if (strips && oneSample && (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE)
               && (l.bits == 1 || l.bits == 2 || l.bits == 4 || l.bits == 8 || l.bits == 16)) {
        out.image = readIndexed(tif, l);
    } else if (strips && l.photometric == PHOTOMETRIC_RGB && l.bits == 8 && l.samples == 3 && l.extraCount == 0) {
        out.image = readRgb8(tif, l, false);
    } else if (strips && l.photometric == PHOTOMETRIC_RGB && l.bits == 8 && l.samples == 4 && l.extraCount == 1
               && alphaSample) {
        out.image = readRgb8(tif, l, true);
    } else if (tiffLabReadable(l)) {
        out.image = readTiffLab(tif, l);
    } else if (sampleReaderTakes(l)) {
        out.image = readSamples(tif, l);
    } else {
        out.image = readRgba(tif, l);
    }
    if (out.image.isNull())
        throw ImageError("not enough memory to convert the image");
    orientUpright(out, l.orientation);
    return out;
}

} // namespace fw::imaging
