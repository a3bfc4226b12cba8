#pragma once

#include "DvdNavigator.h"
#include "platform/media/player/MediaTime.h"

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace fw::media {

/// A decoded DVD subpicture: 2-bit pixel codes over a rectangle of the coded picture, with the
/// colour each code has outside a highlighted button (from the subpicture's own colour and
/// contrast commands), and when it shows on the timeline.
struct DvdSubpicture {
    QRect rect;                      ///< in coded pixels
    std::vector<std::uint8_t> codes; ///< rect.width() x rect.height(), row by row, 0 to 3
    std::array<QRgb, 4> colours{};   ///< ARGB, not premultiplied
    MediaTime start = 0;
    MediaTime end = -1; ///< -1: until replaced
    bool forced = false;
    bool showsAt(MediaTime t) const { return t >= start && (end < 0 || t < end); }
};

/// RGB of a colour-table entry (0x00YYCrCb, BT.601 studio range).
QRgb dvdColourToRgb(std::uint32_t yCrCb);

/// Size the picture is shown at: the coded size with the width scaled to the display aspect
/// (720 x 480 at 16:9 gives 853 x 480, at 4:3 640 x 480). `aspect` is the navigator's (0: 4:3,
/// 3: 16:9), used when the stream does not say.
QSize dvdDisplaySize(const AVFrame* frame, int aspect);

/// Draws the overlay of a subpicture onto `picture` (which shows a coded picture of `coded`
/// size scaled to its own size): pixels inside the highlight's rectangle take the highlight's
/// colours from `clut`, the others the subpicture's own.
///
///     coded picture (720 x 480)          shown picture (e.g. 853 x 480)
///     +---------------------+            +--------------------------+
///     |   [sub rect]        |   scale    |    [sub rect, widened]   |
///     |     [button]        |  ------->  |      [button]            |
///     +---------------------+            +--------------------------+
void drawDvdOverlay(QImage& picture, QSize coded, const DvdSubpicture& sub, const DvdHighlight* highlight,
                    const std::array<std::uint32_t, 16>& clut);

/// Converts a decoded video frame to a 24-bit picture at `display` size, with the conversion the
/// video player uses for MPEG-2 (bicubic scaling, the stream's colour matrix).
QImage convertDvdFrame(const AVFrame* frame, QSize display, SwsContext*& scaler);

} // namespace fw::media
