/*
 * Writes the project as an AVI video: each readable image in play order is drawn unoffset at (0,
 * 0) on a background canvas, padded to a multiple of 4 and handed to an AviWriter. A loop calls
 * the hooks before each frame and reports after it. The writer then drains its pending frames
 * before close. Every early exit runs through `fail`, which discards the partial file.
 */
#include "ProjectAviExport.h"

#include "FrameDelayRules.h"
#include "GifProject.h"
#include "ProjectGifSave.h"
#include "ProjectImages.h"

#include "platform/media/avi/AviWriter.h"
#include "platform/media/avi/FramePadding.h"

#include <QThread>

namespace fw::gif {

QStringList aviExportDialogFilters() { return {QStringLiteral("AVI files (*.avi)")}; }

CommandResult exportProjectAvi(const GifProject& project, const QString& path, const LoopHooks& hooks)
{
    CommandResult result;
    media::AviWriterSettings settings;
    settings.framesPerSecond = aviFrameRate(project.FrameDelay);
    settings.codec = media::AviCodec::Msvc;
    // The frame size and each canvas below are both padded to a multiple of 4 from the same global
    // size, so they agree.
    settings.frameSize = media::paddedSize(project.globalSize(), 4);
    media::AviWriter writer;
    if (!writer.create(path, settings)) {
        result.errors << writer.lastError();
        return result;
    }
    // Returns a copy of `result`, so callers can `return fail(...)`. An empty message adds no
    // error, as on a stop or an all-unreadable run.
    auto fail = [&](const QString& error) {
        if (!error.isEmpty())
            result.errors << error;
        writer.discard();
        return result;
    };
    for (int k = 0; k < project.count(); ++k) {
        if (hooks.stepAndCheck())
            return fail({});
        const QImage image = loadProjectImage(project, project.playPosition(k));
        if (!image.isNull()) {
            // A fresh canvas for each frame: the writer keeps the picture until it is encoded.
            QImage canvas = media::padToMultipleOf4(composeImage(project, image, 0, 0), project.background);
            if (!writer.appendFrame(canvas))
                return fail(writer.lastError());
            ++result.added;
        }
        hooks.report(k);
    }
    if (result.added == 0) {
        result.warnings << noReadableImageWarning();
        return fail({});
    }
    // The encoders finish on their threads while the window repaints.
    while (writer.pendingFrames() > 0) {
        if (hooks.stepAndCheck())
            return fail({});
        QThread::msleep(5);
    }
    if (!writer.close()) {
        result.errors << writer.lastError();
        writer.discard();
    }
    return result;
}

} // namespace fw::gif
