// Windows and OS/2 bitmaps: 1, 2, 4, 8, 16, 24, 32 and 64 bits, RLE4/RLE8/RLE24, OS/2
// Huffman 1D, bit fields of any width, embedded JPEG and PNG files, top-down rows, files with
// or without the 14-byte file header (packed DIBs). Writing produces the Windows 3.x layout
// (or OS/2 1.x on request) with 24-bit or 8-bit palette pixels.
//
// 24-bit pixels are stored exactly like a BGR888 QImage (B, G, R, rows padded to 4 bytes),
// so writing and reading them is a row copy: frame files pass through here on every capture.

#include "BmpFormat.h"
#include "CodecList.h"

#include "../ImageLimits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace fw::imaging {

namespace {

using bmp::Encoding;
using bmp::Header;
using bmp::imageRow;

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5,
                        kBiAlphaBitfields = 6, kBiCmyk = 11, kBiCmykRle4 = 13;

bool sniffBmp(ByteView head)
{
    if (head.size() < 18 || head[0] != 'B' || head[1] != 'M')
        return false;
    const std::uint32_t headerSize = head[14] | head[15] << 8 | head[16] << 16 | std::uint32_t(head[17]) << 24;
    return headerSize == 12 || (headerSize >= 16 && headerSize <= 64) || headerSize == 108 || headerSize == 124;
}

/// Extracts a channel with `mask` (1 to 32 bits wide) and scales it to 0..255 from its real
/// width: a 7-bit field's 127 and an 18-bit field's 262143 are both 255.
struct MaskChannel {
    int shift = 0;
    std::uint32_t mask = 0;
    std::uint64_t max = 0; // the field's largest value

    explicit MaskChannel(std::uint32_t m = 0) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    std::uint8_t operator()(std::uint32_t v) const
    {
        if (!max)
            return 0;
        const std::uint64_t c = (v & mask) >> shift;
        return std::uint8_t((c * 255 + max / 2) / max);
    }
};

/// OS/2 2.x information headers are 16 to 64 bytes long; of those sizes Windows uses 40, 52
/// and 56 (with its own meaning of compression codes 3 and 4).
bool isOs2v2(std::uint32_t size) { return size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56; }

Encoding encodingOf(std::uint32_t compression, int bits, std::uint32_t size)
{
    const bool os2 = isOs2v2(size);
    switch (compression) {
    case kBiRgb: return Encoding::Raw;
    case kBiRle8: return Encoding::Rle8;
    case kBiRle4: return Encoding::Rle4;
    case kBiBitfields:
        // Code 3 is Huffman 1D for OS/2, and for 1-bit Windows-sized headers written by OS/2.
        return os2 || bits == 1 ? Encoding::Huffman1D : Encoding::Bitfields;
    case kBiJpeg:
        return os2 || bits == 24 ? Encoding::Rle24 : Encoding::Jpeg;
    case kBiPng: return Encoding::Png;
    case kBiAlphaBitfields: return Encoding::Bitfields;
    default: break;
    }
    if (compression >= kBiCmyk && compression <= kBiCmykRle4)
        throw ImageError("CMYK bitmaps (compression " + std::to_string(compression) + ") are not supported");
    throw ImageError("unknown compression " + std::to_string(compression));
}

void checkEncoding(const Header& h)
{
    auto refuse = [&](const char* what) {
        throw ImageError(std::string("unsupported ") + what + " at " + std::to_string(h.bits) + " bits");
    };
    switch (h.encoding) {
    case Encoding::Raw:
        switch (h.bits) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32: case 64: break;
        default: throw ImageError("unsupported bit depth " + std::to_string(h.bits));
        }
        break;
    case Encoding::Bitfields:
        if (h.bits != 16 && h.bits != 32)
            refuse("bit fields");
        break;
    case Encoding::Rle8: if (h.bits != 8) refuse("RLE8 compression"); break;
    case Encoding::Rle4: if (h.bits != 4) refuse("RLE4 compression"); break;
    case Encoding::Rle24: if (h.bits != 24) refuse("RLE24 compression"); break;
    case Encoding::Huffman1D: if (h.bits != 1) refuse("Huffman 1D compression"); break;
    case Encoding::Jpeg:
    case Encoding::Png: break; // the embedded file has its own depth
    }
    const bool compressed = h.encoding == Encoding::Rle8 || h.encoding == Encoding::Rle4
                            || h.encoding == Encoding::Rle24 || h.encoding == Encoding::Huffman1D;
    if (compressed && h.topDown)
        throw ImageError("compressed bitmaps cannot be stored top-down");
}

