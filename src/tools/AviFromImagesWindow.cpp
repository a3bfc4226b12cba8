/*
 * Builds the dialog that turns one folder's image files into an AVI and keeps its controls in
 * step. A drive combo and a folder tree choose `folder_`, a file-type combo chooses the patterns,
 * and every change of folder or type refills the file list through `listSeriesFiles`. Choosing a
 * file previews it, fills the two labels and may enlarge the frame-size spin boxes to the picture.
 * The background swatch changes by a double-click or by the pipette button and a press on the
 * preview, both caught in `eventFilter`. `folder_` and `background_` are what Save reads, and
 * `saving_`, set by Save, makes `closeEvent` refuse to close.
 */
#include "AviFromImagesWindow.h"

#include "AviExportFiles.h"
#include "AviExportFrames.h"
#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/media/avi/AviCodecs.h"
#include "platform/ui/PipetteCursor.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/UpDown.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStorageInfo>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace fw::tools;

namespace {

/// The window never gets smaller than this.
constexpr int kMinWidth = 580;
constexpr int kMinHeight = 400;
/// The file list and the preview are as tall as the window less this.
constexpr int kListMargin = 200;

/// The root of the volume holding `path`: the "drive" it lies on.
QString driveOf(const QString& path, const QStringList& drives)
{
    // The search starts at "/" so that a path under no listed volume still maps to the root; after
    // that the longest matching root wins. For example, "/media/usb/pics" with drives "/" and
    // "/media/usb" gives "/media/usb", because 10 > 1.
    QString best = QStringLiteral("/");
    // A "/" is added before the prefix test, so "/media/usbx" does not count as lying on
    // "/media/usb". "/" matches every path but never beats itself, since its size is not greater
    // than 1.
    for (const QString& d : drives)
        if ((path == d || path.startsWith(d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/'))) && d.size() > best.size())
            best = d;
    return best;
}

} // namespace

AviFromImagesWindow::AviFromImagesWindow(fw::ui::Prompts* prompts, QWidget* parent) : QDialog(parent), prompts_(prompts)
{
    setWindowTitle(QStringLiteral("Create AVI file from a series of image files"));
    setObjectName(QStringLiteral("AviFromImagesWindow"));
    buildControls();
    // FormCreate: empty texts, an empty preview.
    Label6->clear();
    Label1->clear();
    ImageDisplay->clear();
    setMinimumSize(kMinWidth, kMinHeight);
    resize(860, 580);
    // `fillDrives` must come before `setFolder`, because `setFolder` reads the drive combo's items
    // to pick the current drive.
    fillDrives();
    setFolder(QDir::currentPath());
}

AviFromImagesWindow::~AviFromImagesWindow() = default;

void AviFromImagesWindow::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);

    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);
    auto* folders = new QVBoxLayout;
    DriveComboBox = new QComboBox;
    DirectoryListBox = new QTreeView;
    folders_ = new QFileSystemModel(this);
    // Only folders are listed, without "." and "..", so the tree holds nothing that could be
    // mistaken for an image.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath(QStringLiteral("/"));
    DirectoryListBox->setModel(folders_);
    // Size, type and date columns are hidden, leaving only the names.
    for (int column = 1; column < folders_->columnCount(); ++column)
        DirectoryListBox->hideColumn(column);
    DirectoryListBox->header()->hide();
    folders->addWidget(DriveComboBox);
    folders->addWidget(DirectoryListBox, 1);
    top->addLayout(folders, 1);

    auto* files = new QVBoxLayout;
    FilterComboBox1 = new QComboBox;
    // The combo lists `exportFileTypes()` in order, and `refillFiles` indexes that same list by
    // the combo's row, so the two orders must stay the same.
    for (const ExportFileType& type : exportFileTypes())
        FilterComboBox1->addItem(type.label);
    FileListBox1 = new QListWidget;
    files->addWidget(FilterComboBox1);
    files->addWidget(FileListBox1, 1);
    top->addLayout(files, 1);

