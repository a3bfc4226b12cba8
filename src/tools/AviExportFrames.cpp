#include "AviExportFrames.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace fw::tools {

QString fileSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" bytes");
    return QString::number(bytes / 1024) + QStringLiteral(" Kb");
}

QString previewText(const QString& fileName, QSize picture, qint64 bytes)
{
    return QStringLiteral("%1 (%2x%3 pixels; %4)").arg(fileName).arg(picture.width()).arg(picture.height()).arg(fileSizeText(bytes));
}

QString zoomText(double percent) { return QString::number(qint64(std::trunc(percent))) + QLatin1Char('%'); }

QSize grownFrameSize(QSize frame, QSize picture)
{
    return {std::max(frame.width(), picture.width()), std::max(frame.height(), picture.height())};
}

QSize encodedFrameSize(QSize frame, int multiple)
{
    auto up = [multiple](int v) { return multiple > 1 ? (v + multiple - 1) / multiple * multiple : v; };
    return {up(frame.width()), up(frame.height())};
}

QImage composeFrame(const QImage& picture, QSize frame, QSize encoded, const QColor& background)
{
    // The common case, every picture of the frame's size: the picture itself, in 24 bits.
    if (!picture.hasAlphaChannel() && picture.size() == frame && frame == encoded)
        return picture.convertToFormat(QImage::Format_BGR888);
    QImage canvas(encoded, QImage::Format_BGR888);
    canvas.fill(background);
    const QRect shown = QRect(QPoint(0, 0), frame).intersected(picture.rect());
    if (shown.isEmpty())
        return canvas;
    if (picture.hasAlphaChannel()) {
        // Transparent parts show the background.
        QPainter painter(&canvas);
        painter.setClipRect(shown);
        painter.drawImage(QPoint(0, 0), picture);
        return canvas;
    }
    const QImage rows = picture.convertToFormat(QImage::Format_BGR888);
    const size_t bytes = size_t(shown.width()) * 3;
    for (int y = 0; y < shown.height(); ++y)
        std::memcpy(canvas.scanLine(y), rows.constScanLine(y), bytes);
    return canvas;
}

QString backupPath(const QString& target)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QStringLiteral(".bak"));
}

} // namespace fw::tools
