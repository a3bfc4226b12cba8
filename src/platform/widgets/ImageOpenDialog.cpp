/*
 * Extends the file-open dialog with a preview pane placed to the right of the dialog's grid. Each
 * currentChanged signal calls showPreview. It clears both labels and skips empty paths, non-files
 * and files over the byte limit. Otherwise it reads the image with readImageFile and shows a
 * reduced copy with the picture's pixel size, or the text of the ImageError that stopped the read.
 */
#include "ImageOpenDialog.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace fw::widgets {

namespace {
// The preview label's fixed size in screen pixels.
constexpr int kPreviewWidth = 180;
constexpr int kPreviewHeight = 140;
// Files larger than this are not read for the preview, so moving through a folder stays quick.
constexpr qint64 kPreviewByteLimit = 64LL << 20;
} // namespace

ImageOpenDialog::ImageOpenDialog(QWidget* parent, const QString& caption, const QString& directory)
    : QFileDialog(parent, caption, directory)
{
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    // The preview pane needs Qt's own dialog (a desktop's native one cannot host it).
    setOption(QFileDialog::DontUseNativeDialog);

    auto* pane = new QWidget(this);
    auto* paneLayout = new QVBoxLayout(pane);
    previewLabel = new QLabel(pane);
    previewLabel->setFixedSize(kPreviewWidth, kPreviewHeight);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setFrameShape(QFrame::StyledPanel);
    previewLabel->setWordWrap(true);
    sizeLabel = new QLabel(pane);
    sizeLabel->setAlignment(Qt::AlignCenter);
    paneLayout->addWidget(previewLabel);
    paneLayout->addWidget(sizeLabel);
    paneLayout->addStretch();
    // Qt's own dialog lays itself out in a grid, so the pane becomes a new column spanning all
    // rows. With any other layout the pane is not placed.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, &ImageOpenDialog::showPreview);
}

void ImageOpenDialog::showPreview(const QString& path)
{
    // Clearing first means a folder, or a skipped or unreadable file, never keeps the previous
    // picture's preview.
    previewLabel->clear();
    sizeLabel->clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > kPreviewByteLimit)
        return;
    try {
        // Only ImageError is caught here; any other exception leaves this method.
        const QImage image = imaging::readImageFile(path).image;
        previewLabel->setPixmap(QPixmap::fromImage(
            image.scaled(kPreviewWidth - 4, kPreviewHeight - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // Gives the original picture's size, not the reduced one.
        sizeLabel->setText(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
    } catch (const imaging::ImageError& e) {
        previewLabel->setText(QString::fromStdString(e.what()));
    }
}

} // namespace fw::widgets