    auto* preview = new QVBoxLayout;
    Label6 = new QLabel;
    Label1 = new QLabel;
    ImageDisplay = new fw::widgets::ImageView;
    ImageDisplay->setBackground(QColor(128, 128, 128));
    // Presses are caught on the viewport, the coordinate space that `viewToImage` converts from in
    // `ImageDisplayMouseDown`.
    ImageDisplay->viewport()->installEventFilter(this);
    preview->addWidget(Label6);
    preview->addWidget(Label1);
    preview->addWidget(ImageDisplay, 1);
    top->addLayout(preview, 2);

    auto* bottom = new QHBoxLayout;
    auto* parameters = new QGroupBox(QStringLiteral(" AVI parameters "));
    auto* params = new QHBoxLayout(parameters);
    auto* sizeGroup = new QGroupBox(QStringLiteral(" size "));
    auto* sizeLayout = new QHBoxLayout(sizeGroup);
    SpinEdit6 = new QSpinBox;
    SpinEdit7 = new QSpinBox;
    for (QSpinBox* spin : {SpinEdit6, SpinEdit7}) {
        // Zero is allowed here, but Save rejects a frame with a zero side.
        spin->setRange(0, 10000);
        spin->setValue(100);
    }
    SpinEdit6->setToolTip(QStringLiteral("Frame width"));
    SpinEdit7->setToolTip(QStringLiteral("Frame height"));
    sizeLayout->addWidget(SpinEdit6);
    sizeLayout->addWidget(new QLabel(QStringLiteral("x")));
    sizeLayout->addWidget(SpinEdit7);
    params->addWidget(sizeGroup);

    auto* backgroundGroup = new QGroupBox(QStringLiteral(" background "));
    auto* backgroundLayout = new QHBoxLayout(backgroundGroup);
    Panel6 = new QFrame;
    Panel6->setFrameShape(QFrame::Panel);
    Panel6->setFrameShadow(QFrame::Sunken);
    Panel6->setFixedSize(40, 24);
    Panel6->setAutoFillBackground(true);
    Panel6->setToolTip(QStringLiteral("Background color - Double Click to Edit"));
    // A `QFrame` has no double-click signal, so the double-click is caught by `eventFilter`.
    Panel6->installEventFilter(this);
    SpeedButton28 = new QToolButton;
    SpeedButton28->setCheckable(true);
    SpeedButton28->setIcon(QIcon(fw::ui::pipetteCursor().pixmap()));
    SpeedButton28->setToolTip(QStringLiteral("Picks the background colour from the preview"));
    backgroundLayout->addWidget(Panel6);
    backgroundLayout->addWidget(SpeedButton28);
    params->addWidget(backgroundGroup);
    // This must run after `Panel6` exists, because it paints the swatch's palette.
    setBackground(Qt::white);

    auto* rateGroup = new QGroupBox(QStringLiteral(" Frame Rate "));
    auto* rateLayout = new QHBoxLayout(rateGroup);
    Edit2 = new QLineEdit;
    Edit2->setReadOnly(true);
    Edit2->setFixedWidth(40);
    UpDown1 = new fw::widgets::UpDown(Edit2, 1, 30);
    // Save puts this position into the request as the frames per second.
    UpDown1->setPosition(10);
    rateLayout->addWidget(Edit2);
    rateLayout->addWidget(UpDown1);
    rateLayout->addWidget(new QLabel(QStringLiteral("frames\nper second")));
    params->addWidget(rateGroup);

    auto* codecGroup = new QGroupBox(QStringLiteral(" codec "));
    auto* codecLayout = new QHBoxLayout(codecGroup);
    CodecBox = new QComboBox;
    for (const fw::media::AviCodecInfo& codec : fw::media::availableAviCodecs())
        if (codec.codec != fw::media::AviCodec::Uncompressed)
            CodecBox->addItem(codec.label, int(codec.codec));
    CodecBox->setToolTip(QStringLiteral("Video compression"));
    CodecBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CodecBox->setMinimumContentsLength(24);
    codecLayout->addWidget(CodecBox);
    params->addWidget(codecGroup);
    bottom->addWidget(parameters, 1);

