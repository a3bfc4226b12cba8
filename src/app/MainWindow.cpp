/*
 * Builds the main window: a thumbnail strip over a FrameStore in the working folder, tabs for the
 * image editor and the GIF animator, a progress bar, menus, and the player and DVD windows, all
 * wired through the injected AppEnvironment. Frames from every window and page come in through
 * AppendFrame, and the editor follows EditIndex through editFrameChanged. A LoopRegistry tracks
 * long-running loops, and ControlTimerTimer recomputes the enabled commands every 500 ms and
 * whenever a loop starts or ends. Closing stops every loop and deletes the working folder only
 * once all loops have returned; the resolution is written back in the destructor.
 */
#include "MainWindow.h"

#include "AboutDialog.h"
#include "CommandState.h"
#include "OptionsDialog.h"
#include "camera/CameraWindow.h"
#include "camera/DateTimeTexts.h"
#include "camera/MotionDetectorWindow.h"
#include "dvd/DvdWindow.h"
#include "editor/EditorPage.h"
#include "gif/GifAnimatorPage.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/PrintPreviewDialog.h"
#include "platform/widgets/ProgressRun.h"
#include "platform/widgets/ThumbnailStrip.h"
#include "store/AppSettings.h"
#include "store/LoopRegistry.h"
#include "store/SaveFrames.h"
#include "tools/AviFromImagesWindow.h"
#include "tools/AviSplitWindow.h"
#include "tools/SeriesPicker.h"
#include "video/MediaGrabberWindow.h"
#include "video/PlayerWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace fw::app;
using namespace fw::store;
using namespace fw::editor;

MainWindow::MainWindow(AppEnvironment environment, QWidget* parent) : QMainWindow(parent), env_(std::move(environment))
{
    setWindowTitle(QStringLiteral("Framewell 7.6"));
    setWindowIcon(QIcon(QStringLiteral(":/framewell.png")));
    setMinimumSize(800, 500); // the window never shrinks below 800 x 500
    resize(1000, 680);

    // A failed setup only shows an error, and construction goes on with the store built on
    // whatever path() returns.
    if (!workFolder_.setUp(env_.documentsFolder))
        env_.prompts->error(this, QStringLiteral("Cannot create temporary directory"));
    store_ = std::make_unique<FrameStore>(workFolder_.path());
    loops_ = new LoopRegistry(this);
    // Read once; the Options dialog edits this member in place, and the destructor stores it.
    Resolution = AppSettings(env_.settingsPath).readResolution();
    dateTimeTexts_ = std::make_unique<fw::camera::DateTimeTexts>();

    // The build steps must precede the first ControlTimerTimer call, which touches the menu
    // actions, the buttons and GifAnimator.
    buildControls();
    buildMenu();
    buildVideoWindow();
    buildDvdWindow();

    // printPreview and showModal are replaceable members; Print and openMediaGrabber call them
    // only when they are set.
    printPreview = [this](const QList<QImage>& images) {
        QPrinter printer(QPrinter::HighResolution);
        fw::widgets::PrintPreviewDialog dialog(&printer, images, this);
        dialog.exec();
    };
    showModal = [](QDialog& dialog) { dialog.exec(); };

    // Polling catches selection and count changes that raise no signal of their own.
    ControlTimer = new QTimer(this);
    ControlTimer->setInterval(500);
    connect(ControlTimer, &QTimer::timeout, this, &MainWindow::ControlTimerTimer);
    ControlTimer->start();
    // A loop's start and end change the commands at once, not at the next tick.
    connect(loops_, &LoopRegistry::runningChanged, this, &MainWindow::ControlTimerTimer);
    // Runs once now, so the commands are right before the first tick.
    ControlTimerTimer();
}

MainWindow::~MainWindow()
{
    // FormDestroy: the setting reaches the store only at a normal end.
    AppSettings(env_.settingsPath).writeResolution(Resolution);
}

