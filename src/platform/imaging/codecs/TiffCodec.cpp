// TIFF through libtiff, on memory streams. Reading is in TiffRead.cpp; writing produces
// 24-bit RGB, 8-bit palette or RGBA (unassociated alpha), uncompressed or
// LZW/Deflate/PackBits/JPEG, always in the top-left orientation.

#include "CodecList.h"
#include "TiffIo.h"
#include "TiffRead.h"

#include "../ImageLimits.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <tiffio.h>

namespace fw::imaging {

namespace {

bool sniffTiff(ByteView head)
{
    if (head.size() < 4)
        return false;
    const bool little = head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0;
    const bool big = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
    return little || big;
}

// The return after the switch covers values outside the enumerators.
std::uint16_t compressionTag(TiffOptions::Compression c)
{
    switch (c) {
    case TiffOptions::Compression::None: return COMPRESSION_NONE;
    case TiffOptions::Compression::Lzw: return COMPRESSION_LZW;
    case TiffOptions::Compression::Deflate: return COMPRESSION_ADOBE_DEFLATE;
    case TiffOptions::Compression::PackBits: return COMPRESSION_PACKBITS;
    case TiffOptions::Compression::Jpeg: return COMPRESSION_JPEG;
    }
    return COMPRESSION_NONE;
}

// True if any colour table entry is less than fully opaque.
bool paletteHasAlpha(const QImage& image)
{
    for (QRgb c : image.colorTable())
        if (qAlpha(c) != 255)
            return true;
    return false;
}

// Picks palette, RGB or RGBA output, sets the tags, then writes the rows one scanline at a time
// into `out` through libtiff.
void writeTiff(const QImage& source, const WriteOptions& options, ImageFormat, ByteBuffer& out)
{
    const TiffOptions::Compression compression = options.tiff.compression;
    const bool jpeg = compression == TiffOptions::Compression::Jpeg;
    // Palette images become RGB under JPEG (which has no palette mode) and when the palette
    // carries alpha (a TIFF colour map cannot).
    const bool indexed = source.format() == QImage::Format_Indexed8 && source.colorCount() > 0
                         && source.colorCount() <= 256 && !jpeg && !paletteHasAlpha(source);
    const bool alpha = !indexed && source.hasAlphaChannel();
    // BGR888 holds the bytes B, G, R per pixel; the row loop below reorders them.
    const QImage image = indexed ? source
                         : source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    if (image.isNull())
        throw ImageError("not enough memory to convert the image");
    if (jpeg && (image.width() > 65500 || image.height() > 65500))
        throw ImageError("the image is too large for JPEG compression (at most 65500 pixels on each side)");

    // With `output` set, the stream accepts writes and refuses to be memory-mapped.
    TiffStream stream;
    stream.output = &out;
    TiffHandle handle(stream, "w");
    TIFF* tif = handle.get();
    // Bits per sample are always 8, so rowBytes below is width × samples.
    const std::uint16_t samples = indexed ? 1 : alpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compressionTag(compression));
    if (jpeg) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(options.tiff.jpegQuality, 1, 100));
        if (!alpha) {
            // YCbCr with 2x2 chroma subsampling, as other writers do; libtiff converts from RGB.
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        }
    } else {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, indexed ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
    }
    // The horizontal predictor is set only for RGB and RGBA data under LZW or Deflate, never for
    // palette indices.
    if (!indexed && (compression == TiffOptions::Compression::Lzw || compression == TiffOptions::Compression::Deflate))
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (alpha) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (indexed) {
        // A colour map of 8-bit samples needs 256 entries per channel, so entries past
        // colorCount() stay 0.
        std::vector<std::uint16_t> red(256, 0), green(256, 0), blue(256, 0);
        const QList<QRgb> table = image.colorTable();
        for (int i = 0; i < table.size(); ++i) {
            // Multiplying by 257 spreads 0–255 over 0–65535: 255 × 257 = 65535 and 128 × 257 =
            // 32896.
            red[std::size_t(i)] = std::uint16_t(qRed(table[i]) * 257);
            green[std::size_t(i)] = std::uint16_t(qGreen(table[i]) * 257);
            blue[std::size_t(i)] = std::uint16_t(qBlue(table[i]) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (options.dpi.known()) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(options.dpi.x));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(options.dpi.y));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // Strips of about 64 KiB: small enough for readers to stream, large enough to compress well.
    // JPEG needs a multiple of the 16-row MCU height; libtiff's default takes care of that.
    const std::uint32_t rowBytes = std::uint32_t(image.width()) * samples;
    // Width 1000 in RGB gives rowBytes 3000 and 65536 / 3000 = 21 rows; rows wider than 64 KiB
    // give 0, raised to 1.
    std::uint32_t rows = std::max<std::uint32_t>(1, 65536 / std::max<std::uint32_t>(1, rowBytes));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, rows));
    // Errors captured while the tags were set are raised here, before any pixel data is written.
    if (tiffErrorPending())
        failTiff("cannot write the TIFF header");

    // One row buffer is reused for every scanline.
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* src = image.constScanLine(y);
        if (indexed) {
            std::memcpy(row.data(), src, rowBytes);
        } else if (alpha) {
            // Unpacking the QRgb words channel by channel gives R, G, B, A bytes whatever the
            // machine's byte order.
            const auto* argb = reinterpret_cast<const QRgb*>(src);
            for (int x = 0; x < image.width(); ++x) {
                row[4 * std::size_t(x)] = std::uint8_t(qRed(argb[x]));
                row[4 * std::size_t(x) + 1] = std::uint8_t(qGreen(argb[x]));
                row[4 * std::size_t(x) + 2] = std::uint8_t(qBlue(argb[x]));
                row[4 * std::size_t(x) + 3] = std::uint8_t(qAlpha(argb[x]));
            }
        } else {
            // Swaps B and R so each pixel goes out as R, G, B.
            for (int x = 0; x < image.width(); ++x) {
                row[3 * std::size_t(x)] = src[3 * x + 2];
                row[3 * std::size_t(x) + 1] = src[3 * x + 1];
                row[3 * std::size_t(x) + 2] = src[3 * x];
            }
        }
        // Rows are written in order from the top, as scanline writing requires.
        if (TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) < 0)
            failTiff("cannot write the TIFF image data");
    }
    // close() flushes and throws on failure, which the destructor would not report.
    handle.close();
}

constexpr std::string_view kExtensions[] = {"tif", "tiff"};

} // namespace

Codec tiffCodec()
{
    // Ties the TIFF format to its extensions, its signature check, the reader from TiffRead.cpp
    // and the writer above.
    return Codec{ImageFormat::Tiff, "TIFF", kExtensions, sniffTiff, readTiffData, writeTiff};
}

} // namespace fw::imaging
