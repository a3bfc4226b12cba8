#pragma once

#include <QFileDialog>

class QLabel;

namespace fw::widgets {

/// An open dialog for one image file with a preview pane: the file under the cursor is read
/// and shown reduced, with its size below; a file that cannot be read shows why.
class ImageOpenDialog : public QFileDialog {
    Q_OBJECT

public:
    ImageOpenDialog(QWidget* parent, const QString& caption, const QString& directory);

    QLabel* previewLabel = nullptr;
    QLabel* sizeLabel = nullptr;

    /// Shows the preview of a file (empty: none).
    void showPreview(const QString& path);
};

} // namespace fw::widgets
