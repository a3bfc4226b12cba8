#pragma once

#include "ProjectCommands.h"

#include <QString>

namespace fw::gif {

class GifProject;

/// ImportGIF after File > Open of a ".gif" file: every frame of the file, in file order, is
/// appended as a new entry (caption "Image " + number, offsets 0) whose project image is the
/// frame as a viewer shows it: laid on the logical screen with the frames before, their
/// disposal and transparency applied, what no frame covers in the project's background colour.
/// For a GIF whose frames all cover the screen opaquely that is each stored picture as it is.
///
///   - the global size grows to take in every frame;
///   - `GifFileName` and `GifSourceName` name the file once it is known to be a GIF;
///   - the last frame's delay of 4 ... 500 hundredths sets `FrameDelay` to ten times it.
///
/// Frames are decoded, composed and written one at a time. A file that cannot be read as a GIF
/// adds nothing and returns an error naming it; a file that breaks off keeps its complete
/// frames and returns a warning saying so. Images that show nothing (no pixels, or wholly
/// outside the screen) are skipped, and a frame the screen cannot grow to hold is clipped;
/// one warning names those frames by their number in the file. A missing file does nothing (the caller still
/// shows position 0). `hooks.progress` gets the number of frames imported so far.
CommandResult importGifFile(GifProject& project, const QString& path, const LoopHooks& hooks = {});

} // namespace fw::gif