Header readHeader(ByteReader& r)
{
    Header h;
    const std::size_t start = r.pos();
    h.size = r.u32le();
    std::uint32_t compression = kBiRgb;
    if (h.size == 12) {
        h.os2Core = true;
        h.width = r.u16le();
        h.height = std::int16_t(r.u16le());
        if (r.u16le() != 1)
            throw ImageError("invalid number of colour planes");
        h.bits = r.u16le();
    } else if (h.size >= 16 && h.size <= 1024) {
        h.width = r.s32le();
        h.height = r.s32le();
        if (r.u16le() != 1)
            throw ImageError("invalid number of colour planes");
        h.bits = r.u16le();
        if (h.size >= 20)
            compression = r.u32le();
        if (h.size >= 40) {
            r.skip(4); // image size: unreliable, computed instead
            const std::int32_t ppmX = r.s32le();
            const std::int32_t ppmY = r.s32le();
            if (ppmX > 0 && ppmY > 0)
                h.dpi = {dpiFromPixelsPerMetre(ppmX), dpiFromPixelsPerMetre(ppmY)};
            h.coloursUsed = r.u32le();
            r.skip(4); // important colours
        }
        // Windows headers from 52 bytes on hold the masks themselves, from 56 bytes the alpha mask.
        if (h.size >= 52 && !isOs2v2(h.size)) {
            for (int i = 0; i < 3; ++i)
                h.masks[i] = r.u32le();
            if (h.size >= 56) {
                h.masks[3] = r.u32le();
                h.alphaMask = true;
            }
        }
    } else {
        throw ImageError("unknown bitmap header size " + std::to_string(h.size));
    }
    r.seek(start + h.size);
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    h.encoding = encodingOf(compression, h.bits, h.size);
    if (compression == kBiAlphaBitfields)
        h.alphaMask = true;
    checkDimensions(h.width, h.height);
    checkEncoding(h);
    return h;
}

QList<QRgb> readPalette(ByteReader& r, const Header& h, std::size_t paletteEnd)
{
    int count = int(h.coloursUsed);
    if (count <= 0 || count > (1 << h.bits))
        count = 1 << h.bits;
    const int entry = h.os2Core ? 3 : 4;
    // Some writers store fewer entries than they declare: take what fits before the pixels.
    if (paletteEnd > r.pos())
        count = int(std::min<std::size_t>(std::size_t(count), (paletteEnd - r.pos()) / entry));
    QList<QRgb> palette;
    palette.reserve(1 << h.bits);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = r.ptr(std::size_t(entry));
        palette.append(qRgb(p[2], p[1], p[0]));
        r.skip(std::size_t(entry));
    }
    if (palette.isEmpty())
        throw ImageError("missing colour palette");
    // Pixels may index past a short palette: those show black rather than reading outside it.
    while (palette.size() < (1 << h.bits))
        palette.append(qRgb(0, 0, 0));
    return palette;
}

