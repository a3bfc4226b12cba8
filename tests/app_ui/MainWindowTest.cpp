#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "dvd/DvdWindow.h"
#include "editor/EditOperation.h"
#include "editor/EditorPage.h"
#include "platform/imaging/ImageFile.h"
#include "platform/imaging/ops/Colour.h"
#include "platform/imaging/ops/Geometry.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ThumbnailStrip.h"
#include "platform/widgets/TrackBar.h"
#include "store/LoopRegistry.h"
#include "support/ScriptedPlayer.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"
#include "video/PlayerWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace fw::app;
using namespace fw::store;
using namespace fw::editor;
using namespace fw::test;

namespace {

/// A main window on a temporary documents folder with scripted prompts.
struct MainWindowFixture {
    TempDir home;
    ScriptedPrompts prompts;
    QList<QUrl> opened;
    int beeps = 0;
    ScriptedPlayer* player = nullptr; ///< the video window's, owned by it
    QString settingsPath;             ///< the INI file; by default one in `home`
    /// Called each time a range save asks for the free space, that is after each saved sample.
    std::function<void()> sampleSaved;
    std::unique_ptr<MainWindow> window;

    AppEnvironment environment()
    {
        AppEnvironment env;
        env.prompts = &prompts;
        env.documentsFolder = home.path(QStringLiteral("Documents"));
        env.settingsPath = settingsPath.isEmpty() ? home.path(QStringLiteral("config/7.6.ini")) : settingsPath;
        env.helpFile = home.path(QStringLiteral("help/index.html"));
        env.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        env.beep = [this] { ++beeps; };
        env.makePlayer = [this] {
            auto p = std::make_unique<ScriptedPlayer>();
            player = p.get();
            return std::unique_ptr<fw::media::MediaPlayer>(std::move(p));
        };
        env.aviFrameCount = [](const QString&) { return 250u; };
        env.freeBytes = [this](const QString&) {
            if (sampleSaved)
                sampleSaved();
            return qint64(1'000'000'000'000);
        };
        return env;
    }

    explicit MainWindowFixture(QString settings = {}) : settingsPath(std::move(settings))
    {
        window = std::make_unique<MainWindow>(environment());
        window->showModal = [this](QDialog&) { ++modalShown; };
    }
    int modalShown = 0; ///< tool windows that would have been shown modally

    /// File > Open of a 20-second clip the video window then plays.
    PlayerWindow& openClip()
    {
        const QString path = home.path(QStringLiteral("clip.avi"));
        player->addFile(path, {20 * fw::media::kUnitsPerSecond, 500, {64, 48}});
        prompts.fileAnswers.enqueue({path, 0});
        window->Open();
        return *window->form_video;
    }

    /// Closes the main window as the user does: the close event arrives with the next
    /// pending events (inside a running loop's step).
    void closeSoon() { QMetaObject::invokeMethod(window.get(), &QWidget::close, Qt::QueuedConnection); }

