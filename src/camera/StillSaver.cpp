/*
 * Saves a camera still. checkOutputFolder() accepts an existing folder or, after the user agrees,
 * creates one level of it, reporting every refusal through the prompts. saveStill() runs that
 * check, builds the name from folder, date, time and the chosen format's extension, asks before
 * replacing a file, writes the image and maps each outcome to a SaveResult.
 */
#include "StillSaver.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/ui/Prompts.h"
#include "store/SaveFrames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace fw::camera {

const std::array<StillFormat, 10>& stillFormats()
{
    // formatIndex selects by position, so the order of entries is the index order.
    static const std::array<StillFormat, 10> formats{{
        {"BMP", ".bmp"},
        {"JPG", ".jpg"},
        {"GIF", ".gif"},
        {"TIF", ".tif"},
        {"PCX", ".pcx"},
        {"PNG", ".png"},
        {"TGA", ".tga"},
        {"WBMP", ".wbmp"},
        {"PS", ".ps"},
        {"PDF", ".pdf"},
    }};
    return formats;
}

QString outputFolder(const QString& boxText)
{
    // "pics" becomes "pics/"; "pics/" is kept as it is.
    return boxText.endsWith(QLatin1Char('/')) ? boxText : boxText + QLatin1Char('/');
}

QString createFolderQuestion(const QString& boxText)
{
    // The question's lines are separated by "\r\n".
    return QStringLiteral("The folder:\r\n") + boxText + QStringLiteral("\r\ndoes not exist. Do you want the folder to be created?");
}

FolderCheck checkOutputFolder(const QString& boxText, ui::Prompts& prompts, QWidget* parent)
{
    if (boxText.isEmpty()) {
        prompts.info(parent, QStringLiteral("Choose an output directory."));
        return FolderCheck::Empty;
    }
    // An existing directory passes without a question; a file of that name is not a directory and
    // leads to the question.
    if (QFileInfo(boxText).isDir())
        return FolderCheck::Ready;
    if (!prompts.confirm(parent, createFolderQuestion(boxText)))
        return FolderCheck::Declined;
    // One level, as asked: a missing parent is an error rather than a tree made silently.
    if (::mkdir(QFile::encodeName(boxText).constData(), 0777) != 0 && !QFileInfo(boxText).isDir()) {
        // errno is read straight after the failed calls, before any prompt can change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        prompts.error(parent, QStringLiteral("Cannot create the folder \"%1\": %2.").arg(QDir::toNativeSeparators(boxText), reason));
        return FolderCheck::Failed;
    }
    return FolderCheck::Ready;
}

SaveResult saveStill(const QImage& still, const StillSave& request, ui::Prompts& prompts, QWidget* parent, QString* written)
{
    // Empty and Declined have already informed the user and write nothing; Failed has already
    // shown its error.
    switch (checkOutputFolder(request.folderText, prompts, parent)) {
    case FolderCheck::Ready:
        break;
    case FolderCheck::Failed:
        return SaveResult::Failed;
    default:
        return SaveResult::NotWritten;
    }
    const QString base = outputFolder(request.folderText) + request.dateText + QLatin1Char('_') + request.timeText;
    // An out-of-range index is clamped: -1 gives BMP, 12 gives PDF.
    const std::size_t index = std::size_t(std::clamp(request.formatIndex, 0, int(stillFormats().size()) - 1));
    const QString path = base + QString::fromLatin1(stillFormats()[index].extension);
    // The replace question is asked only when the file exists; declining writes nothing.
    if (QFileInfo::exists(path) && !prompts.confirm(parent, store::replaceQuestion(path)))
        return SaveResult::NotWritten;
    // A missing picture is checked only after the folder and replace steps, and is reported as a
    // failure.
    if (still.isNull()) {
        prompts.error(parent, QStringLiteral("Cannot save \"%1\": there is no picture yet.").arg(QDir::toNativeSeparators(path)));
        return SaveResult::Failed;
    }
    imaging::WriteOptions options;
    // The resolution is recorded for both axes.
    options.dpi = {double(request.resolution), double(request.resolution)};
    try {
        imaging::writeImageFile(path, still, options);
    } catch (const imaging::ImageError& e) {
        // The writer's message starts with the file's name; the full path says it better.
        QString problem = QString::fromStdString(e.what());
        const QString prefix = QFileInfo(path).fileName() + QStringLiteral(": ");
        // For "a.png" the message "a.png: disk full" becomes "disk full".
        if (problem.startsWith(prefix))
            problem = problem.mid(prefix.size());
        prompts.error(parent, QStringLiteral("Cannot save \"%1\": %2.").arg(QDir::toNativeSeparators(path), problem));
        return SaveResult::Failed;
    }
    // `written` is set only when the file was written.
    if (written)
        *written = path;
    return SaveResult::Written;
}

} // namespace fw::camera
