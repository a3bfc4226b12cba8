/*
 * Implements the project's list commands on BMP files in the working folder. A new picture is
 * converted with toProjectPicture and stored by writeNewProjectImage, which takes a file number.
 * Only after the file exists is the entry inserted or appended, so a failed write adds no entry.
 * Long loops report progress and call `stepAndCheck` to let the window run and to end early. Each
 * command returns the errors it met and how many entries it added. Removal deletes each file
 * before its entry, because the path comes from the entry.
 */
#include "ProjectCommands.h"

#include "GifProject.h"
#include "ProjectImages.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "store/FrameStore.h"

#include <QFile>
#include <QFileInfo>

namespace fw::gif {

using namespace fw::imaging;

namespace {

/// The reason an ImageError gives, without the "name: " it starts with.
QString reasonOf(const ImageError& e, const QString& path)
{
    // Example: path "/x/a.png" and what() "a.png: bad header" give "bad header". Text without that
    // prefix is kept whole.
    QString text = QString::fromStdString(e.what());
    const QString prefix = QFileInfo(path).fileName() + QStringLiteral(": ");
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}

QString notStored(const QString& reason)
{
    return QStringLiteral("The image could not be stored in the working folder:\n") + reason;
}

/// Copies a frame file to `target`, replacing what is there, through a temporary file so a
/// failed copy leaves nothing half-written.
bool copyReplacing(const QString& source, const QString& target, QString* error)
{
    const QString temporary = target + QStringLiteral(".part");
    // A stale temporary is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(temporary);
    QFile in(source);
    if (!in.copy(temporary)) {
        *error = QStringLiteral("%1: %2").arg(QFileInfo(target).fileName(), in.errorString());
        QFile::remove(temporary);
        return false;
    }
    // QFile::rename fails when the target exists, so the old file goes first. If the rename then
    // fails, the target is gone and the error says so.
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) {
        *error = QStringLiteral("%1: cannot be replaced").arg(QFileInfo(target).fileName());
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace

QImage readPictureFile(const QString& path, QString* error)
{
    try {
        QImage image = readImageFile(path).image;
        // A null image without an exception still counts as a failure, with its own reason.
        if (!image.isNull())
            return image;
        if (error)
            *error = QStringLiteral("The image %1 could not be read: it holds no picture.").arg(path);
    } catch (const ImageError& e) {
        if (error)
            *error = QStringLiteral("The image %1 could not be read: %2").arg(path, reasonOf(e, path));
    }
    return {};
}

CommandResult loadCapturedFrames(GifProject& project, const store::FrameStore& frames, const LoopHooks& hooks)
{
    CommandResult result;
    for (int i = 0; i < frames.count(); ++i) {
        // Progress is reported before the work, so a skipped missing frame still counts as done.
        hooks.report(i + 1);
        if (!frames.frameFileExists(i))
            continue;
        // The number is taken before the folder check, so a failed copy still uses it up.
        const int number = project.takeFileNumber();
        const QString path = project.imagePath(number);
        QString error;
        if (project.workDir().isEmpty() || !copyReplacing(frames.frameFile(i), path, &error)) {
            // `error` is empty only when the folder check short-circuited the copy.
            result.errors << notStored(error.isEmpty() ? QStringLiteral("there is no working folder") : error);
            break; // the next copies would fail alike (disk full, folder gone)
        }
        try {
            // Only readable frames widen the global size. An unreadable one is still appended
            // below.
            project.growGlobalSize(readImageFile(path).image.size());
        } catch (const ImageError&) {
            // An unreadable frame file still becomes an entry; readers pass over it.
        }
        project.appendEntry(number);
        ++result.added;
        // Missing frames `continue` above this line, so the step only runs after an added frame.
        if (hooks.stepAndCheck())
            break;
    }
    return result;
}

QStringList addImageDialogFilters()
{
    static const char* const entries[][2] = {
        {"All graphics", "*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.png;*.bmp;*.wmf;*.emf;*.ico;*.cur"},
        {"JPEG files (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
        {"GIF files (*.gif)", "*.gif"},
        {"TIFF files (*.tif;*.tiff)", "*.tif;*.tiff"},
        {"PCX files (*.pcx)", "*.pcx"},
        {"PNG files (*.png)", "*.png"},
        {"BMP files (*.bmp)", "*.bmp"},
        {"WMF files (*.wmf)", "*.wmf"},
        {"EMF files (*.emf)", "*.emf"},
        {"ICO files (*.ico)", "*.ico"},
        {"CUR files (*.cur)", "*.cur"},
    };
    QStringList filters;
    for (const auto& entry : entries) {
        // The dialog reads the patterns from the last parentheses, separated by spaces.
        QString text = QString::fromLatin1(entry[0]);
        const QString patterns = QString::fromLatin1(entry[1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // Example: "JPEG files (*.jpg;*.jpeg)" becomes "JPEG files (*.jpg *.jpeg)". "All graphics"
        // has no parenthesis and gets " (*.jpg *.jpeg ...)" appended.
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            text = text.left(open) + QLatin1Char('(') + patterns + QLatin1Char(')');
        else
            text += QStringLiteral(" (") + patterns + QLatin1Char(')');
        filters << text;
    }
    return filters;
}

CommandResult addPicture(GifProject& project, const QImage& picture, int position)
{
    CommandResult result;
    const QImage image = toProjectPicture(project, picture);
    // Emptiness is read before the write, and the global size is only set once the file is stored.
    const bool wasEmpty = project.isEmpty();
    QString error;
    const std::optional<int> number = writeNewProjectImage(project, image, &error);
    if (!number) {
        result.errors << notStored(error);
        return result;
    }
    if (wasEmpty)
        project.setGlobalSize(image.width(), image.height());
    project.insertEntry(position, *number);
    // The last index is selected, not the inserted position.
    project.setSelected(project.count() - 1);
    result.added = 1;
    return result;
}

CommandResult addPictureFiles(GifProject& project, const QStringList& paths, const LoopHooks& hooks)
{
    CommandResult result;
    QStringList skipped;
    for (int i = 0; i < paths.size(); ++i) {
        QString error;
        const QImage picture = readPictureFile(paths.at(i), &error);
        if (picture.isNull()) {
            skipped << error;
        } else {
            const QImage image = toProjectPicture(project, picture);
            const std::optional<int> number = writeNewProjectImage(project, image, &error);
            if (!number) {
                result.errors << notStored(error);
                break;
            }
            // Checked before appendEntry, so only the first stored picture of an empty project
            // sets the size.
            if (project.isEmpty())
                project.setGlobalSize(image.width(), image.height());
            project.appendEntry(*number);
            ++result.added;
        }
        hooks.report(i + 1);
        if (hooks.stepAndCheck())
            break;
    }
    if (!skipped.isEmpty()) {
        const QString head = skipped.size() == 1 ? QStringLiteral("One file was not added:\n")
                                                 : QStringLiteral("%1 files were not added:\n").arg(skipped.size());
        // Prepending puts the skipped files ahead of a storage error. Example: two skipped give "2
        // files were not added:\n" and two reason lines.
        result.errors.prepend(head + skipped.join(QLatin1Char('\n')));
    }
    return result;
}

QString emptyGlobalSizeWarning() { return QStringLiteral("The global size must be at least 1 x 1 pixels."); }

CommandResult addEmptyPicture(GifProject& project, int position)
{
    CommandResult result;
    if (project.isEmpty())
        project.setGlobalSize(100, 100);
    // Reached only for a non-empty project whose global size was set to 0 in one dimension.
    if (project.globalWidth() < 1 || project.globalHeight() < 1) {
        result.errors << emptyGlobalSizeWarning();
        return result;
    }
    QString error;
    const std::optional<int> number = writeNewProjectImage(project, backgroundCanvas(project), &error);
    if (!number) {
        result.errors << notStored(error);
        return result;
    }
    // The index is saved and set back after the insertion, so the selection keeps its number.
    const int selected = project.selected();
    project.insertEntry(position, *number);
    project.setSelected(selected);
    result.added = 1;
    return result;
}

CommandResult pastePicture(GifProject& project, const QImage& picture)
{
    CommandResult result;
    const int p = project.selectedOrFirst();
    // A missing file or an out-of-range position returns an empty result: nothing changes and no
    // error is shown.
    if (p >= project.count() || !QFile::exists(project.entryImagePath(p)))
        return result;
    WriteOptions options;
    options.durable = false;
    try {
        writeImageFile(project.entryImagePath(p), toProjectPicture(project, picture), ImageFormat::Bmp, options);
    } catch (const ImageError& e) {
        result.errors << notStored(QString::fromStdString(e.what()));
        return result;
    }
    // The pasted picture replaces the image whole, so it starts at the canvas corner.
    project.setOffsets(p, 0, 0);
    return result;
}

void removeCurrentEntry(GifProject& project)
{
    if (!project.hasSelection())
        return;
    const int p = project.selected();
    const QString path = project.entryImagePath(p);
    if (QFile::exists(path))
        QFile::remove(path);
    project.removeEntry(p);
    // Example: removing index 2 of 3 leaves 2 entries and selects 1. Removing the only entry gives
    // min(0, -1) = -1.
    project.setSelected(std::min(p, project.count() - 1));
}

void removeAllEntries(GifProject& project)
{
    // Files are deleted before `clear`, since entryImagePath needs the entries.
    for (int i = 0; i < project.count(); ++i) {
        const QString path = project.entryImagePath(i);
        if (QFile::exists(path))
            QFile::remove(path);
    }
    project.clear();
    project.setGlobalSize(0, 0);
}

void sendToFrameStrip(const GifProject& project, const std::function<bool(const QImage&, const QString&)>& appendFrame,
                      const LoopHooks& hooks)
{
    // This goes through list order, not play order, and frames whose file cannot be read are
    // passed over.
    for (int i = 0; i < project.count(); ++i) {
        const QImage image = loadProjectImage(project, i);
        if (!image.isNull()) {
            const QString caption = project.GifSourceName + QLatin1Char('[') + sixDigitNumber(i + 1) + QLatin1Char(']');
            // A false return from the strip ends the loop at the first frame it could not store.
            if (!appendFrame(image, caption))
                break;
        }
        hooks.report(i);
        if (hooks.stepAndCheck())
            break;
    }
}

} // namespace fw::gif
