/*
 * Turns the navigator's colour data and decoded frames into pictures for display. Colour-table
 * entries become RGB, and a frame's display width comes from its sample aspect or else the disc's
 * aspect. Frames go through the player's common conversion, and subpicture overlays are painted on
 * top. drawDvdOverlay builds the overlay in coded pixels and lets QPainter scale it, so callers
 * pass the coded size alongside the already scaled picture.
 */
#include "DvdPicture.h"

#include "platform/media/player/FrameConversion.h"

#include <QPainter>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace fw::media {

QRgb dvdColourToRgb(std::uint32_t yCrCb)
{
    // The studio-range offsets are removed and BT.601 coefficients applied. For example,
    // 0x00EB8080 gives y = 219 and cr = cb = 0, so yy is about 254.9, which rounds to white (255,
    // 255, 255).
    const int y = int((yCrCb >> 16) & 0xff) - 16;
    const int cr = int((yCrCb >> 8) & 0xff) - 128;
    const int cb = int(yCrCb & 0xff) - 128;
    auto clamp = [](double v) { return std::clamp(int(v + 0.5), 0, 255); };
    const double yy = 1.164 * y;
    return qRgb(clamp(yy + 1.596 * cr), clamp(yy - 0.813 * cr - 0.391 * cb), clamp(yy + 2.018 * cb));
}

QSize dvdDisplaySize(const AVFrame* frame, int aspect)
{
    const int w = frame->width, h = frame->height;
    const AVRational sar = frame->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0) {
        // This widens the width by the sample aspect: 720 at 32:27 gives 853. A non-positive
        // result or one over 4096 falls back to the disc's aspect.
        const std::int64_t scaled = av_rescale(w, sar.num, sar.den);
        if (scaled > 0 && scaled <= 4096)
            return {int(scaled), h};
    }
    // The stream does not say: the disc's aspect with the height kept.
    return {aspect == 3 ? h * 16 / 9 : h * 4 / 3, h};
}

QImage convertDvdFrame(const AVFrame* frame, QSize display, SwsContext*& scaler)
{
    return convertVideoFrame(frame, display, QImage::Format_RGB888, SWS_BICUBIC, scaler);
}

void drawDvdOverlay(QImage& picture, QSize coded, const DvdSubpicture& sub, const DvdHighlight* highlight,
                    const std::array<std::uint32_t, 16>& clut)
{
    const QRect r = sub.rect;
    // There must be one code per pixel of sub.rect. A shorter code buffer, an empty rectangle or a
    // null picture draws nothing.
    if (picture.isNull() || coded.isEmpty() || r.isEmpty() || sub.codes.size() < size_t(r.width()) * size_t(r.height()))
        return;
    QImage overlay(r.size(), QImage::Format_ARGB32);
    if (overlay.isNull())
        return;
    std::array<QRgb, 4> lit{};
    QRect litRect;
    if (highlight && highlight->button > 0) {
        // The highlight rectangle is moved into overlay coordinates so it can be tested against x
        // and y directly.
        litRect = highlight->rect.translated(-r.topLeft());
        for (size_t k = 0; k < 4; ++k) {
            const QRgb c = dvdColourToRgb(clut[size_t(highlight->colour[k] & 15)]);
            // Only the low four bits of the colour index and opacity are used. Opacity 0 to 15 is
            // stretched to 0 to 255 by multiplying by 17 (15 gives 255).
            lit[k] = qRgba(qRed(c), qGreen(c), qBlue(c), (highlight->alpha[k] & 15) * 17);
        }
    }
    for (int y = 0; y < r.height(); ++y) {
        const std::uint8_t* codes = sub.codes.data() + size_t(y) * size_t(r.width());
        auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        const bool rowLit = !litRect.isEmpty() && y >= litRect.top() && y <= litRect.bottom();
        for (int x = 0; x < r.width(); ++x) {
            const int code = codes[x] & 3;
            const bool inButton = rowLit && x >= litRect.left() && x <= litRect.right();
            line[x] = inButton ? lit[size_t(code)] : sub.colours[size_t(code)];
        }
    }
    if (picture.format() != QImage::Format_RGB888)
        picture = picture.convertToFormat(QImage::Format_RGB888);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // This maps coded pixels to shown pixels, so the overlay lands over the matching part of the
    // widened picture: 853/720 across and 1 down for 720 x 480 shown at 853 x 480.
    p.scale(double(picture.width()) / coded.width(), double(picture.height()) / coded.height());
    p.drawImage(r.topLeft(), overlay);
}

} // namespace fw::media
