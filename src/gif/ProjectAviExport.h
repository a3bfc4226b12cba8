#pragma once

#include "ProjectCommands.h"

#include <QString>
#include <QStringList>

namespace fw::gif {

class GifProject;

/// The type list of the "Export AVI" dialog (no default extension).
QStringList aviExportDialogFilters();

/// SpeedButton24Click after the dialog and the backup: the project as a Microsoft Video 1 AVI
/// ("msvc") at floor(1000 / FrameDelay) frames a second, one frame per project image whose file
/// can be read, in play order: each image unscaled at (0, 0) on a global-size canvas of the
/// background colour (the entries' offsets are not used). A frame size that is not a multiple
/// of 4, which the codec needs, is padded right and bottom with the background colour.
///
/// Pictures are encoded and written on worker threads; `hooks.step` runs while they are
/// waited for, so the window can repaint its progress. On a writer error, a stop or an
/// animation with no readable image the partial file is removed and `errors` (or `warnings`)
/// say why. `hooks.progress` gets play position k after it.
///
/// The caller checks the delay (aviDelayValid) and the global size first.
CommandResult exportProjectAvi(const GifProject& project, const QString& path, const LoopHooks& hooks = {});

} // namespace fw::gif