    SpeedButton36 = new QPushButton(QStringLiteral("Save"));
    SpeedButton36->setMinimumHeight(40);
    bottom->addWidget(SpeedButton36, 0, Qt::AlignBottom);
    outer->addLayout(bottom);

    Gauge1 = new QProgressBar;
    Gauge1->setTextVisible(false);
    Gauge1->setFixedHeight(14);
    // A range of 0..1 at 0 shows an empty bar until Save sets the range to 0..count-1.
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    outer->addWidget(Gauge1);

    // The folder model reads folders as they are opened: show the current one once it is in.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] {
        // An index is valid only once its parent folders have loaded, so the centring is tried
        // again after each load.
        const QModelIndex current = folders_->index(folder_);
        if (current.isValid())
            DirectoryListBox->scrollTo(current, QAbstractItemView::PositionAtCenter);
    });
    // `activated` fires only on a user's choice, so `setCurrentIndex` inside `setFolder` does not
    // call back into `DriveComboBoxChange`.
    connect(DriveComboBox, &QComboBox::activated, this, &AviFromImagesWindow::DriveComboBoxChange);
    connect(DirectoryListBox, &QTreeView::clicked, this, [this](const QModelIndex& index) { setFolder(folders_->filePath(index)); });
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, &AviFromImagesWindow::FilterComboBox1Change);
    // `currentRowChanged` also fires on keyboard moves, so arrow keys preview as well.
    connect(FileListBox1, &QListWidget::currentRowChanged, this, [this] { FileListBox1Click(); });
    // `toggled` also fires when the code unchecks the button, which is how a finished pick
    // restores the cursor.
    connect(SpeedButton28, &QToolButton::toggled, this, &AviFromImagesWindow::SpeedButton28Click);
    connect(SpeedButton36, &QPushButton::clicked, this, &AviFromImagesWindow::SpeedButton36Click);
}

void AviFromImagesWindow::fillDrives()
{
    // The root and the volumes mounted for the user: the nearest thing to drives.
    QStringList drives{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // Only valid, ready volumes mounted under /media, /mnt or /run/media are added.
        if (volume.isValid() && volume.isReady()
            && (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/mnt/"))
                || root.startsWith(QLatin1String("/run/media/"))))
            drives << root;
    }
    DriveComboBox->clear();
    for (const QString& d : drives)
        DriveComboBox->addItem(d, d);
}

void AviFromImagesWindow::setFolder(const QString& folder)
{
    // Making the path absolute lets the prefix test in `driveOf` and the model lookup work on
    // relative input.
    folder_ = QDir(folder).absolutePath();
    QStringList drives;
    for (int i = 0; i < DriveComboBox->count(); ++i)
        drives << DriveComboBox->itemData(i).toString();
    // `findData` returns -1 for an unknown root, and the combo is then left as it was.
    const int drive = DriveComboBox->findData(driveOf(folder_, drives));
    if (drive >= 0)
        DriveComboBox->setCurrentIndex(drive);
    // This index may still be invalid while the folder loads; the `directoryLoaded` handler
    // scrolls to it later.
    const QModelIndex index = folders_->index(folder_);
    DirectoryListBox->setCurrentIndex(index);
    DirectoryListBox->scrollTo(index);
    DirectoryListBox->expand(index);
    refillFiles();
}

void AviFromImagesWindow::DriveComboBoxChange(int index)
{
    const QString root = DriveComboBox->itemData(index).toString();
    // The tree is confined to the chosen drive.
    DirectoryListBox->setRootIndex(folders_->index(root));
    setFolder(root);
}

void AviFromImagesWindow::FilterComboBox1Change(int) { refillFiles(); }

void AviFromImagesWindow::refillFiles()
{
    // `currentIndex` is -1 when nothing is selected; the clamp falls back to the first type.
    const int type = std::max(0, FilterComboBox1->currentIndex());
    // Clearing and refilling change the current row; blocking the signals keeps
    // `FileListBox1Click` from running during the refill.
    const QSignalBlocker quiet(FileListBox1); // refilling previews nothing
    FileListBox1->clear();
    FileListBox1->addItems(listSeriesFiles(folder_, exportFileTypes()[size_t(type)].patterns));
}

