#pragma once

#include "Resolution.h"

namespace fw::imaging {

struct JpegOptions {
    int quality = 90;          ///< 1..100; from 90 up the colour is not subsampled (4:4:4)
    bool progressive = false;
    bool optimizeCoding = true; ///< optimal Huffman tables: smaller files, slightly slower
};

struct TiffOptions {
    enum class Compression { None, Lzw, Deflate, PackBits, Jpeg };
    Compression compression = Compression::Lzw;
    int jpegQuality = 90; ///< used with Compression::Jpeg
};

struct PngOptions {
    int compressionLevel = 6; ///< zlib level 0..9
    bool interlaced = false;
};

struct BmpOptions {
    bool os2 = false; ///< OS/2 1.x header (BITMAPCOREHEADER) instead of the Windows one
};

struct TgaOptions {
    bool rle = false;
};

/// JPEG 2000 quality 1..100. 100 is lossless (the reversible 5/3 wavelet); below that the
/// irreversible 9/7 wavelet, with the code stream cut where the picture reaches the signal-to-
/// noise ratio the quality names (jpeg2000TargetPsnr), so a photograph and a black-and-white
/// drawing come out equally faithful. The default keeps pictures visually lossless.
struct Jpeg2000Options {
    int quality = 90;
};

/// The peak signal-to-noise ratio in dB that a JPEG 2000 quality below 100 aims at: 20 dB
/// plus a third of the quality (quality 30 aims at 30 dB, the default 90 at 50 dB). The
/// irreversible wavelet itself stops near 47 to 48 dB on 8-bit photographs, where a few
/// qualities in the nineties meet.
constexpr double jpeg2000TargetPsnr(int quality) { return 20.0 + (quality < 1 ? 1 : quality > 99 ? 99 : quality) / 3.0; }

struct GifOptions {
    bool dither = true; ///< Floyd-Steinberg error diffusion when reducing to 256 colours
    bool interlaced = false;
};

/// Which member of the PNM family to write. Auto: PPM for colour, PGM for a grey palette
/// image. writeImageFile(path, ...) chooses from the extension (.pbm, .pgm, .ppm/.pnm/.pxm).
struct PnmOptions {
    enum class Kind { Auto, Bitmap, Graymap, Pixmap };
    Kind kind = Kind::Auto;
};

struct PdfOptions {
    bool jpegCompression = false; ///< DCT instead of lossless Flate for the image data
    int jpegQuality = 90;
};

/// Options for writing any format. Only the member of the format being written is used,
/// except `dpi`, which every format that can record a resolution writes.
struct WriteOptions {
    Resolution dpi{100, 100};
    /// Flush the file to the disk before it replaces the old one. A single file saved at the
    /// user's request is durable. Frame files in the working folder (rewritten on every capture,
    /// deleted at close) skip the flush, and so do the files of a batch, which is flushed once
    /// at its end with flushBatch. Either way a file is replaced atomically.
    bool durable = true;
    JpegOptions jpeg;
    TiffOptions tiff;
    PngOptions png;
    BmpOptions bmp;
    TgaOptions tga;
    Jpeg2000Options jpeg2000;
    GifOptions gif;
    PnmOptions pnm;
    PdfOptions pdf;
};

} // namespace fw::imaging
