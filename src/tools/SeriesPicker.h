// The image-series picker: chooses the pictures for an AVI file or a GIF project, with a preview.
#pragma once

#include <QDialog>
#include <QFileIconProvider>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeView;

namespace fw::ui {
class Prompts;
}
namespace fw::widgets {
class ImageView;
}

namespace fw::tools {

class SeriesFileList;

/// "Add an images series": gathers an ordered list of image files from anywhere. Browse folders
/// in the tree, filter the folder's files by type, preview one, add the selected files to the
/// list below, remove or clear entries, confirm with OK.
///
///   +--------------------------+-------------------------------+
///   | ShellTreeView1 (folders) | ShellListView1 (files)        |
///   |                          | [ComboBox2: file type       v]|
///   +--------------+-----------+-------------------------------+
///   | ImageEn1     | [Add] [Remove] [Clear All]                |
///   | 200 x 151    | ListBox1 (the chosen files, full paths)   |
///   | [ ] Antialiasing                          [OK] [Cancel]  |
///   +----------------------------------------------------------+
///
/// Created hidden when the program starts and kept for the run; the caller shows it modally,
/// reads paths() after OK and empties ListBox1 after every showing. Folder, file type,
/// "Antialiasing" and the preview keep their state between showings. A 500 ms timer enables
/// the buttons. User-interface thread only.
class SeriesPicker : public QDialog {
    Q_OBJECT

public:
    /// `startFolder`: where the folder tree opens (the home folder).
    SeriesPicker(fw::ui::Prompts* prompts, const QString& startFolder, QWidget* parent = nullptr);
    ~SeriesPicker() override;

    /// The lines of ListBox1 in order, each the full path of one chosen file.
    QStringList paths() const;
    /// Chooses a folder in the tree and lists its files.
    void setFolder(const QString& folder);
    QString folder() const;
    SeriesFileList& files() { return *files_; }
    /// True when the preview shows its picture fitted into the view (larger than 200 x 151).
    bool previewFitted() const { return previewFitted_; }

    // Handlers, named after their controls.
    void ShellTreeView1Change();
    void ComboBox2Change(int index);
    void ShellListView1Click();
    void FileListBox1Click();
    void ShellListView1Change();
    void AddToList();
    void Remove();
    void btClearAllClick();
    void Timer1Timer();

    // Controls.
    QTreeView* ShellTreeView1 = nullptr;
    QComboBox* ComboBox2;
    QTreeView* ShellListView1;
    fw::widgets::ImageView* ImageEn1;
    QCheckBox* CheckBox15;
    QListWidget* ListBox1;
    QPushButton* btAdd;
    QPushButton* btRemove;
    QPushButton* btClearAll;
    QPushButton* btOK;
    QPushButton* btCancel;
    QTimer* Timer1;

    static constexpr int kPreviewWidth = 200;
    static constexpr int kPreviewHeight = 151;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void emptyPreview();
    QList<int> selectedFileRows() const;

    fw::ui::Prompts* prompts_;
    QFileIconProvider icons_; ///< the desktop's folder icons in the tree
    QFileSystemModel* folders_;
    SeriesFileList* files_;
    bool adding_ = false;
    bool previewFitted_ = false;
};

} // namespace fw::tools
