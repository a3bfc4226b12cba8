#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace fw::tools {

/// The AVI export's rules that need no window: the preview texts, the frame size, how each
/// frame is drawn and where the earlier file goes.

/// A file size as the preview shows it: below 1024 "500 bytes", from there the whole
/// kilobytes, fraction cut off: "1 Kb" for 2047 bytes, "1024 Kb" for 1,048,576.
QString fileSizeText(qint64 bytes);

/// `Label6`: "photo.jpg (640x480 pixels; 45 Kb)".
QString previewText(const QString& fileName, QSize picture, qint64 bytes);

/// `Label1`: the zoom, fraction cut off, and "%".
QString zoomText(double percent);

/// The frame size after previewing a picture: each side only ever grows, to the largest
/// picture previewed so far.
QSize grownFrameSize(QSize frame, QSize picture);

/// The size written: `frame` rounded up to whole multiples of `multiple` (4 for Microsoft
/// Video 1), so every codec takes it; the extra strip shows the background.
QSize encodedFrameSize(QSize frame, int multiple);

/// One frame: a 24-bit canvas of `encoded` size filled with `background`, the picture drawn
/// unscaled at (0, 0), over the background where it is transparent, and cut off at `frame`
/// (the size chosen):
///
///   +--------------+--+
///   | picture   |  |  |   the picture is cut at the frame's right and bottom edges;
///   |-----------+  |  |   the rest of the frame and the rounding strips are background
///   |   background |  |
///   +--------------+  |
///   |  rounding strip |
///   +-----------------+
QImage composeFrame(const QImage& picture, QSize frame, QSize encoded, const QColor& background);

/// Where an existing target is kept: the same name with its extension replaced by ".bak"
/// (clip.avi becomes clip.bak; a name without an extension gets ".bak" added).
QString backupPath(const QString& target);

} // namespace fw::tools
