// Reading GIF files: our own parser and LZW decoder, so that files which use the format's
// corners read as browsers and other readers show them, and every error says what is wrong:
//  - a frame reaching past the logical screen is clipped to it; one wholly outside it, or with
//    a width or height of 0, shows nothing: it is passed over (its data is not decoded) and its
//    delay goes to the frame before (before the first frame, to the first);
//  - the code table may fill up: at 4096 entries the code size stays 12 bits and codes go on
//    without new entries until a clear code (a "deferred clear"), which may come right at 4096;
//  - data ending after complete frames (a missing trailer, a cut-off last frame) keeps the
//    frames read; an end code before the frame is full leaves the rest transparent (or index 0).
// Writing stays with giflib (GifCodec.cpp).

#include "GifAnimation.h"

#include "platform/imaging/ImageLimits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace fw::imaging {

namespace {

/// At most this many pixels can come out of one byte of LZW data (a 3-bit code naming a
/// 4096-pixel string); frames larger than the remaining data can yield are forged.
constexpr std::int64_t kMaxPixelsPerByte = 4096 * 8 / 3 + 1;

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;

std::string frameName(int number) { return "frame " + std::to_string(number); }

QList<QRgb> readColourTable(ByteReader& r, int sizeBits, const char* what)
{
    const int count = 2 << sizeBits;
    if (r.remaining() < std::size_t(3 * count))
        throw ImageError(std::string("the file ends inside the ") + what);
    QList<QRgb> table;
    table.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = r.bytes(3).data();
        table.append(qRgb(p[0], p[1], p[2]));
    }
    return table;
}

/// Skips a chain of data sub-blocks up to and including the zero-length terminator.
/// Returns false when the file ends first.
bool skipSubBlocks(ByteReader& r)
{
    while (!r.atEnd()) {
        const std::uint8_t n = r.u8();
        if (n == 0)
            return true;
        if (r.remaining() < n)
            return false;
        r.skip(n);
    }
    return false;
}

/// The image data's sub-blocks as one stream of bits, least significant first.
class CodeReader {
public:
    explicit CodeReader(ByteReader& r) : r_(r) {}

    /// The next code of `size` bits, or -1 when the data (or the file) ends.
    int next(int size)
    {
        while (count_ < size) {
            if (blockLeft_ == 0) {
                if (ended_ || r_.atEnd()) {
                    ended_ = true;
                    return -1;
                }
                blockLeft_ = r_.u8();
                if (blockLeft_ == 0) {
                    ended_ = true;
                    terminated_ = true;
                    return -1;
                }
            }
            if (r_.atEnd()) {
                ended_ = true;
                return -1;
            }
            bits_ |= std::uint32_t(r_.u8()) << count_;
            count_ += 8;
            --blockLeft_;
        }
        const int code = int(bits_ & ((1u << size) - 1));
        bits_ >>= size;
        count_ -= size;
        return code;
    }

    /// Reads past the rest of the data to the terminator. False when the file ends first.
    bool finish()
    {
        if (terminated_)
            return true;
        if (ended_)
            return false;
        if (blockLeft_ > 0) {
            if (r_.remaining() < blockLeft_)
                return false;
            r_.skip(blockLeft_);
        }
        blockLeft_ = 0;
        return skipSubBlocks(r_);
    }

private:
    ByteReader& r_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
    std::size_t blockLeft_ = 0;
    bool ended_ = false;
    bool terminated_ = false;
};

enum class LzwEnd { Complete, EndCode, DataEnded };

