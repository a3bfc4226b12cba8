/*
 * Picks image files in order for a series. A folder tree drives a SeriesFileList, and clicking a
 * file previews it below. Add copies the selected files' full paths into ListBox1, and that list's
 * order is what paths() returns. Timer1 polls every 500 ms and enables Add, Remove and Clear All
 * from the current selections instead of reacting to signals. The folder tree is a
 * QFileSystemModel that loads in the background, so bringing the chosen folder into view waits for
 * its directoryLoaded signal.
 */
#include "SeriesPicker.h"

#include "SeriesFileList.h"
#include "SeriesPickerFilters.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/imaging/ops/Resample.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/ImageView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace fw::tools {

SeriesPicker::SeriesPicker(fw::ui::Prompts* prompts, const QString& startFolder, QWidget* parent)
    : QDialog(parent), prompts_(prompts)
{
    setWindowTitle(QStringLiteral("Add an images series"));
    setFixedSize(508, 599);
    // The controls must exist before the timer and setFolder, which both read them. The direct
    // Timer1Timer call sets the buttons at once instead of after the first 500 ms.
    buildControls();

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &SeriesPicker::Timer1Timer);
    Timer1->start();

    setFolder(startFolder);
    Timer1Timer();
}

SeriesPicker::~SeriesPicker() = default;

