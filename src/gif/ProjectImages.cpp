/*
 * Reads, converts, composes and writes project image files. Pictures are turned into BGR888 by
 * toProjectPicture. composeImage lays one on a background-filled global canvas through
 * drawImageAt's clipped row copies, and composeProjectImage adds loading and the entry's offsets.
 * writeNewProjectImage takes the next file number and stores a BMP.
 */
#include "ProjectImages.h"

#include "GifProject.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace fw::gif {

using namespace fw::imaging;

QImage loadProjectImage(const GifProject& project, int position)
{
    if (position < 0 || position >= project.count())
        return {};
    const QString path = project.entryImagePath(position);
    // A missing file is checked for first, so an absent entry image returns null without reading.
    if (!QFile::exists(path))
        return {};
    try {
        return readImageFile(path).image;
    } catch (const ImageError&) {
        return {};
    }
}

QImage backgroundCanvas(const GifProject& project)
{
    QImage canvas(project.globalSize(), QImage::Format_BGR888);
    if (!canvas.isNull())
        canvas.fill(project.background);
    return canvas;
}

void drawImageAt(QImage& target, const QImage& source, int x, int y)
{
    // Example: target 100 wide, source 30 wide at x = -10 give x0 = 0 and x1 = 20. That copies 20
    // pixels starting at source column 10.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(target.width(), x + source.width());
    const int y1 = std::min(target.height(), y + source.height());
    if (x1 <= x0 || y1 <= y0)
        return;
    // Three bytes per pixel holds only when both images are BGR888.
    const std::size_t bytes = std::size_t(x1 - x0) * 3;
    for (int row = y0; row < y1; ++row)
        std::memcpy(target.scanLine(row) + x0 * 3, source.constScanLine(row - y) + (x0 - x) * 3, bytes);
}

QImage toProjectPicture(const GifProject& project, const QImage& picture)
{
    if (picture.isNull())
        return {};
    if (!picture.hasAlphaChannel())
        return picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    QImage laid(picture.size(), QImage::Format_RGB32);
    laid.fill(project.background);
    {
        QPainter painter(&laid);
        painter.drawImage(0, 0, picture);
    }
    return laid.convertToFormat(QImage::Format_BGR888);
}

QImage composeImage(const GifProject& project, const QImage& image, int x, int y)
{
    QImage canvas = backgroundCanvas(project);
    if (canvas.isNull() || image.isNull())
        return canvas;
    drawImageAt(canvas, toProjectPicture(project, image), x, y);
    return canvas;
}

std::optional<QImage> composeProjectImage(const GifProject& project, int position)
{
    const QImage image = loadProjectImage(project, position);
    if (image.isNull())
        return std::nullopt;
    return composeImage(project, image, project.offsetX(position), project.offsetY(position));
}

std::optional<int> writeNewProjectImage(GifProject& project, const QImage& image, QString* error)
{
    // The number is used up even when the folder check or the write fails, so it is never reused.
    const int number = project.takeFileNumber();
    const QString path = project.imagePath(number);
    if (project.workDir().isEmpty()) {
        if (error)
            *error = QStringLiteral("There is no working folder to store the image in.");
        return std::nullopt;
    }
    WriteOptions options;
    options.durable = false; // working files: replaced atomically, gone at close
    try {
        writeImageFile(path, image, ImageFormat::Bmp, options);
    } catch (const ImageError& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
    return number;
}

} // namespace fw::gif
