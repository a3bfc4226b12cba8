#pragma once

#include "platform/imaging/Bytes.h"

#include <QImage>
#include <QList>

#include <string>
#include <vector>

namespace fw::imaging {

/// One image of a GIF as stored: its own rectangle on the logical screen (clipped to the
/// screen when it reaches past it) and its own timing and disposal.
struct GifFrame {
    QImage image;              ///< Indexed8 with the frame's palette (local, else global)
    int left = 0;
    int top = 0;
    int delayCentiseconds = 0;
    int disposal = 0;          ///< 0 unspecified, 1 keep, 2 restore background, 3 restore previous
    int transparentIndex = -1; ///< -1: none
    int number = 0;            ///< its place among the file's images, from 1 (skipped ones count)
    bool clipped = false;      ///< it reached past the logical screen and was cut at its edge
};

/// The images of a GIF file that are not shown as stored, by their number in the file (from
/// 1). Viewers cut an image at the edge of the logical screen and pass over one that shows
/// nothing there; its time goes to the frame shown before it (or, before the first, to the
/// first).
struct GifAdjustments {
    std::vector<int> clipped; ///< reached past the logical screen: cut at its edge
    std::vector<int> empty;   ///< a width or height of 0: skipped
    std::vector<int> outside; ///< wholly outside the logical screen: skipped

    bool any() const { return !clipped.empty() || !empty.empty() || !outside.empty(); }
    /// "frame 2 has no pixels, frame 5 lies outside the logical screen": why nothing of the
    /// skipped images shows, for the error of a file that shows nothing at all.
    std::string skippedReasons() const;
};

/// The frames of a GIF file and its screen description.
struct GifAnimation {
    int screenWidth = 0;
    int screenHeight = 0;
    int backgroundIndex = 0;
    QList<QRgb> globalPalette;  ///< empty when the file has no global colour table
    int loopCount = -1;         ///< -1: no loop extension (play once); 0: forever; n: repeat n times
    std::vector<GifFrame> frames;
    GifAdjustments adjustments; ///< of the images up to the last frame read
};

/// Largest number of frames and total number of frame pixels readGifAnimation accepts; a file
/// claiming more is refused instead of exhausting memory.
constexpr int kMaxGifFrames = 10000;
constexpr std::int64_t kMaxGifTotalPixels = 1024LL * 1024 * 1024;

/// Decodes the frames of a GIF held in memory (at most `frameLimit` of them when > 0), leaving
/// out the images that show nothing (see GifAdjustments). Throws ImageError on a damaged or
/// unsupported file and on one whose images all show nothing.
GifAnimation readGifAnimation(ByteView data, int frameLimit = 0);

} // namespace fw::imaging