/// Decodes LZW codes into `pixels` (exactly `count` of them; extra pixels are dropped).
/// Returns how the data ended and sets `produced` to the pixels written.
LzwEnd decodeLzw(CodeReader& codes, int minCodeSize, std::uint8_t* pixels, std::size_t count, std::size_t& produced,
                 const std::string& frame)
{
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::array<std::uint16_t, kMaxCodes> prefix{};
    std::array<std::uint8_t, kMaxCodes> suffix{};
    std::array<std::uint16_t, kMaxCodes> length{};
    std::array<std::uint8_t, kMaxCodes> first{};
    for (int i = 0; i < clear; ++i) {
        suffix[std::size_t(i)] = std::uint8_t(i);
        first[std::size_t(i)] = std::uint8_t(i);
        length[std::size_t(i)] = 1;
    }
    int size = minCodeSize + 1;
    int nextCode = clear + 2;
    int previous = -1;
    produced = 0;
    std::array<std::uint8_t, kMaxCodes> stack{};
    while (produced < count) {
        const int code = codes.next(size);
        if (code < 0)
            return LzwEnd::DataEnded;
        if (code == clear) {
            size = minCodeSize + 1;
            nextCode = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            return LzwEnd::EndCode;
        const int shown = code;
        if (previous < 0) {
            if (code >= clear)
                throw ImageError(frame + ": invalid LZW code " + std::to_string(code) + " after a clear code");
        } else if (code > nextCode || (code == nextCode && nextCode >= kMaxCodes)) {
            throw ImageError(frame + ": invalid LZW code " + std::to_string(code) + " (the table holds "
                             + std::to_string(nextCode) + ")");
        } else if (nextCode < kMaxCodes) {
            // A new entry: the previous string plus the first pixel of this one (of itself
            // when the code is the entry being made).
            const std::uint8_t head = code == nextCode ? first[std::size_t(previous)] : first[std::size_t(code)];
            prefix[std::size_t(nextCode)] = std::uint16_t(previous);
            suffix[std::size_t(nextCode)] = head;
            first[std::size_t(nextCode)] = first[std::size_t(previous)];
            length[std::size_t(nextCode)] = std::uint16_t(length[std::size_t(previous)] + 1);
            ++nextCode;
            // The code size grows when the next entry needs one more bit, up to 12 bits; with a
            // full table it stays at 12 until a clear code.
            if (nextCode == (1 << size) && size < kMaxCodeSize)
                ++size;
        }
        // Write the string of `shown` backwards from its last pixel.
        const int n = length[std::size_t(shown)];
        int at = n;
        for (int c = shown; at > 0; c = prefix[std::size_t(c)])
            stack[std::size_t(--at)] = suffix[std::size_t(c)];
        const std::size_t take = std::min<std::size_t>(std::size_t(n), count - produced);
        std::memcpy(pixels + produced, stack.data(), take);
        produced += take;
        previous = code;
    }
    return LzwEnd::Complete;
}

/// Row of the image that the n-th stored row of an interlaced frame fills.
int interlacedRow(int n, int height)
{
    static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = height > start[pass] ? (height - start[pass] + step[pass] - 1) / step[pass] : 0;
        if (n < rows)
            return start[pass] + n * step[pass];
        n -= rows;
    }
    return -1;
}

struct Control {
    int delay = 0;
    int disposal = 0;
    int transparent = -1;
};

} // namespace

