// The "GIF animator" page: the list commands (load captured frames, send to the strip, add an
// image, a series or an empty image, copy, paste, move, remove, remove all).
#include "GifAnimatorPage.h"

#include "CaptionListBox.h"

#include "ProjectImages.h"

#include "platform/ui/CursorScope.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/UpDown.h"
#include "store/FrameStore.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>

namespace fw::gif {

using fw::ui::CursorScope;

// An error with the empty-global-size text is shown as a warning, so it looks the same as the one
// from globalSizeUsable.
void GifAnimatorPage::report(const CommandResult& result)
{
    for (const QString& warning : result.warnings)
        links_.prompts->warnYes(this, warning);
    for (const QString& error : result.errors) {
        if (error == emptyGlobalSizeWarning())
            links_.prompts->warnYes(this, error);
        else
            links_.prompts->error(this, error);
    }
}

void GifAnimatorPage::SpeedButton23Click()
{
    // Without a frame store link the button does nothing.
    if (projectLocked() || !links_.store)
        return;
    const int frames = links_.store->count();
    // max(1, frames) keeps an empty strip off 0..0, which a progress bar shows as a busy
    // indicator.
    links_.progress->setRange(0, std::max(1, frames));
    links_.progress->setValue(0);
    CommandResult result;
    {
        CursorScope wait(Qt::WaitCursor);
        runLoop([&](const LoopHooks& hooks) { result = loadCapturedFrames(project_, *links_.store, hooks); }, false);
        // The list and the global size follow the loaded frames before the wait cursor goes.
        syncFromProject();
    }
    links_.progress->setValue(links_.progress->maximum());
    links_.progress->setValue(0);
    report(result);
}

void GifAnimatorPage::SpeedButton3Click()
{
    if (projectLocked() || !links_.appendFrame)
        return;
    // max(1, count - 1) keeps a single entry off the 0..0 busy indicator.
    links_.progress->setRange(0, std::max(1, project_.count() - 1));
    links_.progress->setValue(0);
    {
        CursorScope wait(Qt::WaitCursor);
        // appendFrame reports a frame it cannot store; the cursor must not hide that message.
        auto append = [this](const QImage& image, const QString& caption) {
            // Override cursors stack, so the arrow is pushed over the wait cursor and popped
            // again, leaving the wait cursor for the next frame.
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            const bool stored = links_.appendFrame(image, caption);
            QApplication::restoreOverrideCursor();
            return stored;
        };
        // Nothing is reported afterwards: appendFrame shows its own message for each frame it
        // cannot store.
        runLoop([&](const LoopHooks& hooks) { sendToFrameStrip(project_, append, hooks); }, false);
    }
    links_.progress->setValue(links_.progress->maximum());
    links_.progress->setValue(0);
}

void GifAnimatorPage::SpeedButton19Click()
{
    if (projectLocked())
        return;
    // The position is read before the dialog opens and passed to addPicture; with no selection it
    // is the first entry.
    const int p = project_.selectedOrFirst();
    const fw::ui::FileChoice choice =
        links_.prompts->openImage(this, QStringLiteral("Add an image"), QString(), addImageDialogFilters(), 0);
    if (choice.accepted()) {
        CursorScope busy(Qt::BusyCursor);
        QString error;
        // On failure the picture is null and readPictureFile writes the reason into `error`, which
        // becomes the command's error.
        const QImage picture = readPictureFile(choice.path, &error);
        CommandResult result;
        if (picture.isNull())
            result.errors << error;
        else
            result = addPicture(project_, picture, p);
        syncFromProject();
        report(result);
    }
    // Runs after Cancel too, so the frame view is refreshed either way.
    ShowCurrentImage();
}

void GifAnimatorPage::SpeedButton26Click()
{
    if (projectLocked() || !links_.chooseSeries)
        return;
    // An empty list means Cancel or no paths chosen; then nothing happens and no loop starts.
    const QStringList paths = links_.chooseSeries();
    if (paths.isEmpty())
        return;
    // The bar runs 0..paths.size(), one step for each chosen file.
    links_.progress->setRange(0, paths.size());
    links_.progress->setValue(0);
    CommandResult result;
    {
        CursorScope busy(Qt::BusyCursor);
        runLoop([&](const LoopHooks& hooks) { result = addPictureFiles(project_, paths, hooks); }, false);
        // The selection and the frame view stay as they were; the list and the size follow.
        syncFromProject();
    }
    links_.progress->setValue(links_.progress->maximum());
    links_.progress->setValue(0);
    report(result);
}

void GifAnimatorPage::SpeedButton20Click()
{
    if (projectLocked())
        return;
    CommandResult result;
    {
        CursorScope busy(Qt::BusyCursor);
        result = addEmptyPicture(project_, project_.selectedOrFirst());
        syncFromProject();
    }
    report(result);
    ShowCurrentImage();
}

void GifAnimatorPage::SpeedButton15Click()
{
    // No lock check: copying only reads the frame view and does not change the project; a null
    // image means nothing is shown and the clipboard is left alone.
    const QImage& composed = GIFview->image();
    if (composed.isNull())
        return;
    // The composed current image as the frame view shows it, not the stored file.
    QApplication::clipboard()->setImage(composed);
}

void GifAnimatorPage::SpeedButton16Click()
{
    if (projectLocked())
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The clipboard may hold no mime data at all, or data without an image; both give a null
    // picture and the warning below.
    const QImage picture = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    if (picture.isNull()) {
        links_.prompts->warnYes(this, QStringLiteral("Clipboard does not contain graphic objects"));
        return;
    }
    CommandResult result;
    {
        CursorScope busy(Qt::BusyCursor);
        // The paste takes no position from the page; pastePicture decides where the picture goes.
        result = pastePicture(project_, picture);
    }
    report(result);
    ShowCurrentImage();
}

void GifAnimatorPage::SpeedButton17Click()
{
    if (projectLocked())
        return;
    // moveUp returns false when nothing moved, and then the list and the frame view are left as
    // they are.
    if (project_.moveUp(project_.selectedOrFirst())) {
        syncList();
        ShowCurrentImage();
    }
}

void GifAnimatorPage::SpeedButton18Click()
{
    if (projectLocked())
        return;
    if (project_.moveDown(project_.selectedOrFirst())) {
        syncList();
        ShowCurrentImage();
    }
}

void GifAnimatorPage::SpeedButton21Click()
{
    // Unlike move up and down, removal needs a real selection and does not fall back to the first
    // entry.
    if (projectLocked() || !project_.hasSelection())
        return;
    if (!links_.prompts->confirm(this, QStringLiteral("This image will be deleted. Are you sure?")))
        return;
    CursorScope busy(Qt::BusyCursor);
    removeCurrentEntry(project_);
    syncList();
    // After the last entry goes there is nothing to compose, so the frame view is cleared instead.
    if (project_.isEmpty())
        clearFrameView();
    else
        ShowCurrentImage();
}

void GifAnimatorPage::SpeedButton22Click()
{
    if (projectLocked() || project_.isEmpty())
        return;
    if (!links_.prompts->confirm(this, QStringLiteral("All images will be deleted. Are you sure?")))
        return;
    CursorScope busy(Qt::BusyCursor);
    removeAllEntries(project_);
    // The preview would go on playing images that are gone while its button is disabled.
    StopPreview();
    clearFrameView();
    syncFromProject();
    // The offsets and the size label are zeroed by hand after syncFromProject, since no entry is
    // left to show.
    UpDown18->setPosition(0);
    UpDown19->setPosition(0);
    Label77->setText(QStringLiteral("0x0"));
}

} // namespace fw::gif