void MainWindow::buildControls()
{
    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(body, 1);

    FramePanel = new QWidget;
    // The frame panel keeps a fixed width of 229 pixels, and the tab widget takes all the extra
    // width.
    FramePanel->setFixedWidth(229);
    auto* frameLayout = new QVBoxLayout(FramePanel);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    // Thumbnail cells use the store's thumbnail size, and the strip shows the store directly as
    // its model.
    ImageEnMView1 = new fw::widgets::ThumbnailStrip(QSize(FrameStore::kThumbWidth, FrameStore::kThumbHeight));
    ImageEnMView1->setModel(store_.get());
    frameLayout->addWidget(ImageEnMView1, 1);
    FramesPanel = new QWidget;
    auto* buttons = new QGridLayout(FramesPanel);
    buttons->setContentsMargins(0, 2, 0, 0);
    auto button = [](const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromLatin1(caption));
        b->setToolTip(QString::fromLatin1(hint));
        return b;
    };
    btRemove = button("Remove", "Removes the selected image");
    btRemoveAll = button("Remove All", "Removes all images");
    btPrint = button("Print", "Prints an images");
    btSave = button("Save", "Saves an images to disk");
    buttons->addWidget(btRemove, 0, 0);
    buttons->addWidget(btRemoveAll, 0, 1);
    buttons->addWidget(btPrint, 1, 0);
    buttons->addWidget(btSave, 1, 1);
    frameLayout->addWidget(FramesPanel);
    body->addWidget(FramePanel);

    PageControl2 = new QTabWidget;
    TabSheet4 = new QWidget;
    TabSheet2 = new QWidget;
    PageControl2->addTab(TabSheet4, QStringLiteral("Image Editor"));
    IEn = new fw::widgets::ImageView(this); // never shown; grey 128 like the editor view, so turns match the preview
    IEn->hide();
    PageControl2->addTab(TabSheet2, QStringLiteral("GIF animator"));
    body->addWidget(PageControl2, 1);

    Panel1 = new QWidget;
    Panel1->setFixedHeight(16);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(0, 0, 0, 0);
    ProgressBar = new QProgressBar;
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    bottom->addWidget(ProgressBar);
    outer->addWidget(Panel1);
    setCentralWidget(central);

    auto* editorLayout = new QVBoxLayout(TabSheet4);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    // The page receives pointers to EditOrigWidth and EditOrigHeight, so these members of the
    // window must outlive it.
    ImageEditor = new EditorPage(
        {store_.get(), ImageEnMView1, ProgressBar, IEn, env_.prompts, &EditOrigWidth, &EditOrigHeight, loops_});
    editorLayout->addWidget(ImageEditor);
    // The index is the frame to show, and -1 means none, as Remove and RemoveAll emit.
    connect(this, &MainWindow::editFrameChanged, ImageEditor, &EditorPage::showFrame);

    // The series picker is created once and reused, starting in the home folder.
    Form22 = new fw::tools::SeriesPicker(env_.prompts, QDir::homePath(), this);
    Form22->setModal(true);
    fw::gif::GifAnimatorPage::Links gifLinks;
    gifLinks.store = store_.get();
    gifLinks.progress = ProgressBar;
    gifLinks.prompts = env_.prompts;
    gifLinks.random = &random_;
    // The Guard is wrapped in a shared_ptr so the returned function can be copied; the Guard lives
    // until every copy has been called or destroyed.
    gifLinks.registerLoop = [this](std::function<void()> stop) -> std::function<void()> {
        auto guard = std::make_shared<LoopRegistry::Guard>(loops_->start(std::move(stop)));
        return [guard]() mutable { guard.reset(); };
    };
    gifLinks.appendFrame = [this](const QImage& picture, const QString& caption) { return AppendFrame(picture, caption); };
    // Returns a copy of the caption list at each call.
    gifLinks.frameCaptions = [this] { return store_->FrameCaptions; };
    gifLinks.resolution = [this] { return Resolution; };
    // Returns an empty list when the picker is cancelled.
    gifLinks.chooseSeries = [this] {
        QStringList paths;
        if (Form22->exec() == QDialog::Accepted)
            paths = Form22->paths();
        Form22->ListBox1->clear(); // every showing starts with an empty list
        return paths;
    };
    auto* gifLayout = new QVBoxLayout(TabSheet2);
    gifLayout->setContentsMargins(0, 0, 0, 0);
    GifAnimator = new fw::gif::GifAnimatorPage(std::move(gifLinks));
    gifLayout->addWidget(GifAnimator);

    connect(btRemove, &QPushButton::clicked, this, &MainWindow::Remove);
    connect(btRemoveAll, &QPushButton::clicked, this, &MainWindow::RemoveAll);
    connect(btPrint, &QPushButton::clicked, this, &MainWindow::Print);
    connect(btSave, &QPushButton::clicked, this, &MainWindow::Save);
    connect(ImageEnMView1, &fw::widgets::ThumbnailStrip::imageSelected, this, &MainWindow::ImageEnMView1ImageSelect);
    connect(PageControl2, &QTabWidget::currentChanged, this, &MainWindow::PageControl2Change);
}

