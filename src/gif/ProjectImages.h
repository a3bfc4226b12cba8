#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace fw::gif {

class GifProject;

/// Reading, composing and writing project image files. A project image file is a BMP file
/// whatever its extension; readers test that it exists and pass over a missing one.

/// The stored image of the entry at `position`; a null image when the file is missing or
/// cannot be read.
QImage loadProjectImage(const GifProject& project, int position);

/// A 24-bit (BGR888) canvas of global width x global height filled with the background colour.
QImage backgroundCanvas(const GifProject& project);

/// `ComposeProjectImage`: `image` drawn unscaled with its top-left corner at (x, y) on a
/// global-size canvas of the background colour; what falls outside is cut off.
///
///   +---------------- global width ----------------+
///   | background   (x, y)+-----------+             |
///   |                    |  image    |             |
///   |                    +-----------+             |
///   +----------------------------------------------+
QImage composeImage(const GifProject& project, const QImage& image, int x, int y);

/// The composed image of the entry at `position`, or nothing when its file is missing or
/// unreadable.
std::optional<QImage> composeProjectImage(const GifProject& project, int position);

/// The picture as a 24-bit project image: pictures with transparency are laid on the
/// project's background colour, palette and grey pictures are expanded.
QImage toProjectPicture(const GifProject& project, const QImage& picture);

/// Writes `image` as the project image file numbered `GifCounter` and advances the counter
/// whether or not the write succeeds, so no number is ever used twice. Returns the number, or
/// nothing when the file could not be written (`error` then says which file and why).
std::optional<int> writeNewProjectImage(GifProject& project, const QImage& image, QString* error);

/// Draws `source` (BGR888) at (x, y) on `target` (BGR888), clipped, by row copies.
void drawImageAt(QImage& target, const QImage& source, int x, int y);

} // namespace fw::gif