    void capture(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(window->AppendFrame(makeTestImage(320, 240, unsigned(i + 1)),
                                            QStringLiteral("clip.avi[0.00.%1,00]").arg(10 * (i + 1), 2, 10, QLatin1Char('0'))));
    }
};

void setRange(PlayerWindow& v, int fromSecond, int toSecond)
{
    v.VEdit1->setText(QStringLiteral("0"));
    v.VEdit6->setText(QStringLiteral("0"));
    v.VEdit7->setText(QString::number(fromSecond));
    v.VEdit8->setText(QStringLiteral("0"));
    v.VEdit9->setText(QStringLiteral("0"));
    v.VEdit10->setText(QString::number(toSecond));
    v.VSamplingValueTime->setValue(1);
}

/// Clicks the thumbnail of strip index `row` with the mouse.
void clickThumbnail(MainWindow& w, int row)
{
    const QRect cell = w.ImageEnMView1->visualRect(w.ImageEnMView1->model()->index(row, 0));
    QTest::mouseClick(w.ImageEnMView1->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

TEST(MainWindow, StartsWithItsCaptionPagesWorkingFolderAndSetting)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Framewell 7.6"));
    EXPECT_EQ(w.PageControl2->tabText(0), QStringLiteral("Image Editor"));
    EXPECT_EQ(w.PageControl2->tabText(1), QStringLiteral("GIF animator"));
    EXPECT_EQ(w.FramePanel->width(), 229);
    EXPECT_EQ(w.Panel1->height(), 16);
    EXPECT_EQ(w.WorkDir(), QDir(f.home.path(QStringLiteral("Documents"))).absolutePath() + QStringLiteral("/orbek/"));
    EXPECT_TRUE(QFileInfo(w.WorkDir()).isDir());
    EXPECT_EQ(w.Resolution, 100);
    w.resize(600, 400);
    EXPECT_EQ(w.size(), QSize(800, 500)); // snaps back to the smallest size
    EXPECT_TRUE(f.prompts.shown.isEmpty());
    EXPECT_EQ(w.btRemove->toolTip(), QStringLiteral("Removes the selected image"));
    EXPECT_EQ(w.btSave->toolTip(), QStringLiteral("Saves an images to disk"));
}

TEST(MainWindow, ThreeCapturesThenRemoveTheSecond)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    f.capture(3);
    EXPECT_EQ(w.ImageEnMView1->selectedIndex(), 2);
    EXPECT_EQ(w.frames().EditIndex, 0);
    w.PageControl2->setCurrentWidget(w.TabSheet2); // on the editor page the editor takes frame 0 instead
    w.ImageEnMView1->selectIndex(1);
    f.prompts.confirmAnswers.enqueue(true);
    w.Remove();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")), QStringList{QStringLiteral("Marked image will be deleted. Are you sure?")});
    EXPECT_EQ(w.frames().FrameIds, (QStringList{QStringLiteral("0"), QStringLiteral("2")}));
    EXPECT_TRUE(QFile::exists(w.WorkDir() + QStringLiteral("0.orbek")));
    EXPECT_FALSE(QFile::exists(w.WorkDir() + QStringLiteral("1.orbek")));
    EXPECT_TRUE(QFile::exists(w.WorkDir() + QStringLiteral("2.orbek")));
    EXPECT_EQ(w.ImageEnMView1->selectedIndex(), 1); // the frame that was third
    EXPECT_EQ(w.ImageEnMView1->toolTip(), QStringLiteral("2 Images"));

    // On the editor page, the editor takes up the first frame and its thumbnail is selected.
    w.PageControl2->setCurrentWidget(w.TabSheet4);
    QSignalSpy edits(&w, &MainWindow::editFrameChanged);
    w.ImageEnMView1->selectIndex(1);
    f.prompts.confirmAnswers.enqueue(true);
    f.capture(1);
    w.ImageEnMView1->selectIndex(1);
    w.Remove();
    EXPECT_EQ(w.frames().FrameIds, (QStringList{QStringLiteral("0"), QStringLiteral("3")}));
    EXPECT_EQ(w.ImageEnMView1->selectedIndex(), 0);
    EXPECT_EQ(w.frames().EditIndex, 0);
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().first().toInt(), 0);

    // No changes nothing but the tooltip.
    w.ImageEnMView1->setToolTip(QString());
    f.prompts.confirmAnswers.enqueue(false);
    w.Remove();
    EXPECT_EQ(w.frames().count(), 2);
    EXPECT_EQ(w.ImageEnMView1->toolTip(), QStringLiteral("2 Images"));
}

TEST(MainWindow, RemoveAllKeepsTheCounterAndTheLastRemovalBlanksTheEditor)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    QSignalSpy edits(&w, &MainWindow::editFrameChanged);
    f.capture(3);
    f.prompts.confirmAnswers.enqueue(true);
    w.RemoveAll();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")).last(), QStringLiteral("All images will be removed. Are you sure?"));
    EXPECT_EQ(w.frames().count(), 0);
    EXPECT_EQ(w.ImageEnMView1->toolTip(), QString());
    EXPECT_EQ(w.frames().EditIndex, -1);
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().first().toInt(), -1);
    f.capture(1);
    EXPECT_EQ(w.frames().FrameIds, QStringList{QStringLiteral("3")});
    // Removing the only frame: empty strip, empty tooltip, EditIndex -1.
    w.ImageEnMView1->selectIndex(0);
    f.prompts.confirmAnswers.enqueue(true);
    w.Remove();
    EXPECT_EQ(w.frames().count(), 0);
    EXPECT_EQ(w.ImageEnMView1->toolTip(), QString());
    EXPECT_EQ(w.frames().EditIndex, -1);
    EXPECT_EQ(w.ImageEnMView1->selectedIndex(), -1);
}