GifAnimation readGifAnimation(ByteView data, int frameLimit)
{
    ByteReader r(data, "GIF file");
    if (data.size() < 6 || std::memcmp(data.data(), "GIF8", 4) != 0 || (data[4] != '7' && data[4] != '9')
        || data[5] != 'a')
        throw ImageError("not a GIF file");
    r.skip(6);
    if (r.remaining() < 7)
        throw ImageError("the file ends inside the screen descriptor");
    GifAnimation anim;
    anim.screenWidth = r.u16le();
    anim.screenHeight = r.u16le();
    const std::uint8_t screenFlags = r.u8();
    anim.backgroundIndex = r.u8();
    r.skip(1); // pixel aspect ratio
    if (screenFlags & 0x80)
        anim.globalPalette = readColourTable(r, screenFlags & 7, "global colour table");

    std::int64_t totalPixels = 0;
    Control control;
    int delayBeforeFirst = 0; ///< of images passed over before the first frame
    std::vector<std::uint8_t> pixels;
    // Complete frames are kept when the file ends (or breaks off) after them.
    auto endOfData = [&](const std::string& what) {
        if (anim.frames.empty())
            throw ImageError(what);
    };
    int number = 0;
    while (frameLimit <= 0 || int(anim.frames.size()) < frameLimit) {
        if (r.atEnd()) {
            if (anim.adjustments.empty.empty() && anim.adjustments.outside.empty())
                endOfData("the file ends before its first image");
            break;
        }
        const std::size_t blockAt = r.pos();
        const std::uint8_t introducer = r.u8();
        if (introducer == 0x3b) // trailer
            break;
        if (introducer == 0x21) {
            if (r.atEnd()) {
                endOfData("the file ends inside an extension");
                break;
            }
            const std::uint8_t label = r.u8();
            const std::size_t start = r.pos();
            if (label == 0xf9 && r.remaining() >= 6 && data[start] >= 4) {
                const std::uint8_t* g = data.data() + start + 1;
                control.disposal = (g[0] >> 2) & 7;
                control.delay = g[1] | g[2] << 8;
                control.transparent = (g[0] & 1) ? g[3] : -1;
            } else if (label == 0xff && r.remaining() >= 12 && data[start] == 11
                       && (std::memcmp(data.data() + start + 1, "NETSCAPE2.0", 11) == 0
                           || std::memcmp(data.data() + start + 1, "ANIMEXTS1.0", 11) == 0)) {
                const std::size_t sub = start + 12;
                if (data.size() - sub >= 4 && data[sub] >= 3 && data[sub + 1] == 1)
                    anim.loopCount = data[sub + 2] | data[sub + 3] << 8;
            }
            if (!skipSubBlocks(r)) {
                endOfData("the file ends inside an extension");
                break;
            }
            continue;
        }
        if (introducer != 0x2c) {
            // Other readers stop at bytes that start no block; before any image it is no GIF.
            endOfData("unknown block type 0x" + QByteArray(1, char(introducer)).toHex().toStdString() + " at byte "
                      + std::to_string(blockAt));
            break;
        }

        ++number;
        const std::string frame = frameName(number);
        if (r.remaining() < 9) {
            endOfData("the file ends inside the image descriptor of " + frame);
            break;
        }
        const std::int64_t x0 = r.u16le(), y0 = r.u16le();
        const std::int64_t w = r.u16le(), h = r.u16le();
        const std::uint8_t flags = r.u8();
        if (number > kMaxGifFrames)
            throw ImageError("the file has more than " + std::to_string(kMaxGifFrames) + " frames");
        const bool empty = w == 0 || h == 0;
        if (!empty)
            checkDimensions(w, h);
        QList<QRgb> palette;
        if (flags & 0x80) {
            if (r.remaining() < std::size_t(3 * (2 << (flags & 7)))) {
                endOfData("the file ends inside the colour table of " + frame);
                break;
            }
            palette = readColourTable(r, flags & 7, "local colour table");
        } else {
            palette = anim.globalPalette;
        }
        if (palette.isEmpty())
            palette = greyPalette(256); // no colour table at all: show the indices as grey
        if (r.atEnd()) {
            endOfData("the file ends before the image data of " + frame);
            break;
        }
        if (!empty && (anim.screenWidth <= 0 || anim.screenHeight <= 0)) {
            // Some writers leave the screen size at zero: the first frame defines it.
            anim.screenWidth = int(std::min<std::int64_t>(x0 + w, kMaxDimension));
            anim.screenHeight = int(std::min<std::int64_t>(y0 + h, kMaxDimension));
        }
        if (empty || x0 >= anim.screenWidth || y0 >= anim.screenHeight) {
            // Nothing of it shows: its data is passed over and its time goes to the frame on
            // screen.
            (empty ? anim.adjustments.empty : anim.adjustments.outside).push_back(number);
            (anim.frames.empty() ? delayBeforeFirst : anim.frames.back().delayCentiseconds) += control.delay;
            control = Control{};
            r.skip(1); // LZW code size
            if (!skipSubBlocks(r)) {
                endOfData("the file ends inside the image data of " + frame);
                break;
            }
            continue;
        }
        const int minCodeSize = r.u8();
        if (minCodeSize < 1 || minCodeSize > 11)
            throw ImageError(frame + ": invalid LZW code size " + std::to_string(minCodeSize));
        const std::int64_t count = w * h;
        if (count > std::int64_t(r.remaining()) * kMaxPixelsPerByte + 4096)
            throw ImageError(frame + " is larger than its data can hold");
        totalPixels += count;
        if (totalPixels > kMaxGifTotalPixels)
            throw ImageError("the frames exceed the supported total size");

        pixels.assign(std::size_t(count), 0);
        CodeReader codes(r);
        std::size_t produced = 0;
        const LzwEnd how = decodeLzw(codes, minCodeSize, pixels.data(), std::size_t(count), produced, frame);
        const bool finished = codes.finish();
        if (how == LzwEnd::DataEnded && produced < std::size_t(count) && !finished) {
            // The file breaks off inside this frame.
            endOfData("the file ends inside the image data of " + frame + " (" + std::to_string(produced) + " of "
                      + std::to_string(count) + " pixels)");
            break;
        }
        // An end code (or the end of the data blocks) before the frame is full: the rest is
        // transparent where the frame has transparency.
        if (produced < std::size_t(count) && control.transparent >= 0)
            std::fill(pixels.begin() + std::ptrdiff_t(produced), pixels.end(), std::uint8_t(control.transparent));

        // The visible part of the frame on the screen.
        const std::int64_t x1 = std::min<std::int64_t>(x0 + w, anim.screenWidth);
        const std::int64_t y1 = std::min<std::int64_t>(y0 + h, anim.screenHeight);
        GifFrame out;
        out.left = int(x0);
        out.top = int(y0);
        out.delayCentiseconds = control.delay + (anim.frames.empty() ? delayBeforeFirst : 0);
        out.disposal = control.disposal;
        out.transparentIndex = control.transparent;
        out.number = number;
        out.clipped = x1 < x0 + w || y1 < y0 + h;
        if (out.clipped)
            anim.adjustments.clipped.push_back(number);
        out.image = allocateImage(x1 - x0, y1 - y0, QImage::Format_Indexed8);
        const std::size_t visible = std::size_t(x1 - x0);
        int maxIndex = 0;
        for (int n = 0; n < int(h); ++n) {
            const int row = (flags & 0x40) ? interlacedRow(n, int(h)) : n;
            if (row < 0 || row >= y1 - y0)
                continue;
            const std::uint8_t* src = pixels.data() + std::size_t(n) * std::size_t(w);
            std::memcpy(out.image.scanLine(row), src, visible);
            maxIndex = std::max<int>(maxIndex, *std::max_element(src, src + visible));
        }
        // Indices past a short colour table show black rather than reading outside it.
        while (palette.size() <= maxIndex)
            palette.append(qRgb(0, 0, 0));
        out.image.setColorTable(palette);
        anim.frames.push_back(std::move(out));
        control = Control{};
        if (!finished)
            break; // the file ends right after this frame's pixels
    }
    if (anim.frames.empty()) {
        if (!anim.adjustments.empty.empty() || !anim.adjustments.outside.empty())
            throw ImageError("nothing to show: " + anim.adjustments.skippedReasons());
        throw ImageError("the file contains no image");
    }
    return anim;
}

std::string GifAdjustments::skippedReasons() const
{
    std::vector<std::pair<int, bool>> skipped; // number, empty
    for (int n : empty)
        skipped.emplace_back(n, true);
    for (int n : outside)
        skipped.emplace_back(n, false);
    std::sort(skipped.begin(), skipped.end());
    constexpr std::size_t kNamed = 5; // a file of thousands of empty images gets a short message
    std::string text;
    for (std::size_t i = 0; i < std::min(skipped.size(), kNamed); ++i) {
        if (!text.empty())
            text += ", ";
        text += frameName(skipped[i].first)
                + (skipped[i].second ? " has no pixels" : " lies outside the logical screen");
    }
    if (skipped.size() > kNamed)
        text += " and " + std::to_string(skipped.size() - kNamed) + " more";
    return text;
}

} // namespace fw::imaging