void SeriesPicker::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);

    auto* top = new QHBoxLayout;
    folders_ = new QFileSystemModel(this);
    // Folders created or removed while the dialog is open are not picked up by the tree.
    folders_->setOption(QFileSystemModel::DontWatchForChanges);
    folders_->setIconProvider(&icons_);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QDir::rootPath());
    // Folders are read and sorted in the background: bring the chosen one into view once its
    // parent has been read and sorted.
    auto* reveal = new QTimer(this);
    // Each directoryLoaded restarts this 50 ms timer, so a burst of loaded folders gives one
    // scroll, after the last one.
    reveal->setSingleShot(true);
    reveal->setInterval(50);
    connect(reveal, &QTimer::timeout, this, [this] {
        if (ShellTreeView1->currentIndex().isValid())
            ShellTreeView1->scrollTo(ShellTreeView1->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    connect(folders_, &QFileSystemModel::directoryLoaded, reveal, qOverload<>(&QTimer::start));
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setModel(folders_);
    // Only the name column of the file-system model stays visible.
    for (int column = 1; column < folders_->columnCount(); ++column)
        ShellTreeView1->hideColumn(column);
    ShellTreeView1->setHeaderHidden(true);
    ShellTreeView1->setRootIsDecorated(true);
    ShellTreeView1->setContextMenuPolicy(Qt::PreventContextMenu);
    ShellTreeView1->setMinimumWidth(200);
    top->addWidget(ShellTreeView1, 5);

    auto* right = new QVBoxLayout;
    files_ = new SeriesFileList(this);
    ShellListView1 = new QTreeView;
    ShellListView1->setModel(files_);
    ShellListView1->setHeaderHidden(true);
    ShellListView1->setRootIsDecorated(false);
    ShellListView1->setUniformRowHeights(true);
    ShellListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShellListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The name column takes the spare width and the size column fits its text; the date column is
    // hidden.
    ShellListView1->header()->setStretchLastSection(false);
    ShellListView1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ShellListView1->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ShellListView1->hideColumn(2);
    // The selection stays visible when the list loses the focus.
    QPalette palette = ShellListView1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ShellListView1->setPalette(palette);
    right->addWidget(ShellListView1, 1);
    ComboBox2 = new QComboBox;
    // Item positions follow seriesFilters(), since the combo's index is passed on as the list's
    // filter number.
    for (const SeriesFilter& filter : seriesFilters())
        ComboBox2->addItem(filter.text);
    // Index 0 is set before the change signal is connected, so no refill runs here; it matches the
    // list's default filter of 0.
    ComboBox2->setCurrentIndex(0);
    ComboBox2->setToolTip(ComboBox2->currentText());
    right->addWidget(ComboBox2);
    top->addLayout(right, 6);
    outer->addLayout(top, 1);

    auto* bottom = new QHBoxLayout;
    auto* previewColumn = new QVBoxLayout;
    ImageEn1 = new fw::widgets::ImageView;
    ImageEn1->setFixedSize(kPreviewWidth, kPreviewHeight);
    ImageEn1->setFrameShape(QFrame::NoFrame);
    ImageEn1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImageEn1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImageEn1->setBackground(QColor(192, 192, 192));
    auto* previewFrame = new QFrame;
    previewFrame->setFrameShape(QFrame::Panel);
    previewFrame->setFrameShadow(QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(previewFrame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->addWidget(ImageEn1);
    previewColumn->addWidget(previewFrame);
    CheckBox15 = new QCheckBox(QStringLiteral("Antialiasing"));
    previewColumn->addWidget(CheckBox15);
    previewColumn->addStretch();
    bottom->addLayout(previewColumn);

    auto* listColumn = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    btAdd = new QPushButton(QStringLiteral("Add"));
    btAdd->setToolTip(QStringLiteral("adds files to list"));
    btRemove = new QPushButton(QStringLiteral("Remove"));
    btRemove->setToolTip(QStringLiteral("removes the selected item (items)"));
    btClearAll = new QPushButton(QStringLiteral("Clear All"));
    buttons->addWidget(btAdd);
    buttons->addWidget(btRemove);
    buttons->addWidget(btClearAll);
    buttons->addStretch();
    listColumn->addLayout(buttons);
    ListBox1 = new QListWidget;
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setTextElideMode(Qt::ElideLeft); // the file name at the end of a path stays in sight
    listColumn->addWidget(ListBox1, 1);
    auto* confirm = new QHBoxLayout;
    confirm->addStretch();
    btOK = new QPushButton(QStringLiteral("OK"));
    btCancel = new QPushButton(QStringLiteral("Cancel"));
    confirm->addWidget(btOK);
    confirm->addWidget(btCancel);
    listColumn->addLayout(confirm);
    bottom->addLayout(listColumn, 1);
    outer->addLayout(bottom);

    // Changing the tree's current folder, including through setFolder, refills the file list.
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, &SeriesPicker::ShellTreeView1Change);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &SeriesPicker::ComboBox2Change);
    connect(ShellListView1, &QTreeView::clicked, this, &SeriesPicker::ShellListView1Click);
    connect(ShellListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SeriesPicker::ShellListView1Change);
    // Every refill empties the preview, so a picture never stays on screen for a list it no longer
    // belongs to.
    connect(files_, &QAbstractItemModel::modelReset, this, &SeriesPicker::ShellListView1Change);
    // Toggling Antialiasing redraws the preview of the same file with or without smoothing.
    connect(CheckBox15, &QCheckBox::clicked, this, &SeriesPicker::FileListBox1Click);
    connect(btAdd, &QPushButton::clicked, this, &SeriesPicker::AddToList);
    connect(btRemove, &QPushButton::clicked, this, &SeriesPicker::Remove);
    connect(btClearAll, &QPushButton::clicked, this, &SeriesPicker::btClearAllClick);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter accepts the dialog.
    btOK->setDefault(true);
}

void SeriesPicker::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen at every showing.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QStringList SeriesPicker::paths() const
{
    // Paths come back in the list's order, duplicates included: Add does not check for paths
    // already listed.
    QStringList out;
    for (int i = 0; i < ListBox1->count(); ++i)
        out << ListBox1->item(i)->text();
    return out;
}

void SeriesPicker::setFolder(const QString& folder)
{
    const QModelIndex index = folders_->index(QFileInfo(folder).absoluteFilePath());
    // A folder the tree cannot find is still listed, just not shown as current.
    if (index.isValid()) {
        ShellTreeView1->setCurrentIndex(index);
        ShellTreeView1->scrollTo(index, QAbstractItemView::PositionAtCenter);
        ShellTreeView1->expand(index);
    }
    // If the tree change above has already listed the same folder string, this skips a second
    // read.
    if (files_->folder() != folder)
        files_->setFolder(folder);
}

QString SeriesPicker::folder() const { return files_->folder(); }

void SeriesPicker::ShellTreeView1Change()
{
    const QModelIndex index = ShellTreeView1->currentIndex();
    if (index.isValid())
        files_->setFolder(folders_->filePath(index));
}

void SeriesPicker::ComboBox2Change(int index)
{
    ComboBox2->setToolTip(ComboBox2->itemText(index));
    files_->setFilter(index);
}

QList<int> SeriesPicker::selectedFileRows() const
{
    QList<int> rows;
    // One index per selected row, because whole rows are selected.
    for (const QModelIndex& index : ShellListView1->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end()); // display order, whatever order they were picked in
    return rows;
}

void SeriesPicker::emptyPreview()
{
    ImageEn1->clear();
    previewFitted_ = false;
}

void SeriesPicker::ShellListView1Change() { emptyPreview(); }

void SeriesPicker::FileListBox1Click() { ShellListView1Click(); }

void SeriesPicker::ShellListView1Click()
{
    if (files_->count() == 0)
        return;
    const QList<int> rows = selectedFileRows();
    // The preview shows the bottom-most selected row. For example, with rows 3 and 7 selected it
    // shows row 7; with nothing selected it shows row 0.
    const int row = rows.isEmpty() ? 0 : rows.last();
    // NoUpdate moves the current row without changing the selection.
    ShellListView1->selectionModel()->setCurrentIndex(files_->index(row, 0), QItemSelectionModel::NoUpdate);
    const QString path = files_->filePath(row);
    // A file deleted since the list was read leaves the previous preview in place.
    if (!QFileInfo::exists(path))
        return;
    // The view is emptied before the read, so a picture that cannot be read leaves it empty.
    emptyPreview();
    QImage picture;
    try {
        picture = fw::imaging::readImageFile(path).image;
    } catch (const fw::imaging::ImageError&) {
        return; // a file that cannot be read shows no preview
    }
    // 100 is presumably a percentage: the picture is shown at its own pixel size, or scaled down
    // below, never enlarged.
    ImageEn1->setZoom(100);
    if (picture.width() <= kPreviewWidth && picture.height() <= kPreviewHeight) {
        ImageEn1->setImage(picture);
        return;
    }
    // Larger pictures are fitted into the view, smoothed with the triangle filter when
    // "Antialiasing" is checked.
    const QSize fitted = picture.size().scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio);
    const auto filter = CheckBox15->isChecked() ? fw::imaging::ResampleFilter::Triangle : fw::imaging::ResampleFilter::None;
    ImageEn1->setImage(fw::imaging::resample(picture, std::max(1, fitted.width()), std::max(1, fitted.height()), filter));
    previewFitted_ = true;
}

void SeriesPicker::AddToList()
{
    // processEvents below can deliver another Add click; this flag drops that nested call.
    if (adding_)
        return;
    // The selection becomes paths before any event runs, so a refilled list cannot shift them.
    QStringList chosen;
    for (int row : selectedFileRows())
        chosen << files_->filePath(row);
    // The selection is cleared after the paths are taken, so the next timer tick disables Add.
    ShellListView1->clearSelection();
    adding_ = true;
    for (const QString& path : chosen) {
        // Pending events run before each path is appended, keeping the dialog responsive during a
        // long add.
        QCoreApplication::processEvents();
        ListBox1->addItem(path);
    }
    adding_ = false;
}

void SeriesPicker::Remove()
{
    // Walking from the end keeps the indexes of items not yet checked unchanged as selected ones
    // are taken out.
    for (int i = ListBox1->count() - 1; i >= 0; --i)
        if (ListBox1->item(i)->isSelected())
            delete ListBox1->takeItem(i);
}

void SeriesPicker::btClearAllClick()
{
    // An empty list is left alone without asking.
    if (ListBox1->count() == 0)
        return;
    if (prompts_->confirm(this, QStringLiteral("All items will be deleted. Are you sure?")))
        ListBox1->clear();
}

void SeriesPicker::Timer1Timer()
{
    // Polling catches every way the selections change without connecting to each signal.
    btAdd->setEnabled(ShellListView1->selectionModel()->hasSelection());
    btRemove->setEnabled(!ListBox1->selectedItems().isEmpty());
    btClearAll->setEnabled(ListBox1->count() > 0);
}

} // namespace fw::tools