TEST(MainWindow, SelectingAThumbnailOnTheEditorPageSetsTheEditIndex)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    f.capture(3);
    QSignalSpy edits(&w, &MainWindow::editFrameChanged);
    w.PageControl2->setCurrentWidget(w.TabSheet4);
    w.ImageEnMView1->show();
    const QRect second = w.ImageEnMView1->visualRect(w.ImageEnMView1->model()->index(1, 0));
    QTest::mouseClick(w.ImageEnMView1->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(w.frames().EditIndex, 1);
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().first().toInt(), 1);
    // A new capture leaves the editor on its frame.
    f.capture(1);
    EXPECT_EQ(w.frames().EditIndex, 1);
    // On the GIF animator page a selection leaves EditIndex alone.
    w.PageControl2->setCurrentWidget(w.TabSheet2);
    clickThumbnail(w, 2);
    EXPECT_EQ(w.ImageEnMView1->selectedIndex(), 2);
    EXPECT_EQ(w.frames().EditIndex, 1);
}

TEST(MainWindow, AfterACaptureApplyEditsTheFrameTheEditorShows)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    EditorPage& page = *w.ImageEditor;
    ASSERT_EQ(w.PageControl2->currentWidget(), w.TabSheet4);
    w.show();

    // A frame that cannot be stored on an empty strip leaves the editor without a frame.
    ASSERT_TRUE(QDir(w.WorkDir()).removeRecursively());
    EXPECT_FALSE(w.AppendFrame(makeTestImage(8, 8), QStringLiteral("lost")));
    EXPECT_EQ(w.frames().EditIndex, -1);
    ASSERT_TRUE(QDir().mkpath(w.WorkDir()));
    // The first frame on the editor page is taken up at once.
    f.capture(3);
    EXPECT_EQ(w.frames().EditIndex, 0);
    EXPECT_TRUE(samePixels(page.FrameEditor->image(), makeTestImage(320, 240, 1)));

    clickThumbnail(w, 2);
    ASSERT_EQ(w.frames().EditIndex, 2);
    ASSERT_TRUE(w.AppendFrame(makeTestImage(320, 240, 9), QStringLiteral("new"))); // selected, silently
    EXPECT_EQ(w.ImageEnMView1->selectedIndex(), 3);
    EXPECT_EQ(w.frames().EditIndex, 2) << "the editor still shows frame 2";
    EXPECT_TRUE(samePixels(page.FrameEditor->image(), makeTestImage(320, 240, 3)));

    page.OptionComboBox->setCurrentIndex(int(EditOption::Color));
    page.CheckBox11->click(); // "Negative"
    page.btnApplyOne->click();
    EXPECT_TRUE(samePixels(w.frames().loadFrame(2), fw::imaging::negative(makeTestImage(320, 240, 3))));
    EXPECT_TRUE(samePixels(w.frames().loadFrame(0), makeTestImage(320, 240, 1))) << "frame 0 untouched";

    // A click on the thumbnail that was selected without an event takes it up.
    clickThumbnail(w, 3);
    EXPECT_EQ(w.frames().EditIndex, 3);
    EXPECT_TRUE(samePixels(page.FrameEditor->image(), makeTestImage(320, 240, 9)));
}

TEST(MainWindow, EnteringTheEditorPageLoadsTheSelectedFrameOrTheFirst)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    EditorPage& page = *w.ImageEditor;
    EXPECT_EQ(page.parentWidget(), w.TabSheet4);
    w.PageControl2->setCurrentWidget(w.TabSheet2);
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(w.AppendFrame(makeTestImage(80 + 10 * i, 60, unsigned(i + 1)), QStringLiteral("f%1").arg(i)));
    EXPECT_EQ(w.frames().EditIndex, -1) << "not on the editor page";
    w.ImageEnMView1->selectIndex(5);
    w.PageControl2->setCurrentWidget(w.TabSheet4);
    EXPECT_EQ(w.frames().EditIndex, 5);
    EXPECT_TRUE(samePixels(page.FrameEditor->image(), makeTestImage(130, 60, 6)));
    EXPECT_EQ(w.EditOrigWidth, 130);
    EXPECT_EQ(page.ResEditW->text(), QStringLiteral("130"));

    w.PageControl2->setCurrentWidget(w.TabSheet2);
    w.ImageEnMView1->selectIndex(-1);
    w.PageControl2->setCurrentWidget(w.TabSheet4);
    EXPECT_EQ(w.frames().EditIndex, 0);
    EXPECT_EQ(w.ImageEnMView1->selectedIndex(), 0);
    EXPECT_TRUE(samePixels(page.FrameEditor->image(), makeTestImage(80, 60, 1)));

    // A strip selection on the page loads that frame; Remove All blanks the editor.
    page.OptionComboBox->setCurrentIndex(int(EditOption::Crop));
    w.ImageEnMView1ImageSelect(3);
    EXPECT_TRUE(samePixels(page.FrameEditor->image(), makeTestImage(110, 60, 4)));
    EXPECT_TRUE(page.FrameEditor->selectionMode());
    f.prompts.confirmAnswers.enqueue(true);
    w.RemoveAll();
    EXPECT_TRUE(page.FrameEditor->image().isNull());
    EXPECT_EQ(w.frames().EditIndex, -1);
}