void MainWindow::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuOpen = file->addAction(QStringLiteral("Open"), QKeySequence::Open, this, &MainWindow::Open);
    mnuOpenDVD = file->addAction(QStringLiteral("Open DVD"), this, &MainWindow::OpenDVD1Click);
    file->addSeparator();
    mnuSave = file->addAction(QStringLiteral("Save frames"), QKeySequence::Save, this, &MainWindow::Save);
    // The animator page does the saving; the menu only forwards to it.
    mnuSaveGIF = file->addAction(QStringLiteral("Save GIF"), this, [this] { GifAnimator->SaveGIF(); });
    file->addSeparator();
    mnuPrint = file->addAction(QStringLiteral("Print"), QKeySequence::Print, this, &MainWindow::Print);
    file->addSeparator();
    mnuExit = file->addAction(QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &MainWindow::Exit1Click);
    QMenu* capture = menuBar()->addMenu(QStringLiteral("&Capture"));
    mnuCapture = capture->addAction(QStringLiteral("Capture..."), this, &MainWindow::Capture1Click);
    mnuMotionDetector = capture->addAction(QStringLiteral("Motion Detector"), this, &MainWindow::MotionDetector1Click);
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    mnuExportAvi = tools->addAction(QStringLiteral("Create AVI file from a series of image files"), this,
                                    &MainWindow::ExportAVIfromanimagesequence1Click);
    mnuSplitAvi = tools->addAction(QStringLiteral("Split AVI file into audio and video files"), this,
                                   &MainWindow::SplitAVIfileintoaudioandvideofiles1Click);
    tools->addSeparator();
    mnuOptions = tools->addAction(QStringLiteral("Options..."), this, &MainWindow::Options1Click);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuContent = help->addAction(QStringLiteral("Content"), QKeySequence::HelpContents, this, &MainWindow::Content1Click);
    help->addSeparator();
    mnuEmail = help->addAction(QStringLiteral("E-mail us"), this, &MainWindow::Emailus1Click);
    mnuWeb = help->addAction(QStringLiteral("Web page"), this, &MainWindow::Webpage1Click);
    help->addSeparator();
    mnuAbout = help->addAction(QStringLiteral("About..."), this, &MainWindow::About1Click);
}

void MainWindow::buildVideoWindow()
{
    // Without a player factory, form_video stays null, and OpenPath and closeEvent check for that.
    if (!env_.makePlayer)
        return;
    PlayerWindow::Services services;
    services.prompts = env_.prompts;
    // Reads VideoFileName at call time, so the player sees the path that OpenPath set just before
    // calling Open().
    services.videoFileName = [this] { return VideoFileName; };
    services.appendFrame = [this](const QImage& picture, const QString& caption) { return AppendFrame(picture, caption); };
    services.aviFrameCount = env_.aviFrameCount;
    services.freeBytes = env_.freeBytes;
    services.loops = loops_;
    // The player comes from the factory once, for the lifetime of this window.
    form_video = new PlayerWindow(env_.makePlayer(), std::move(services), this);
    // Centred on the screen, hidden until a video is opened.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = form_video->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form_video->move(frame.topLeft());
    }
}

void MainWindow::buildDvdWindow()
{
    DvdWindow::Services services;
    services.prompts = env_.prompts;
    services.appendFrame = [this](const QImage& picture, const QString& caption) { return AppendFrame(picture, caption); };
    fDVD = new DvdWindow(std::move(services), this);
    // Centred on the screen, hidden until File > "Open DVD".
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = fDVD->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        fDVD->move(frame.topLeft());
    }
}

