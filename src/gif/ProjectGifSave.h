#pragma once

#include "ProjectCommands.h"

#include <QString>
#include <QStringList>

namespace fw::gif {

class GifProject;

/// The type list of the GIF save dialog (a single entry) and its default extension.
QStringList gifSaveDialogFilters();
constexpr const char* kGifDefaultSuffix = "gif";

/// The warning when not one project image could be read, so there is nothing to write.
QString noReadableImageWarning();

/// Save GIF after its dialog: every project image whose file can be read, in play order,
/// composed on the global canvas (ComposeProjectImage), becomes one frame of an animated GIF
/// shown for floor(FrameDelay / 10) hundredths of a second; the file loops forever.
///
/// Frames are composed, reduced to 256 colours and written one at a time (the writer reduces
/// colours on every core ahead of the file). The file is written under a temporary name in the
/// target's folder and takes the target's name only when complete, so an earlier file of that
/// name survives a failure, a stop or an animation with no readable image (which writes
/// nothing and returns noReadableImageWarning() in `warnings`). `smaller`: "Smaller file".
/// `hooks.progress` gets play position k after it.
///
/// The caller checks the delay (gifDelayValid) and the global size first.
CommandResult writeProjectGif(const GifProject& project, const QString& path, bool smaller, const LoopHooks& hooks = {});

} // namespace fw::gif