TEST(MainWindow, CommandStateFollowsTheStrip)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    w.ControlTimerTimer();
    EXPECT_FALSE(w.btRemove->isEnabled());
    EXPECT_FALSE(w.btSave->isEnabled());
    EXPECT_FALSE(w.mnuPrint->isEnabled());
    f.capture(3);
    w.ImageEnMView1->selectIndex(-1);
    // The timer, not the capture, updates the buttons.
    QTest::qWait(600);
    EXPECT_FALSE(w.btRemove->isEnabled());
    EXPECT_TRUE(w.btRemoveAll->isEnabled());
    EXPECT_TRUE(w.btPrint->isEnabled());
    EXPECT_TRUE(w.btSave->isEnabled());
    EXPECT_TRUE(w.mnuSave->isEnabled());
    EXPECT_EQ(w.ControlTimer->interval(), 500);
    w.ImageEnMView1->selectIndex(0);
    w.ControlTimerTimer();
    EXPECT_TRUE(w.btRemove->isEnabled());
}

TEST(MainWindow, OpenDispatchesByExtension)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    QSignalSpy requests(&w, &MainWindow::openRequested);
    const struct {
        const char* name;
        OpenKind kind;
    } cases[] = {{"CLIP.AVI", OpenKind::VideoPlayer}, {"VTS_01_1.vob", OpenKind::MediaGrabber},
                 {"anim.gif", OpenKind::GifImport}, {"notes.txt", OpenKind::None}};
    for (const auto& c : cases) {
        const QString path = f.home.path(QLatin1String(c.name));
        f.prompts.fileAnswers.enqueue({path, 0});
        requests.clear();
        w.Open();
        EXPECT_EQ(w.VideoFileName, path);
        EXPECT_EQ(w.OpenKind, c.kind) << c.name;
        EXPECT_EQ(requests.size(), c.kind == OpenKind::None ? 0 : 1) << c.name;
    }
    EXPECT_EQ(f.prompts.shown.first().filters.size(), 10);
    EXPECT_EQ(f.modalShown, 1) << "the media grabber, shown modally for the .vob file";
    // Cancelling sets OpenKind to none and keeps the last file name.
    w.Open();
    EXPECT_EQ(w.OpenKind, OpenKind::None);
    EXPECT_TRUE(w.VideoFileName.endsWith(QStringLiteral("notes.txt")));
}

TEST(MainWindow, OpenDvdShowsTheDvdWindowCreatedHiddenAtStart)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    ASSERT_NE(w.fDVD, nullptr);
    EXPECT_TRUE(w.fDVD->isHidden());
    const QList<QAction*> items = w.mnuOpen->parentWidget()->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[1]->text(), QStringLiteral("Open DVD"));
    items[1]->trigger();
    EXPECT_TRUE(w.fDVD->isVisible());
    EXPECT_EQ(w.fDVD->windowTitle(), QStringLiteral("DVD"));
    // Closing only hides it; the window and its counter live on.
    w.fDVD->close();
    EXPECT_TRUE(w.fDVD->isHidden());
    w.OpenDVD1Click();
    EXPECT_TRUE(w.fDVD->isVisible());
}

