/*
 * Writes each readable project image to its own numbered file. The chosen name is split into
 * folder, base and extension by the "Save frames" planner, and SplitPlan::targetFor numbers the
 * files by list position. Existing targets are written only when `mayReplace` allows it, and the
 * folder is flushed once at the end.
 */
#include "ProjectSplit.h"

#include "GifProject.h"
#include "ProjectImages.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "store/SaveFrames.h"

#include <QFileInfo>

namespace fw::gif {

QString proposedSplitName(const QStringList& frameCaptions)
{
    return (frameCaptions.isEmpty() ? QStringLiteral("image") : frameCaptions.first()) + QStringLiteral(".jpg");
}

SplitPlan planSplit(const QString& chosenPath, int typeIndex)
{
    // The same reading of the chosen name as "Save frames"; the numbering is split's own.
    const store::SavePlan save = store::planSave(chosenPath, typeIndex, QString());
    return {save.folder, save.base, save.extension, save.os2Bitmap};
}

// Example: folder "out/", base "frame", extension ".jpg", position 0 give "out/frame" +
// sixDigitNumber(1) + ".jpg".
QString SplitPlan::targetFor(int position) const { return folder + base + sixDigitNumber(position + 1) + extension; }

CommandResult splitProject(const GifProject& project, const SplitPlan& plan, imaging::WriteOptions options,
                           const std::function<bool(const QString& target)>& mayReplace, const LoopHooks& hooks)
{
    CommandResult result;
    // `options` is a by-value copy, so these changes stay local to the split.
    options.bmp.os2 = plan.os2Bitmap;
    options.durable = false; // each file replaced atomically; the batch is flushed once below
    for (int i = 0; i < project.count(); ++i) {
        if (hooks.stepAndCheck())
            break;
        const QImage image = loadProjectImage(project, i);
        if (!image.isNull()) {
            const QString target = plan.targetFor(i);
            // A missing or null `mayReplace` keeps every existing file, which is not counted.
            if (!QFileInfo::exists(target) || (mayReplace && mayReplace(target))) {
                try {
                    imaging::writeImageFile(target, image, options);
                    ++result.added;
                } catch (const imaging::ImageError& e) {
                    result.errors << QString::fromStdString(e.what());
                    // The first write error ends the batch, and files already written stay.
                    break;
                }
            }
        }
        hooks.report(i);
    }
    QString flushError;
    // The flush runs only when something was written.
    if (result.added > 0 && !imaging::flushBatch(plan.folder, &flushError))
        result.errors << flushError;
    return result;
}

} // namespace fw::gif