void MainWindow::OpenDVD1Click()
{
    fDVD->show();
    fDVD->raise();
    fDVD->activateWindow();
}

void MainWindow::openMediaGrabber()
{
    if (!env_.makePlayer)
        return;
    MediaGrabberWindow::Services services;
    services.prompts = env_.prompts;
    // The grabber, unlike the player window, gets the name copied at the moment it opens.
    services.videoFileName = VideoFileName;
    services.appendFrame = [this](const QImage& picture, const QString& caption) { return AppendFrame(picture, caption); };
    // Each grabber is a local modal dialog with a fresh player from the factory.
    MediaGrabberWindow form(env_.makePlayer(), std::move(services), this);
    if (showModal)
        showModal(form);
}

bool MainWindow::AppendFrame(const QImage& picture, const QString& caption)
{
    QString error;
    // On failure, nothing is added and the store's reason is shown.
    if (!store_->AppendFrame(picture, caption, &error)) {
        env_.prompts->error(this, QStringLiteral("The frame could not be stored: ") + error);
        return false;
    }
    ImageEnMView1->selectIndex(store_->count() - 1); // no selection event
    // `EditIndex` keeps naming the frame the editor shows; only an editor page that shows no
    // frame yet takes up the first one.
    if (store_->EditIndex < 0 && editorPageActive()) {
        store_->EditIndex = 0;
        emit editFrameChanged(0);
    }
    return true;
}

bool MainWindow::editorPageActive() const { return PageControl2->currentWidget() == TabSheet4; }

// The tool tip shows the store's text for the current frame count.
void MainWindow::refreshStripToolTip() { ImageEnMView1->setToolTip(FrameStore::countText(store_->count())); }

void MainWindow::Remove()
{
    if (env_.prompts->confirm(this, QStringLiteral("Marked image will be deleted. Are you sure?"))) {
        const int i = ImageEnMView1->selectedIndex();
        if (i >= 0) {
            store_->removeAt(i);
            // The selection stays at the same index or moves to the new last one: removing index 4
            // of 5 selects 3, and removing the only frame gives min(0, -1) = -1.
            ImageEnMView1->selectIndex(std::min(i, store_->count() - 1));
            if (store_->count() == 0) {
                store_->EditIndex = -1;
                emit editFrameChanged(-1);
            } else if (editorPageActive() && store_->frameFileExists(0)) {
                ImageEnMView1->selectIndex(0);
                store_->EditIndex = 0;
                emit editFrameChanged(0);
            }
        }
    }
    // Refreshed even when the user declines.
    refreshStripToolTip();
}

void MainWindow::RemoveAll()
{
    if (env_.prompts->confirm(this, QStringLiteral("All images will be removed. Are you sure?"))) {
        store_->removeAll();
        // Tells the editor to show nothing.
        emit editFrameChanged(-1);
    }
    refreshStripToolTip();
}

void MainWindow::ImageEnMView1ImageSelect(int index)
{
    // A selection moves the editor only while its tab is showing and the strip has frames.
    if (editorPageActive() && store_->count() > 0) {
        store_->EditIndex = index;
        emit editFrameChanged(index);
    }
}

void MainWindow::PageControl2Change(int)
{
    // Switching to the GIF tab leaves EditIndex unchanged.
    if (!editorPageActive() || store_->count() == 0)
        return;
    // The editor takes the selected frame, or the first when none is.
    store_->EditIndex = std::max(0, ImageEnMView1->selectedIndex());
    emit editFrameChanged(store_->EditIndex);
    // Selects the frame in the strip as well, so strip and editor agree when nothing was selected
    // before.
    ImageEnMView1->selectIndex(store_->EditIndex);
}

