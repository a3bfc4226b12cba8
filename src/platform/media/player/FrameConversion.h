#pragma once

#include <QImage>
#include <QSize>

struct AVFrame;
struct SwsContext;

namespace fw::media {

/// Converts a decoded picture to a 24-bit picture of `size` in `format` (Format_RGB888 or
/// Format_BGR888), with the colour matrix and range the frame is tagged with (BT.601 when
/// untagged). `flags` is libswscale's scaling method; `scaler` the caller's cached context,
/// reused while the sizes and formats stay. A null picture when it cannot convert.
QImage convertVideoFrame(const AVFrame* frame, QSize size, QImage::Format format, int flags, SwsContext*& scaler);

} // namespace fw::media
