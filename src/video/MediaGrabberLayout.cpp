/*
 * Computes the fixed pixel geometry of the media grabber: window size, video area, slider and
 * Capture button. grabberLayout chooses the video rectangle, shrinking it when the window would
 * outgrow the available area, and place then derives the slider and button row from the video's
 * bottom edge and the window width. grabberTickInterval spaces the slider ticks, and the two
 * string helpers build capture captions.
 */
#include "MediaGrabberLayout.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace fw::video {

namespace {

constexpr int kVideoTop = 13;
constexpr int kExtraHeight = 95;
constexpr int kExtraWidth = 30;
constexpr int kNarrow = 320;

// The slider and button share one row below the video; the slider keeps at least 40 pixels and the
// button sits 8 pixels from the right edge. For a 670-wide window over a video ending at y 492,
// the row is 515, the slider is 590 wide and the button is at x 598.
GrabberLayout place(QSize window, QRect video)
{
    GrabberLayout l;
    l.window = window;
    l.video = video;
    const int row = video.bottom() + 1 + 22; // the slider row in the middle of the 82 pixels below
    l.slider = QRect(8, row, std::max(40, window.width() - 80), 30);
    l.capture = QRect(window.width() - 72, row + 2, 64, 26);
    return l;
}

} // namespace

GrabberLayout grabberStartLayout() { return place(kGrabberStartSize, QRect(11, kVideoTop, 320, 125)); }

GrabberLayout grabberLayout(QSize current, QSize video, QSize available)
{
    // Before the video size is known, the start video rectangle is placed in the current window
    // size.
    if (video.isEmpty())
        return place(current, QRect(11, kVideoTop, 320, 125));
    int w = video.width(), h = video.height();
    auto fits = [&](int vw, int vh) {
        // Wide videos set the window width to video + 30, and narrow ones keep the current width.
        // An empty available area means no limit.
        const int ww = vw > kNarrow ? vw + kExtraWidth : current.width();
        return available.isEmpty() || (ww <= available.width() && vh + kExtraHeight <= available.height());
    };
    if (!fits(w, h)) {
        // Shrink the picture, aspect kept, until the window fits the screen.
        const double sx = available.width() > kExtraWidth ? double(available.width() - kExtraWidth) / w : 1.0;
        const double sy = available.height() > kExtraHeight ? double(available.height() - kExtraHeight) / h : 1.0;
        // Both factors come from the room left after the fixed margins. A 2000 x 1000 video in
        // 1030 x 595 gives sx = sy = 0.5, a 1000 x 500 picture and a 1030 x 595 window. The clamp
        // never enlarges the picture.
        const double s = std::clamp(std::min(sx, sy), 0.01, 1.0);
        w = std::max(1, int(w * s));
        h = std::max(1, int(h * s));
    }
    const int height = h + kExtraHeight;
    if (w > kNarrow)
        return place(QSize(w + kExtraWidth, height), QRect((kExtraWidth / 2), kVideoTop, w, h));
    // Narrow videos keep the current width and are centred: a 240-wide video gets left (345 - 240)
    // / 2 = 52.
    return place(QSize(current.width(), height), QRect((345 - w) / 2, kVideoTop, w, h));
}

int grabberTickInterval(int rangeSeconds, int width)
{
    if (rangeSeconds <= 0 || width <= 0)
        return 1;
    // ticks = range / interval + 1 must leave 5 pixels between neighbours
    const int interval = int((std::int64_t(rangeSeconds) * 5 + width - 1) / width);
    // This is the ceiling of range * 5 / width, computed in 64 bits so that range * 5 cannot
    // overflow. For 600 s on 590 pixels it gives 6, so 100 gaps of 5.9 pixels each.
    return std::max(1, interval);
}

QString grabberCaption(const QString& clipName, int n) { return clipName + QLatin1Char('[') + QString::number(n) + QLatin1Char(']'); }

QString grabberClipName(const QString& path) { return QFileInfo(path).completeBaseName(); }

} // namespace fw::video
