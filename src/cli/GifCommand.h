#pragma once

#include "gif/ProjectCommands.h"

#include <QStringList>
#include <QTextStream>

namespace fw::gif {
class GifProject;
}

namespace fw::cli {

/// Writes a project as an AVI file (the GIF animator's AVI export); null where the video
/// libraries are not loaded.
using ProjectAviWriter = gif::CommandResult (*)(const gif::GifProject& project, const QString& path,
                                                const gif::LoopHooks& hooks);

/// True when the `gif` arguments name an ".avi" output (the video tool runs those).
bool gifCommandWritesAvi(const QStringList& args);

/// `gif OUT IN... [--delay MS] [--size WxH] [--background RRGGBB] [--backward]
/// [--transition NAME] [--optimize]`: builds a GIF animator project from the inputs in order
/// (pictures as "Adds an images series" adds them, GIF files imported frame by frame),
/// optionally with a transition between each pair, and writes OUT by its extension: ".gif"
/// as Save GIF, ".avi" as the AVI export, any other image type as split (OUT's name with
/// six-digit numbers). Exit codes as `convert`.
int runGif(const QStringList& args, QTextStream& out, QTextStream& err, ProjectAviWriter aviWriter);

} // namespace fw::cli