/// 16 and 32 bits: fixed 5-5-5 / 8-8-8 layouts or explicit bit fields.
QImage decodeMasked(ByteView pixels, const Header& h, std::size_t stride)
{
    std::uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    if (h.encoding == Encoding::Raw) {
        if (h.bits == 16) {
            masks[0] = 0x7c00; masks[1] = 0x03e0; masks[2] = 0x001f; masks[3] = 0;
        } else {
            masks[0] = 0xff0000; masks[1] = 0x00ff00; masks[2] = 0x0000ff; masks[3] = 0;
        }
    }
    // The alpha mask counts only where the header has one (or the compression says so).
    if (!h.alphaMask)
        masks[3] = 0;
    const MaskChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    const bool hasAlpha = masks[3] != 0;
    QImage image = allocateImage(h.width, h.height, hasAlpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    bool anyAlpha = false;
    for (std::int64_t y = 0; y < h.height; ++y) {
        const std::uint8_t* src = pixels.data() + stride * std::size_t(y);
        std::uint8_t* dst = image.scanLine(imageRow(h, y));
        for (std::int64_t x = 0; x < h.width; ++x) {
            const std::uint32_t v = h.bits == 16 ? std::uint32_t(src[2 * x] | src[2 * x + 1] << 8)
                                                 : std::uint32_t(src[4 * x] | src[4 * x + 1] << 8
                                                                 | src[4 * x + 2] << 16 | std::uint32_t(src[4 * x + 3]) << 24);
            if (hasAlpha) {
                const std::uint8_t a = alpha(v);
                anyAlpha |= a != 0;
                reinterpret_cast<QRgb*>(dst)[x] = qRgba(red(v), green(v), blue(v), a);
            } else {
                dst[3 * x] = blue(v);
                dst[3 * x + 1] = green(v);
                dst[3 * x + 2] = red(v);
            }
        }
    }
    // An alpha field that is zero everywhere is padding (writers fill in the mask of the
    // layout while leaving the bits clear): the picture is opaque, not invisible.
    if (hasAlpha && !anyAlpha)
        return image.convertToFormat(QImage::Format_BGR888);
    return image;
}

LoadedImage readBmp(ByteView data)
{
    ByteReader r(data, "bitmap");
    std::size_t pixelOffset = 0;
    const bool fileHeader = data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
    if (fileHeader) {
        r.skip(10);
        pixelOffset = r.u32le();
    }
    Header h = readHeader(r);
    if (h.encoding == Encoding::Bitfields && h.size < 52) {
        // Masks follow a 40-byte header instead of being part of it.
        for (int i = 0; i < 3; ++i)
            h.masks[i] = r.u32le();
        if (h.alphaMask)
            h.masks[3] = r.u32le();
    }
    QList<QRgb> palette;
    if (h.bits <= 8 && h.encoding != Encoding::Jpeg && h.encoding != Encoding::Png)
        palette = readPalette(r, h, fileHeader ? pixelOffset : 0);
    // An offset that points back into the headers or the palette is wrong: the pixels
    // follow them, as other readers assume.
    if (!fileHeader || pixelOffset < r.pos())
        pixelOffset = r.pos();
    if (pixelOffset >= data.size())
        throw ImageError("pixel data offset " + std::to_string(pixelOffset) + " lies outside the file ("
                         + std::to_string(data.size()) + " bytes)");
    const ByteView pixels = data.subspan(pixelOffset);

    LoadedImage out;
    out.dpi = h.dpi;
    const std::int64_t w = h.width;

    switch (h.encoding) {
    case Encoding::Jpeg:
    case Encoding::Png:
        out.image = bmp::decodeEmbedded(pixels, h);
        return out;
    case Encoding::Rle8:
    case Encoding::Rle4:
    case Encoding::Huffman1D:
        out.image = allocateImage(w, h.height, QImage::Format_Indexed8);
        out.image.setColorTable(palette);
        if (h.encoding == Encoding::Huffman1D)
            bmp::decodeHuffman(pixels, h, out.image);
        else
            bmp::decodeRle(pixels, h, out.image);
        return out;
    case Encoding::Rle24:
        out.image = allocateImage(w, h.height, QImage::Format_BGR888);
        bmp::decodeRle(pixels, h, out.image);
        return out;
    case Encoding::Raw:
    case Encoding::Bitfields:
        break;
    }

    const std::size_t stride = std::size_t((w * h.bits + 31) / 32) * 4;
    // The last row need not carry its padding.
    const std::size_t needed = stride * std::size_t(h.height - 1) + std::size_t((w * h.bits + 7) / 8);
    if (pixels.size() < needed)
        throw ImageError("truncated pixel data (" + std::to_string(pixels.size()) + " of " + std::to_string(needed)
                         + " bytes)");

    if (h.bits == 24) {
        out.image = allocateImage(w, h.height, QImage::Format_BGR888);
        const std::size_t rowBytes = std::size_t(w) * 3;
        if (h.topDown && std::size_t(out.image.bytesPerLine()) == stride && pixels.size() >= stride * h.height) {
            std::memcpy(out.image.bits(), pixels.data(), stride * std::size_t(h.height));
        } else {
            for (std::int64_t y = 0; y < h.height; ++y)
                std::memcpy(out.image.scanLine(imageRow(h, y)), pixels.data() + stride * std::size_t(y), rowBytes);
        }
        return out;
    }

    if (h.bits <= 8) {
        out.image = allocateImage(w, h.height, QImage::Format_Indexed8);
        out.image.setColorTable(palette);
        const int perByte = 8 / h.bits;
        const std::uint8_t mask = std::uint8_t((1 << h.bits) - 1);
        for (std::int64_t y = 0; y < h.height; ++y) {
            const std::uint8_t* src = pixels.data() + stride * std::size_t(y);
            std::uint8_t* dst = out.image.scanLine(imageRow(h, y));
            if (h.bits == 8) {
                std::memcpy(dst, src, std::size_t(w));
                continue;
            }
            for (std::int64_t x = 0; x < w; ++x) {
                const int shift = 8 - h.bits * int(x % perByte + 1);
                dst[x] = std::uint8_t((src[x / perByte] >> shift) & mask);
            }
        }
        return out;
    }

    out.image = h.bits == 64 ? bmp::decode64(pixels, h, stride) : decodeMasked(pixels, h, stride);
    return out;
}

void writeBmp(const QImage& source, const WriteOptions& options, ImageFormat, ByteBuffer& out)
{
    const bool indexed = source.format() == QImage::Format_Indexed8 && source.colorCount() > 0
                         && source.colorCount() <= 256;
    const QImage image = indexed ? source : source.convertToFormat(QImage::Format_BGR888);
    const bool os2 = options.bmp.os2;
    const int bits = indexed ? 8 : 24;
    const std::int64_t w = image.width(), h = image.height();
    if (os2 && (w > 0xffff || h > 0x7fff))
        throw ImageError("the image is too large for an OS/2 bitmap");
    const std::size_t stride = std::size_t((w * bits + 31) / 32) * 4;
    const std::size_t headerSize = os2 ? 12 : 40;
    const std::size_t paletteSize = indexed ? std::size_t(image.colorCount()) * (os2 ? 3 : 4) : 0;
    const std::size_t offset = 14 + headerSize + paletteSize;
    const std::size_t total = offset + stride * std::size_t(h);
    if (total > 0xffffffffu)
        throw ImageError("the image is too large for a bitmap file");

    out.reserve(total);
    ByteWriter wr(out);
    wr.u8('B');
    wr.u8('M');
    wr.u32le(std::uint32_t(total));
    wr.u32le(0);
    wr.u32le(std::uint32_t(offset));
    if (os2) {
        wr.u32le(12);
        wr.u16le(std::uint16_t(w));
        wr.u16le(std::uint16_t(h));
        wr.u16le(1);
        wr.u16le(std::uint16_t(bits));
    } else {
        wr.u32le(40);
        wr.u32le(std::uint32_t(w));
        wr.u32le(std::uint32_t(h));
        wr.u16le(1);
        wr.u16le(std::uint16_t(bits));
        wr.u32le(kBiRgb);
        wr.u32le(std::uint32_t(stride * std::size_t(h)));
        wr.u32le(std::uint32_t(pixelsPerMetreFromDpi(options.dpi.x)));
        wr.u32le(std::uint32_t(pixelsPerMetreFromDpi(options.dpi.y)));
        wr.u32le(indexed ? std::uint32_t(image.colorCount()) : 0);
        wr.u32le(0);
    }
    if (indexed) {
        for (QRgb c : image.colorTable()) {
            wr.u8(std::uint8_t(qBlue(c)));
            wr.u8(std::uint8_t(qGreen(c)));
            wr.u8(std::uint8_t(qRed(c)));
            if (!os2)
                wr.u8(0);
        }
    }
    // Bottom-up rows. QImage rows are 4-byte aligned like BMP rows, so each is one copy;
    // only the padding bytes past the pixels are cleared.
    const std::size_t rowBytes = std::size_t(w) * std::size_t(bits / 8);
    out.resize(total);
    std::uint8_t* dst = out.data() + offset;
    for (std::int64_t y = h - 1; y >= 0; --y, dst += stride) {
        std::memcpy(dst, image.constScanLine(int(y)), rowBytes);
        std::memset(dst + rowBytes, 0, stride - rowBytes);
    }
}

constexpr std::string_view kExtensions[] = {"bmp", "dib", "rle"};

} // namespace

Codec bmpCodec()
{
    return Codec{ImageFormat::Bmp, "BMP", kExtensions, sniffBmp, readBmp, writeBmp};
}

} // namespace fw::imaging