void MainWindow::ControlTimerTimer()
{
    const fw::gif::GifProject& project = GifAnimator->project();
    const CommandState s = computeCommandState(store_->count(), ImageEnMView1->selectedIndex(), project.count(),
                                               project.selected(), loops_->running());
    mnuOpen->setEnabled(s.open);
    mnuOpenDVD->setEnabled(s.open);
    // The camera windows are modal and add to the strip: not from inside a running loop.
    mnuCapture->setEnabled(s.open);
    mnuMotionDetector->setEnabled(s.open);
    btRemove->setEnabled(s.remove);
    // The casts give the initializer list one element type.
    for (QWidget* w : {static_cast<QWidget*>(btRemoveAll), static_cast<QWidget*>(btPrint), static_cast<QWidget*>(btSave)})
        w->setEnabled(s.frames);
    mnuPrint->setEnabled(s.frames);
    mnuSave->setEnabled(s.frames);
    // Also off while the animator's own loop runs, since that loop may run outside the registry.
    mnuSaveGIF->setEnabled(s.gifAny && !GifAnimator->loopRunning());
    // The order of these values must match the parameter order of enableCommands.
    GifAnimator->enableCommands({s.frames, s.gifAny, s.gifTwo, s.gifSelected, s.gifMoveUp, s.gifMoveDown});
}

void MainWindow::Open()
{
    // Reset before the dialog, so a cancelled Open leaves OpenKind at None.
    OpenKind = fw::app::OpenKind::None;
    const fw::ui::FileChoice choice = env_.prompts->openFile(this, QStringLiteral("Open"), QString(), openDialogFilters(), 0);
    if (!choice.accepted())
        return;
    // Lets the closed dialog repaint before a possibly long open.
    QCoreApplication::processEvents();
    OpenPath(choice.path);
}

void MainWindow::OpenPath(const QString& path)
{
    // A GIF file goes into the GIF project, which is locked while a loop of the animator runs.
    if (openKindForPath(path) == fw::app::OpenKind::GifImport && GifAnimator->loopRunning())
        return;
    VideoFileName = path;
    // openKindForPath picks the video player, the media grabber, GIF import, or None for a path it
    // does not handle.
    OpenKind = openKindForPath(path);
    // Without a player window, a video path only produces the openRequested signal.
    if (OpenKind == fw::app::OpenKind::VideoPlayer && form_video) {
        form_video->show();
        form_video->raise();
        form_video->activateWindow();
        form_video->Open();
    }
    if (OpenKind == fw::app::OpenKind::MediaGrabber)
        openMediaGrabber();
    if (OpenKind == fw::app::OpenKind::GifImport) {
        PageControl2->setCurrentWidget(TabSheet2);
        GifAnimator->ImportGIF(VideoFileName);
    }
    // The signal follows the handling, for every recognised kind.
    if (OpenKind != fw::app::OpenKind::None)
        emit openRequested(OpenKind, VideoFileName);
}

void MainWindow::Save()
{
    const int count = store_->count();
    // One loop at a time: a Save started from another loop's pending events would share this
    // one's options and write under it.
    if (count == 0 || loops_->running())
        return;
    const auto running = loops_->start(); // no Stop button: only closing the window ends it
    // Progress is counted over all frames; the saveFrames callback sets it to i + 1 after frame i.
    fw::widgets::ProgressRun progress(ProgressBar, count);
    QApplication::setOverrideCursor(Qt::WaitCursor); // the dialog itself shows the arrow
    // Set before the dialog, so its preview of frame 0 uses the current resolution.
    saveOptions.dpi = {double(Resolution), double(Resolution)};
    QStringList filters;
    for (const SaveType& type : saveTypes())
        filters << type.nameFilter();
    // The first frame's caption gives the default file name, with .jpg added.
    const QString first = store_->FrameCaptions.first();
    const fw::ui::FileChoice choice = env_.prompts->saveImage(
        this, QStringLiteral("Save frames"), first + QStringLiteral(".jpg"), filters, 0, store_->loadFrame(0), saveOptions);
    if (choice.accepted()) {
        // Set again after the dialog, so the files carry the resolution whatever the dialog left
        // in saveOptions.
        saveOptions.dpi = {double(Resolution), double(Resolution)};
        // The callbacks pump events between frames, report progress, and poll the loop's stop
        // request.
        saveFrames(*store_, planSave(choice.path, choice.filterIndex, first), saveOptions, *env_.prompts, this,
                   {[] { QCoreApplication::processEvents(); }, [&progress](int i) { progress.setDone(i + 1); },
                    [&running] { return running.stopRequested(); }});
    }
    // Runs whether the user saved or cancelled.
    QApplication::restoreOverrideCursor();
}