TEST(MainWindow, FileOpenShowsTheVideoWindowWhichCapturesIntoTheStrip)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    ASSERT_NE(w.form_video, nullptr);
    ASSERT_NE(f.player, nullptr);
    PlayerWindow& video = *w.form_video;
    EXPECT_TRUE(video.isHidden()) << "created hidden at start";
    EXPECT_EQ(video.windowTitle(), QStringLiteral("Video"));

    for (const char* name : {"CLIP.AVI", "movie.mp4"}) {
        const QString path = f.home.path(QLatin1String(name));
        f.player->addFile(path, {100 * fw::media::kUnitsPerSecond, 500, {64, 48}});
        f.prompts.fileAnswers.enqueue({path, 0});
        w.Open();
        EXPECT_TRUE(video.isVisible()) << name;
        EXPECT_EQ(f.player->inputFile(), path) << name;
        EXPECT_TRUE(video.Loaded) << name;
        EXPECT_EQ(f.player->state(), fw::media::PlayerState::Playing) << name;
    }
    EXPECT_EQ(video.VideoFrameCount, 500) << "not an AVI: the player's count";

    // A capture lands in the strip with the file's name; a GIF opened later names the next one.
    video.OnPauseButton();
    f.player->seekAndWait(834'500'000);
    ASSERT_TRUE(video.VbtCaptureClick());
    ASSERT_EQ(w.frames().count(), 1);
    EXPECT_EQ(w.frames().FrameCaptions[0], QStringLiteral("movie.mp4[0.01.23,45]"));
    EXPECT_EQ(ScriptedPlayer::positionOf(w.frames().loadFrame(0).pixelColor(0, 0)), 834'500'000);
    f.prompts.fileAnswers.enqueue({f.home.path(QStringLiteral("anim.gif")), 0});
    w.Open();
    EXPECT_EQ(f.player->inputFile(), f.home.path(QStringLiteral("movie.mp4"))) << "the player keeps its file";
    ASSERT_TRUE(video.VbtCaptureClick());
    EXPECT_EQ(w.frames().FrameCaptions[1], QStringLiteral("anim.gif[0.01.23,45]"));

    // Closing hides it; the window lives on.
    video.close();
    EXPECT_TRUE(video.isHidden());
    EXPECT_EQ(w.form_video, &video);
}

TEST(MainWindow, OptionsAlwaysShow100AndOkTakesTheTypedValue)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    const struct {
        const char* typed;
        bool ok;
        int expected;
    } steps[] = {{"300", true, 300}, {nullptr, false, 300}, {"abc", true, 100}, {"-5", true, -5}, {nullptr, true, 100}};
    for (const auto& s : steps) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Options"));
            EXPECT_EQ(dialog->ResolutionEdit->text(), QStringLiteral("100"));
            EXPECT_EQ(dialog->ResolutionEdit->toolTip(), QStringLiteral("changes the resolution of an images"));
            if (s.typed)
                dialog->ResolutionEdit->setText(QLatin1String(s.typed));
            if (s.ok)
                QTest::mouseClick(dialog->btOK, Qt::LeftButton);
            else
                dialog->reject(); // the title-bar close button
        });
        w.Options1Click();
        EXPECT_EQ(w.Resolution, s.expected) << (s.typed ? s.typed : "(untouched)");
    }
}

TEST(MainWindow, TheSettingIsWrittenWhenTheWindowGoesAndReadByTheNextOne)
{
    MainWindowFixture f;
    const QString settings = f.environment().settingsPath;
    f.window->Resolution = 300;
    f.window.reset();
    EXPECT_TRUE(readAll(settings).contains("Resolution=300"));
    MainWindowFixture again(settings);
    EXPECT_EQ(again.window->Resolution, 300);
}

TEST(MainWindow, CloseRemovesTheWorkingFolderAndReportsFilesThatStay)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    f.capture(2);
    const QString work = w.WorkDir();
    QDir().mkpath(work + QStringLiteral("sub"));
    ASSERT_TRUE(writeAll(work + QStringLiteral("sub/g0.orbek"), "x"));
    w.close();
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("warn")).isEmpty());
    EXPECT_EQ(f.beeps, 2); // the working folder and its subfolder
    EXPECT_EQ(w.ImageEnMView1->model(), nullptr);
}

TEST(MainWindow, SaveProposesTheFirstCaptionAndWritesTheResolution)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    f.capture(2);
    w.Resolution = 300;
    TempDir out;
    f.prompts.fileAnswers.enqueue({out.path(QStringLiteral("holiday.bmp")), 4});
    w.Save();
    ASSERT_EQ(f.prompts.shown.size(), 1);
    const auto& dialog = f.prompts.shown.first();
    EXPECT_EQ(dialog.kind, QStringLiteral("saveImage"));
    EXPECT_EQ(dialog.proposed, QStringLiteral("clip.avi[0.00.10,00].jpg"));
    EXPECT_EQ(dialog.filters.size(), 13);
    EXPECT_EQ(dialog.selectedFilter, 0);
    EXPECT_EQ(f.prompts.lastSavePreview.size(), QSize(320, 240));
    for (int i = 1; i <= 2; ++i) {
        const auto loaded = fw::imaging::readImageFile(out.path(QStringLiteral("holiday[%1].bmp").arg(i)));
        EXPECT_NEAR(loaded.dpi.x, 300, 0.05);
        EXPECT_TRUE(samePixels(loaded.image, makeTestImage(320, 240, unsigned(i))));
    }
    EXPECT_EQ(w.ProgressBar->value(), 0);
}

