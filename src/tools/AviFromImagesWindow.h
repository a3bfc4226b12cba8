// Tools > Create AVI file from a series of image files: one video frame per picture.
#pragma once

#include <QDialog>
#include <QImage>

class QComboBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeView;

namespace fw::ui {
class Prompts;
}
namespace fw::widgets {
class ImageView;
class UpDown;
} // namespace fw::widgets

/// "Create AVI file from a series of image files": every image file of one folder that
/// matches the file-type filter becomes one frame of an AVI, in the file list's order, laid
/// unscaled at the top left of a frame of the chosen size on the background colour.
///
///   +-drive-------+ +-filter------+  Label6 (name, size, file size)
///   | folders     | | files       |  Label1 (zoom)
///   |             | |             |  +-preview------------------+
///   +-------------+ +-------------+  +--------------------------+
///   [ AVI parameters: size | background | frame rate | codec ]   [Save]
///   [==================== Gauge1 ====================]
///
/// Created and shown modally by the main window, destroyed when closed. Save writes on a
/// worker while the window waits without taking user input, the gauge moving.
class AviFromImagesWindow : public QDialog {
    Q_OBJECT

public:
    explicit AviFromImagesWindow(fw::ui::Prompts* prompts, QWidget* parent = nullptr);
    ~AviFromImagesWindow() override;

    /// Shows a folder as choosing it in `DirectoryListBox` does (the drive follows).
    void setFolder(const QString& folder);
    QString folder() const { return folder_; }

    // Handlers.
    void DriveComboBoxChange(int index);
    void FilterComboBox1Change(int index);
    void FileListBox1Click();
    void Panel6DblClick();
    void SpeedButton28Click(bool down);
    /// A press on the preview at a viewport point: with the pipette down, picks the colour.
    void ImageDisplayMouseDown(const QPoint& viewportPoint);
    void SpeedButton36Click();

    /// The swatch's colour.
    QColor background() const { return background_; }
    void setBackground(const QColor& colour);

    QComboBox* DriveComboBox;
    QTreeView* DirectoryListBox;
    QComboBox* FilterComboBox1;
    QListWidget* FileListBox1;
    fw::widgets::ImageView* ImageDisplay;
    QLabel* Label6;
    QLabel* Label1;
    QSpinBox* SpinEdit6; ///< frame width
    QSpinBox* SpinEdit7; ///< frame height
    QFrame* Panel6;      ///< background swatch
    QToolButton* SpeedButton28; ///< pipette
    QLineEdit* Edit2;    ///< frames per second (read-only)
    fw::widgets::UpDown* UpDown1;
    QComboBox* CodecBox; ///< the codecs libavcodec has here, "msvc" first
    QPushButton* SpeedButton36; ///< "Save"
    QProgressBar* Gauge1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void fillDrives();
    void refillFiles();

    fw::ui::Prompts* prompts_;
    QFileSystemModel* folders_;
    QString folder_;
    QColor background_ = Qt::white;
    bool saving_ = false;
};
