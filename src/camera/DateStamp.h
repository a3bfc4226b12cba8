#pragma once

#include <QFont>
#include <QImage>
#include <QString>

namespace fw::camera {

/// The text stamped on a captured image: date and time joined by one blank when both boxes
/// are checked, either alone when only its box is, empty when neither is.
QString stampText(const QString& dateText, const QString& timeText, bool addDate, bool addTime);

/// The stamp's font: DejaVu Sans, 11 pixels (a size in pixels, so the stamp does not grow
/// with the resolution a frame records), without antialiasing.
QFont stampFont();

/// Draws `text` in pure white (255, 255, 255) on a transparent background with its text box
/// at (0, 0). Without antialiasing every pixel it changes becomes pure white; the rest stay.
/// Needs a QGuiApplication (fonts). Nothing happens for an empty text or a null image.
void drawStamp(QImage& image, const QString& text);

} // namespace fw::camera
