/*
 * Writes the project as an animated GIF through GifAnimationWriter. Each readable image in play
 * order is composed at its own offsets and appended with one delay for all frames. A stop, a write
 * error or zero frames discards the writer, and the count of frames is returned only after a
 * successful close.
 */
#include "ProjectGifSave.h"

#include "FrameDelayRules.h"
#include "GifProject.h"
#include "ProjectImages.h"

#include "platform/imaging/gif/GifAnimationWriter.h"

namespace fw::gif {

QStringList gifSaveDialogFilters() { return {QStringLiteral("GIF Image (*.gif)")}; }

QString noReadableImageWarning()
{
    return QStringLiteral("None of the project's images could be read: there is nothing to save.");
}

CommandResult writeProjectGif(const GifProject& project, const QString& path, bool smaller, const LoopHooks& hooks)
{
    CommandResult result;
    imaging::GifWriterSettings settings;
    settings.optimize = smaller;
    imaging::GifAnimationWriter writer;
    if (!writer.create(path, project.globalSize(), settings)) {
        result.errors << writer.lastError();
        return result;
    }
    // The delay is computed once, because every frame shares it.
    const int delay = gifDelayCentiseconds(project.FrameDelay);
    int frames = 0;
    for (int k = 0; k < project.count(); ++k) {
        // A stop is checked before each frame and drops the whole file, so no partial GIF is kept.
        if (hooks.stepAndCheck()) {
            writer.discard();
            return result;
        }
        // A fresh canvas for each frame: the writer keeps the picture until it is coded.
        const std::optional<QImage> composed = composeProjectImage(project, project.playPosition(k));
        if (composed) {
            if (!writer.appendFrame(*composed, delay)) {
                result.errors << writer.lastError();
                writer.discard();
                return result;
            }
            ++frames;
        }
        hooks.report(k);
    }
    // Unreadable images are skipped without error, so all of them failing is only a warning.
    if (frames == 0) {
        writer.discard();
        result.warnings << noReadableImageWarning();
        return result;
    }
    if (!writer.close())
        result.errors << writer.lastError();
    else
        result.added = frames;
    return result;
}

} // namespace fw::gif