void MainWindow::Print()
{
    if (loops_->running())
        return;
    const int count = store_->count();
    QList<QImage> images;
    {
        // The scope ends the loop before the preview opens, so the preview runs outside any loop.
        const auto running = loops_->start();
        fw::widgets::ProgressRun progress(ProgressBar, count); // shown, never hidden afterwards
        for (int i = 0; i < count; ++i) {
            QCoreApplication::processEvents();
            if (running.stopRequested())
                return; // the window is closing: nothing to print
            const QImage frame = store_->loadFrame(i); // a missing frame file is left out
            if (!frame.isNull())
                images.append(frame);
            progress.setDone(i + 1);
        }
    }
    if (printPreview)
        printPreview(images);
}

void MainWindow::Capture1Click()
{
    // Without a camera factory, or while a loop runs, the command does nothing.
    if (!env_.makeCamera || loops_->running())
        return;
    fw::camera::CameraWindow::Services services;
    services.prompts = env_.prompts;
    services.appendFrame = [this](const QImage& picture, const QString& caption) { return AppendFrame(picture, caption); };
    services.resolution = [this] { return Resolution; };
    services.texts = dateTimeTexts_.get();
    services.documentsFolder = env_.documentsFolder;
    fw::camera::CameraWindow form(env_.makeCamera(), std::move(services), this);
    form.exec();
}

void MainWindow::MotionDetector1Click()
{
    if (!env_.makeCamera || loops_->running())
        return;
    fw::camera::MotionDetectorWindow::Services services;
    services.prompts = env_.prompts;
    services.texts = dateTimeTexts_.get();
    services.documentsFolder = env_.documentsFolder;
    fw::camera::MotionDetectorWindow form(env_.makeCamera(), std::move(services), this);
    form.exec();
}

void MainWindow::Options1Click()
{
    // The dialog edits Resolution through the pointer.
    OptionsDialog options(&Resolution, this);
    options.exec();
}

void MainWindow::ExportAVIfromanimagesequence1Click()
{
    AviFromImagesWindow form(env_.prompts, this);
    form.exec();
}

void MainWindow::SplitAVIfileintoaudioandvideofiles1Click()
{
    AviSplitWindow form(env_.prompts, this);
    form.exec();
}

void MainWindow::About1Click()
{
    AboutDialog about(env_.openUrl, this);
    about.exec();
}

void MainWindow::Content1Click()
{
    if (env_.openUrl)
        env_.openUrl(QUrl::fromLocalFile(env_.helpFile)); // a failure is not reported
}

void MainWindow::Emailus1Click()
{
    if (env_.openUrl)
        env_.openUrl(QUrl(QStringLiteral("mailto:") + kSupportAddress + QStringLiteral("?subject=Feedback (Framewell)")));
}

void MainWindow::Webpage1Click()
{
    if (env_.openUrl)
        env_.openUrl(QUrl(kWebPage));
}

// Closing runs closeEvent.
void MainWindow::Exit1Click() { close(); }

void MainWindow::closeEvent(QCloseEvent* event)
{
    // FormCloseQuery, never refused: every running loop ends first, as its Stop would end it
    // (what it has taken or written stays); once the last one has returned, the working folder
    // goes with everything in it.
    if (!closed_) {
        // closed_ makes the shutdown run once; a second close only accepts the event.
        closed_ = true;
        // Asks every registered loop to stop; the loops return later, from their own event
        // pumping.
        loops_->stopAll();
        if (form_video)
            form_video->close(); // pauses playback and hides it
        if (fDVD)
            fDVD->close();
        GifAnimator->stopLoops(); // registered too; this also ends one started without the registry
        // Deletion waits until no loop is running, since a loop may still be writing into the
        // working folder.
        loops_->whenIdle([this] {
            workFolder_.remove(
                [this](const QString& path) {
                    env_.prompts->warn(this, QStringLiteral("Could NOT delete ") + path);
                },
                env_.beep);
            // The strip is detached from the store only after the folder is gone.
            ImageEnMView1->setModel(nullptr);
        });
    }
    // The close is never refused.
    event->accept();
}