void AviFromImagesWindow::FileListBox1Click()
{
    if (FileListBox1->count() == 0 || !FileListBox1->currentItem())
        return;
    const QString name = FileListBox1->currentItem()->text();
    const QString path = QDir(folder_).filePath(name);
    // If a listed file has vanished since the listing, the preview and the labels stay as they
    // were.
    if (!QFileInfo::exists(path))
        return;
    // The preview is cleared before the read, so a failed read leaves an empty preview with the
    // error shown in `Label6`.
    ImageDisplay->clear();
    ImageDisplay->setZoom(100);
    QImage picture;
    try {
        picture = fw::imaging::readImageFile(path).image;
    } catch (const fw::imaging::ImageError& e) {
        Label6->setText(QString::fromUtf8(e.what()));
        Label1->clear();
        return;
    }
    ImageDisplay->setImage(picture);
    // Large pictures are shrunk to fit; small ones stay at 100 %.
    if (ImageDisplay->fitZoom() < 100)
        ImageDisplay->zoomFit();
    const QSize grown = grownFrameSize(QSize(SpinEdit6->value(), SpinEdit7->value()), picture.size());
    // The result of `grownFrameSize` is capped at the spin boxes' maximum of 10000.
    SpinEdit6->setValue(std::min(grown.width(), SpinEdit6->maximum()));
    SpinEdit7->setValue(std::min(grown.height(), SpinEdit7->maximum()));
    Label6->setText(previewText(name, picture.size(), QFileInfo(path).size()));
    Label1->setText(zoomText(ImageDisplay->zoom()));
}

void AviFromImagesWindow::setBackground(const QColor& colour)
{
    background_ = colour;
    QPalette palette = Panel6->palette();
    // With `autoFillBackground` set, the Window role of the palette is the colour the swatch is
    // painted in.
    palette.setColor(QPalette::Window, colour);
    Panel6->setPalette(palette);
}

void AviFromImagesWindow::Panel6DblClick()
{
    const QColor chosen = prompts_->chooseColor(this, background_);
    // An invalid colour means the choice was cancelled, and the swatch keeps its colour.
    if (chosen.isValid())
        setBackground(chosen);
}

void AviFromImagesWindow::SpeedButton28Click(bool down)
{
    if (down)
        ImageDisplay->viewport()->setCursor(fw::ui::pipetteCursor());
    else
        ImageDisplay->viewport()->unsetCursor();
}

void AviFromImagesWindow::ImageDisplayMouseDown(const QPoint& viewportPoint)
{
    if (!SpeedButton28->isChecked())
        return;
    const QImage& picture = ImageDisplay->image();
    const QPoint p = ImageDisplay->viewToImage(viewportPoint);
    // Outside the picture there is no colour to take: the swatch stays, the pipette stays down.
    if (picture.isNull() || !picture.rect().contains(p))
        return;
    // `pixel` gives a `QRgb`, which is turned into a `QColor` as the new background.
    setBackground(QColor(picture.pixel(p)).toRgb());
    // Unchecking emits `toggled(false)`, which runs `SpeedButton28Click` and unsets the cursor.
    SpeedButton28->setChecked(false); // restores the cursor
}

bool AviFromImagesWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel6 && event->type() == QEvent::MouseButtonDblClick) {
        Panel6DblClick();
        // Returning true consumes the double-click.
        return true;
    }
    // A press is taken only while the pipette is down; otherwise it passes on to the view.
    if (watched == ImageDisplay->viewport() && event->type() == QEvent::MouseButtonPress && SpeedButton28->isChecked()) {
        ImageDisplayMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AviFromImagesWindow::resizeEvent(QResizeEvent* event)
{
    // FormResize: the list and the preview follow the window's height.
    const int tall = std::max(60, height() - kListMargin);
    FileListBox1->setFixedHeight(tall);
    ImageDisplay->setFixedHeight(tall);
    QDialog::resizeEvent(event);
}

void AviFromImagesWindow::closeEvent(QCloseEvent* event)
{
    // A save in progress ends first: the window waits for it without taking input.
    if (saving_) {
        // Ignoring the event keeps the window open until Save clears `saving_`.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