TEST(MainWindow, PrintLeavesOutMissingFramesAndTheProgressBarStaysForLaterLoops)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    f.capture(5);
    QFile::remove(w.frames().frameFile(2));
    QList<QImage> printed;
    w.printPreview = [&](const QList<QImage>& images) { printed = images; };
    w.Print();
    ASSERT_EQ(printed.size(), 4);
    EXPECT_TRUE(samePixels(printed[2], makeTestImage(320, 240, 4)));
    EXPECT_FALSE(w.ProgressBar->isHidden()) << "a later Save or Apply All shows its progress";
    EXPECT_EQ(w.ProgressBar->value(), 0);
}

TEST(MainWindow, SavingOneFrameShowsARealRangeAndLeavesTheBarAtRest)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    f.capture(1);
    w.printPreview = [](const QList<QImage>&) {};
    w.Print();
    TempDir out;
    f.prompts.fileAnswers.enqueue({out.path(QStringLiteral("one.png")), 3});
    QList<QPair<int, int>> ranges; // (minimum, maximum) at each change of the bar
    bool shown = true;
    QObject::connect(w.ProgressBar, &QProgressBar::valueChanged, [&] {
        ranges.append({w.ProgressBar->minimum(), w.ProgressBar->maximum()});
        shown = shown && !w.ProgressBar->isHidden();
    });
    w.Save();
    EXPECT_TRUE(QFileInfo::exists(out.path(QStringLiteral("one[1].png"))));
    ASSERT_FALSE(ranges.isEmpty());
    for (const auto& [minimum, maximum] : ranges)
        EXPECT_LT(minimum, maximum) << "0..0 would be an endless busy bar";
    EXPECT_TRUE(shown);
    EXPECT_EQ(w.ProgressBar->value(), 0);
    EXPECT_LT(w.ProgressBar->minimum(), w.ProgressBar->maximum());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MainWindow, WhileALoopRunsNothingStartsAnotherOrChangesTheStrip)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    PlayerWindow& video = f.openClip();
    f.capture(3);
    w.ImageEnMView1->selectIndex(0);
    w.ControlTimer->stop(); // the loop's start and end must act without the timer
    w.ControlTimerTimer();
    ASSERT_TRUE(w.btSave->isEnabled());
    TempDir out;
    f.prompts.fileAnswers.enqueue({out.path(QStringLiteral("holiday.bmp")), 4});
    f.prompts.fileAnswers.enqueue({out.path(QStringLiteral("nested.bmp")), 4}); // must never be taken
    bool checked = false;
    QTimer::singleShot(0, [&] { // inside the Save loop's first step
        checked = true;
        for (QWidget* off : std::initializer_list<QWidget*>{w.btSave, w.btPrint, w.btRemove, w.btRemoveAll, video.VbtCapture,
                                                            video.VbtCaptureRange, video.VbtRangeSave,
                                                            w.ImageEditor->btnApplyAll, w.ImageEditor->btnApplyOne})
            EXPECT_FALSE(off->isEnabled()) << off->metaObject()->className() << " " << off->toolTip().toStdString();
        for (QAction* off : {w.mnuSave, w.mnuPrint, w.mnuOpen, w.mnuCapture, w.mnuMotionDetector})
            EXPECT_FALSE(off->isEnabled()) << off->text().toStdString();
        EXPECT_TRUE(w.ImageEditor->TrackBar3->isEnabled()) << "value controls stay live";
        // A second Save from inside the first, by its shortcut or its handler, does nothing.
        w.mnuSave->trigger();
        w.Save();
        w.Print();
        video.Capture_Save(video.VbtCaptureRange);
    });
    QList<QImage> printed;
    w.printPreview = [&](const QList<QImage>& images) { printed = images; };
    w.Save();
    ASSERT_TRUE(checked);
    EXPECT_EQ(f.prompts.texts(QStringLiteral("saveImage")).size(), 1) << "one save dialog only";
    EXPECT_EQ(QDir(out.root()).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(w.frames().count(), 3) << "no range capture started";
    // Enabled again at once when the loop ends.
    for (QWidget* on : std::initializer_list<QWidget*>{w.btSave, w.btPrint, w.btRemove, w.btRemoveAll, video.VbtCapture,
                                                       video.VbtCaptureRange, w.ImageEditor->btnApplyAll})
        EXPECT_TRUE(on->isEnabled()) << on->metaObject()->className() << " " << on->toolTip().toStdString();
    for (QAction* on : {w.mnuOpen, w.mnuCapture, w.mnuMotionDetector})
        EXPECT_TRUE(on->isEnabled()) << on->text().toStdString();
}

