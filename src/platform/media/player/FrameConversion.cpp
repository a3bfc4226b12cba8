/*
 * Turns one decoded picture into a 24-bit QImage through libswscale. The caller's scaler is reused
 * or rebuilt for the current sizes and formats, and its input colour coefficients are set from the
 * frame's tags. The whole picture is then scaled straight into the image's buffer.
 */
#include "FrameConversion.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdint>

namespace fw::media {

QImage convertVideoFrame(const AVFrame* frame, QSize size, QImage::Format format, int flags, SwsContext*& scaler)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || size.isEmpty())
        return {};
    // Any format other than Format_BGR888 is produced as RGB.
    const AVPixelFormat target = format == QImage::Format_BGR888 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24;
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                                  size.height(), target, flags, nullptr, nullptr, nullptr);
    if (!scaler)
        return {};
    // The matrix and range the stream is tagged with (HD video is BT.709); libswscale already
    // takes the JPEG pixel formats as full range.
    const int space = frame->colorspace != AVCOL_SPC_UNSPECIFIED ? int(frame->colorspace) : SWS_CS_DEFAULT;
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    int* inTable = nullptr;
    int* outTable = nullptr;
    int inRange = 0, outRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // Only the input matrix and range change; the output table, range and picture adjustments keep
    // what the context already holds.
    if (sws_getColorspaceDetails(scaler, &inTable, &inRange, &outTable, &outRange, &brightness, &contrast, &saturation) >= 0)
        sws_setColorspaceDetails(scaler, sws_getCoefficients(space), fullRange || inRange, outTable, outRange, brightness,
                                 contrast, saturation);
    QImage out(size, format == QImage::Format_BGR888 ? QImage::Format_BGR888 : QImage::Format_RGB888);
    if (out.isNull())
        return {};
    // A packed 24-bit image has a single plane, so the other pointers and strides stay unused.
    std::uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return out;
}

} // namespace fw::media
