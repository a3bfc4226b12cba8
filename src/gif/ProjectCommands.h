#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace fw::store {
class FrameStore;
}

namespace fw::gif {

class GifProject;

/// What a loop over many images needs from its window: progress, a chance to let pending
/// events run, and whether it has to end early (the main window is closing).
struct LoopHooks {
    std::function<void(int done)> progress;
    std::function<void()> step;
    std::function<bool()> stopRequested;

    void report(int done) const
    {
        if (progress)
            progress(done);
    }
    /// Runs the step; true when the loop must end now.
    bool stepAndCheck() const
    {
        if (step)
            step();
        return stopRequested && stopRequested();
    }
};

/// The outcome of a command that reads or writes project images: the errors to show
/// (each names the file and the reason), in the order they happened.
struct CommandResult {
    QStringList errors;
    int added = 0; ///< entries added
    bool ok() const { return errors.isEmpty(); }
};

/// The project's list commands on the files of the working folder. Each keeps the four lists
/// of equal length and never leaves an entry without its file: when a project image cannot be
/// written, the entry is not made (`GifCounter` still advances, so no number is reused).

/// Reads an image file for the project; a null image and `error` ("The image PATH could not
/// be read: REASON") when it cannot be read.
QImage readPictureFile(const QString& path, QString* error);

/// "Loads a captured frames into GIF project": every frame file of the strip, in strip order,
/// is copied to the next project image file (a stale file of that name, left by an earlier run,
/// is replaced) and appended with offsets 0; the global size grows to take in each frame.
/// The selection is not changed. `hooks.progress` gets i + 1 for strip index i.
CommandResult loadCapturedFrames(GifProject& project, const store::FrameStore& frames, const LoopHooks& hooks = {});

/// The file types of the "Adds an image" dialog as name filters, "All graphics" first.
QStringList addImageDialogFilters();

/// "Adds an image", after the dialog: the picture goes in front of the entry at `position`
/// (the selection when the command started, or 0), becomes the global size when the project was
/// empty, and the last caption is selected.
CommandResult addPicture(GifProject& project, const QImage& picture, int position);

/// "Adds an images series": each readable file appended in list order; the first sets the global
/// size when the project is empty. Unreadable files are skipped and named in one error.
/// `hooks.progress` gets the number of files done.
CommandResult addPictureFiles(GifProject& project, const QStringList& paths, const LoopHooks& hooks = {});

/// The warning of "Add" and "Adds the empty image" when the global size has no area.
QString emptyGlobalSizeWarning();

/// "Adds the empty image": global size 100 x 100 when the project is empty; an image of the
/// global size filled with the background colour goes in front of the entry at `position`.
/// The selection index stays. With a global width or height of 0 nothing changes and the
/// result holds emptyGlobalSizeWarning().
CommandResult addEmptyPicture(GifProject& project, int position);

/// "Pastes the image data from the Clipboard": the picture replaces the image of the entry at
/// the selection (or 0) when that entry's file exists, and its offsets become 0.
CommandResult pastePicture(GifProject& project, const QImage& picture);

/// "Removes the current image" after the question: the file goes, then the entry and the last
/// caption; the same position stays selected (the new last one when the last was removed).
void removeCurrentEntry(GifProject& project);

/// "Removes all images" after the question: every file, every entry, the global size to 0 x 0.
/// `GifCounter` keeps its value.
void removeAllEntries(GifProject& project);

/// "Captures an images": each project image in list order goes to the frame strip through
/// `appendFrame` with the caption GifSourceName + "[" + six-digit position + "]". Stops at the
/// first frame that cannot be stored (`appendFrame` reports it). `hooks.progress` gets i.
void sendToFrameStrip(const GifProject& project, const std::function<bool(const QImage&, const QString&)>& appendFrame,
                      const LoopHooks& hooks = {});

} // namespace fw::gif
