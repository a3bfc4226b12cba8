#pragma once

#include <QStringList>
#include <QTextStream>

namespace fw::cli {

/// `avi OUT (DIR [--mask P] | FILE...) [--rate R] [--size WxH] [--background RRGGBB]
/// [--codec NAME]`: an AVI file with one frame per image, as the window "Create AVI file from
/// a series of image files" writes it. DIR takes the folder's files that match the mask
/// (default: every graphics type of that window) in its order, names compared without
/// regard to case; FILEs are taken in the order given. The frame size defaults to the first
/// picture's; each picture lies unscaled at the top left on the background (default white).
/// Rate 1 to 1000 frames a second (default 10); codec "msvc" (default), "mjpeg", "ffv1",
/// "h264" where available. An existing OUT becomes OUT's ".bak" file; OUT may not be one of
/// the pictures. Prints OUT.
int runAvi(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace fw::cli