TEST(MainWindow, ClosingDuringARangeEndsItFirstThenRemovesTheWorkingFolder)
{
    for (const bool save : {false, true}) {
        MainWindowFixture f;
        MainWindow& w = *f.window;
        PlayerWindow& video = f.openClip();
        const QString work = w.WorkDir();
        setRange(video, 0, 10); // 11 samples
        TempDir out;
        int samples = 0;
        auto afterSample = [&] {
            if (++samples == 2)
                f.closeSoon();
        };
        QMetaObject::Connection appended;
        if (save) {
            f.prompts.fileAnswers.enqueue({out.path(QStringLiteral("clip_avi")), 0});
            f.sampleSaved = afterSample;
        } else {
            appended = QObject::connect(&w.frames(), &QAbstractItemModel::rowsInserted, afterSample);
        }
        video.Capture_Save(save ? video.VbtRangeSave : video.VbtCaptureRange);

        const char* what = save ? "range save" : "range capture";
        EXPECT_EQ(samples, 2) << what << ": no sample after the close";
        if (save)
            EXPECT_EQ(QDir(out.root()).entryList(QDir::Files).size(), 2) << "the samples taken stay";
        else
            EXPECT_EQ(w.frames().count(), 2) << what;
        EXPECT_TRUE(f.prompts.texts(QStringLiteral("error")).isEmpty()) << what << ": " << f.prompts.texts(QStringLiteral("error")).join(QStringLiteral("; ")).toStdString();
        EXPECT_FALSE(QFileInfo::exists(work)) << what << ": removed once the range had ended";
        EXPECT_FALSE(w.loops().running());
        EXPECT_FALSE(video.VbtAbort->isEnabled());
        EXPECT_TRUE(video.VGauge1->isHidden());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        QObject::disconnect(appended);
    }
}

TEST(MainWindow, ClosingDuringSavePrintOrApplyAllEndsTheLoopBeforeTheFolderGoes)
{
    enum class Loop { Save, Print, ApplyAll };
    for (const Loop loop : {Loop::Save, Loop::Print, Loop::ApplyAll}) {
        MainWindowFixture f;
        MainWindow& w = *f.window;
        f.capture(4);
        const QString work = w.WorkDir();
        TempDir out;
        // Every step the loop shows on the bar happens while the working folder is there; the
        // user closes the window once the first frame is done.
        int steps = 0;
        bool folderThroughout = true;
        QObject::connect(w.ProgressBar, &QProgressBar::valueChanged, [&](int value) {
            folderThroughout = folderThroughout && QFileInfo::exists(work);
            if (value == 1 && ++steps == 1)
                f.closeSoon();
        });
        int replaced = 0;
        QObject::connect(&w.frames(), &QAbstractItemModel::dataChanged, [&] { ++replaced; });
        bool previewed = false;
        w.printPreview = [&](const QList<QImage>&) { previewed = true; };
        switch (loop) {
        case Loop::Save:
            f.prompts.fileAnswers.enqueue({out.path(QStringLiteral("holiday.bmp")), 4});
            w.Save();
            EXPECT_EQ(QDir(out.root()).entryList(QDir::Files), QStringList{QStringLiteral("holiday[1].bmp")});
            break;
        case Loop::Print:
            w.Print();
            EXPECT_FALSE(previewed) << "nothing is printed from a closing window";
            break;
        case Loop::ApplyAll:
            w.ImageEditor->OptionComboBox->setCurrentIndex(int(EditOption::Flip));
            w.ImageEditor->RadioButton4->click();
            w.ImageEditor->btnApplyAll->click();
            EXPECT_EQ(replaced, 1) << "the frames after the close are left";
            // The editor's reset after the run still read the frame from the folder.
            EXPECT_TRUE(samePixels(w.ImageEditor->FrameEditor->image(),
                                   fw::imaging::mirror(makeTestImage(320, 240, 1), fw::imaging::MirrorDirection::LeftRight)));
            break;
        }
        const int what = int(loop);
        EXPECT_EQ(steps, 1) << what;
        EXPECT_TRUE(folderThroughout) << what;
        EXPECT_FALSE(QFileInfo::exists(work)) << what;
        EXPECT_TRUE(f.prompts.texts(QStringLiteral("error")).isEmpty()) << what;
        EXPECT_FALSE(w.loops().running()) << what;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << what;
    }
}

