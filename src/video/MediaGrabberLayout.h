#pragma once

#include <QRect>
#include <QSize>
#include <QString>

namespace fw::video {

/// Where the media grabber's parts go once the first frame has told the video's size.
///
///     +------------------------------------+
///     |  grey panel   +--------------+     |   video area at (left, 13), W x H
///     |               |    video     |     |
///     |               +--------------+     |
///     |  [====== slider ======]  [Capture] |   slider width = window width - 80
///     +------------------------------------+   window height = H + 95
struct GrabberLayout {
    QSize window; ///< client size
    QRect video;
    QRect slider;
    QRect capture;
};

/// Client size before a file is loaded.
inline constexpr QSize kGrabberStartSize{342, 192};

/// The fit for a video of `video` size: height H + 95; wider than 320, width W + 30, else the
/// width stays and the video is centred at left (345 - W) / 2. When that window would not fit
/// in `available` (the screen less the window frame), the video area shrinks, aspect kept, until
/// it does; captures keep the full size.
GrabberLayout grabberLayout(QSize current, QSize video, QSize available);
/// The layout before the first frame.
GrabberLayout grabberStartLayout();

/// Tick spacing in seconds so that ticks on a slider `width` pixels wide over `rangeSeconds`
/// lie at least 5 pixels apart (at least 1).
int grabberTickInterval(int rangeSeconds, int width);

/// `clipName` + "[" + n + "]".
QString grabberCaption(const QString& clipName, int n);
/// The file name without its folder and its last extension ("my.clip.asf" gives "my.clip").
QString grabberClipName(const QString& path);

} // namespace fw::video
