#pragma once

#include "ProjectCommands.h"

#include "platform/imaging/WriteOptions.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace fw::gif {

class GifProject;

/// The name split proposes: the first caption of the frame strip + ".jpg", or "image.jpg"
/// while the strip is empty.
QString proposedSplitName(const QStringList& frameCaptions);

/// Where split writes: folder (with "/"), the chosen file name without its extension, and the
/// extension in lower case (with the dot). A name without an extension, or with one that names
/// no image type, takes the chosen type's extension; only the file name is looked at, never a
/// dotted folder.
struct SplitPlan {
    QString folder;
    QString base;
    QString extension;
    bool os2Bitmap = false;

    /// folder + base + the six-digit number of position + 1 + extension
    /// (clip.JPG, position 0 -> clip000001.jpg).
    QString targetFor(int position) const;
};

/// `typeIndex` indexes the "Save frames" types (store::saveTypes()).
SplitPlan planSplit(const QString& chosenPath, int typeIndex);

/// SplitGIFClick after the dialog: every project image in list order, exactly as stored (own
/// size, no offsets, no background), written in the type the extension names with
/// `options` (its dpi the output resolution). A missing project image is passed over, its
/// number still counted; an existing target is replaced only when `mayReplace(target)` says so
/// (the window asks the question); a file that cannot be written stops the split with an error
/// naming it. `hooks.progress` gets i. Returns the files written in `added`.
CommandResult splitProject(const GifProject& project, const SplitPlan& plan, imaging::WriteOptions options,
                           const std::function<bool(const QString& target)>& mayReplace, const LoopHooks& hooks = {});

} // namespace fw::gif