TEST(MainWindow, HelpCommandsAskTheDesktop)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    w.Content1Click();
    w.Emailus1Click();
    w.Webpage1Click();
    ASSERT_EQ(f.opened.size(), 3);
    EXPECT_TRUE(f.opened[0].isLocalFile());
    EXPECT_TRUE(f.opened[0].toLocalFile().endsWith(QStringLiteral("help/index.html")));
    EXPECT_EQ(f.opened[1].scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(f.opened[1].toString().contains(QStringLiteral("subject=Feedback (Framewell)")));
    EXPECT_EQ(f.opened[2].scheme(), QStringLiteral("https"));
}

TEST(MainWindow, AFrameThatCannotBeStoredIsReportedAndLeavesNoThumbnail)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    f.capture(1);
    QDir(w.WorkDir()).removeRecursively();
    EXPECT_FALSE(w.AppendFrame(makeTestImage(8, 8), QStringLiteral("lost")));
    const QStringList errors = f.prompts.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("The frame could not be stored: 1.orbek"))) << errors[0].toStdString();
    EXPECT_EQ(w.frames().count(), 1);
    EXPECT_EQ(w.ImageEnMView1->model()->rowCount(), 1);
}

TEST(MainWindow, TheStripShowsEachFramesThumbnailAndCaption)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    f.capture(3);
    w.ImageEnMView1->selectIndex(1);
    w.ControlTimerTimer();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    fw::widgets::ThumbnailStrip& strip = *w.ImageEnMView1;
    const QImage shot = strip.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), strip.viewport()->size()) << "one screen pixel per pixel";
    QList<QImage> captions;
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = strip.model()->index(row, 0);
        const QRect cell = strip.visualRect(index);
        ASSERT_LE(cell.bottom(), strip.viewport()->height()) << row << " is in sight";
        // The thumbnail inside its black border, pixel for pixel.
        const QImage thumb = index.data(Qt::DecorationRole).value<QImage>();
        ASSERT_EQ(thumb.size(), QSize(160, 120));
        const QRect picture = strip.delegate()->pictureRect(cell, thumb.size());
        const QRect inner = picture.adjusted(1, 1, -1, -1);
        EXPECT_TRUE(samePixels(shot.copy(inner), thumb.copy(inner.translated(-picture.topLeft())))) << "thumbnail " << row;
        EXPECT_EQ(shot.pixelColor(picture.topLeft()), QColor(Qt::black)) << "border " << row;
        // The caption: drawn, and different for different captions.
        const QRect captionRect = strip.delegate()->captionRect(cell, strip.fontMetrics());
        const QImage caption = shot.copy(captionRect);
        int inked = 0;
        for (int y = 0; y < caption.height(); ++y)
            for (int x = 0; x < caption.width(); ++x)
                inked += qGray(caption.pixel(x, y)) < 128;
        EXPECT_GT(inked, 20) << "caption " << row;
        captions << caption;
        // Only the selected cell wears the navy frame.
        const QColor edge = shot.pixelColor(cell.left() + 1, cell.center().y());
        EXPECT_EQ(edge == QColor(0, 0, 128), row == 1) << "selection frame " << row;
    }
    EXPECT_NE(captions[0], captions[1]);
    EXPECT_NE(captions[1], captions[2]);
    if (const QString dir = qEnvironmentVariable("FW_SCREENSHOT_DIR"); !dir.isEmpty())
        w.grab().toImage().save(dir + QStringLiteral("/main-window.png"));
}

TEST(MainWindow, ToolsMenuOpensTheTwoFileToolsModally)
{
    MainWindowFixture f;
    MainWindow& w = *f.window;
    const QMenu* tools = w.mnuOptions->associatedObjects().isEmpty() ? nullptr : qobject_cast<QMenu*>(w.mnuOptions->associatedObjects().first());
    ASSERT_NE(tools, nullptr);
    QStringList items;
    for (const QAction* a : tools->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Create AVI file from a series of image files"),
                                  QStringLiteral("Split AVI file into audio and video files"), QStringLiteral("-"), QStringLiteral("Options...")}));
    const auto dialogsBefore = w.findChildren<QDialog*>().size();
    for (QAction* item : {w.mnuExportAvi, w.mnuSplitAvi}) {
        QString title;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            dialog->close();
        });
        item->trigger();
        EXPECT_EQ(title, item->text());
        // Destroyed when closed.
        EXPECT_EQ(w.findChildren<QDialog*>().size(), dialogsBefore);
    }
}
