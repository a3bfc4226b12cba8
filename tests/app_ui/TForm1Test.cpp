/*
 * Exercises the main window TForm1 through a fixture that builds it on a temporary home folder,
 * answers its prompts from queues, and records the URLs, beeps and media player the window asks
 * its environment for. Most tests first add frames with AppendFrame. They then run a command such
 * as Remove, Open, Save, Print or a menu item, and check the frame store, the thumbnail strip, the
 * working-folder files and the prompts shown. An answer must be queued on the prompts before the
 * command that asks for it. A modal dialog is driven from a zero-delay timer queued before the
 * call that opens it, because that call blocks until the dialog closes.
 */
#include "app/TForm1.h"
#include "app/TfOptions.h"
#include "platform/imaging/ImageFile.h"
#include "platform/widgets/ThumbnailStrip.h"
#include "video/TformVideo.h"
#include "support/ScriptedPlayer.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"

#include <QAction>
#include <QApplication>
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
    // Root for the documents folder, settings file and help file paths handed to the window.
    TempDir home;
    // Holds queued confirm and file answers and records every prompt shown, which tests read back
    // by kind through texts().
    ScriptedPrompts prompts;
    // Every URL the window passed to openUrl, in call order.
    QList<QUrl> opened;
    int beeps = 0;
    // Set when the window calls makePlayer during construction, so tests can script the player
    // before any file is opened.
    ScriptedPlayer* player = nullptr; ///< the video window's, owned by it
    // Held by pointer so a test can destroy the window before the fixture and observe what
    // destruction writes.
    std::unique_ptr<TForm1> window;

    // Builds a fresh environment on each call; the callbacks capture this, so the fixture must
    // outlive the window built from it.
    AppEnvironment environment()
    {
        AppEnvironment env;
        env.prompts = &prompts;
        env.documentsFolder = home.path(QStringLiteral("Documents"));
        env.settingsPath = home.path(QStringLiteral("config/7.6.ini"));
        env.helpFile = home.path(QStringLiteral("help/index.html"));
        // Always reports success, so the window never takes its failed-open path in these tests.
        env.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        env.beep = [this] { ++beeps; };
        // Keeps a raw pointer before ownership moves into the returned player, letting tests reach
        // the player the video window owns.
        env.makePlayer = [this] {
            auto p = std::make_unique<ScriptedPlayer>();
            player = p.get();
            return std::unique_ptr<fw::media::MediaPlayer>(std::move(p));
        };
        // Every AVI reports 250 frames, so a frame count of 500 can only have come from the
        // player.
        env.aviFrameCount = [](const QString&) { return 250u; };
        return env;
    }

    MainWindowFixture() { window = std::make_unique<TForm1>(environment()); }

    // Appends n 320x240 test images seeded 1..n with captions clip.avi[0.00.10,00],
    // clip.avi[0.00.20,00] and so on; e.g. i = 2 gives seed 3 and the two-digit field 30.
    // ASSERT_TRUE in this void helper only leaves the helper, not the calling test.
    void capture(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(window->AppendFrame(makeTestImage(320, 240, unsigned(i + 1)),
                                            QStringLiteral("clip.avi[0.00.%1,00]").arg(10 * (i + 1), 2, 10, QLatin1Char('0'))));
    }
};

} // namespace

TEST(TForm1, StartsWithItsCaptionPagesWorkingFolderAndSetting)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Framewell 7.6"));
    EXPECT_EQ(w.PageControl2->tabText(0), QStringLiteral("Image Editor"));
    EXPECT_EQ(w.PageControl2->tabText(1), QStringLiteral("GIF animator"));
    EXPECT_EQ(w.FramePanel->width(), 229);
    EXPECT_EQ(w.Panel1->height(), 16);
    // The working folder has a trailing slash, so frame file names such as 0.orbek are appended to
    // it directly.
    EXPECT_EQ(w.WorkDir(), QDir(f.home.path(QStringLiteral("Documents"))).absolutePath() + QStringLiteral("/orbek/"));
    EXPECT_TRUE(QFileInfo(w.WorkDir()).isDir());
    EXPECT_EQ(w.Resolution, 100);
    w.resize(600, 400);
    EXPECT_EQ(w.size(), QSize(800, 500)); // snaps back to the smallest size
    EXPECT_TRUE(f.prompts.shown.isEmpty());
    EXPECT_EQ(w.btRemove->toolTip(), QStringLiteral("Removes the selected image"));
    EXPECT_EQ(w.btSave->toolTip(), QStringLiteral("Saves an images to disk"));
}

// After three captures the last frame is selected. Frames get ids 0, 1, 2 and are stored as
// <id>.orbek files in the working folder.
TEST(TForm1, ThreeCapturesThenRemoveTheSecond)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    f.capture(3);
    EXPECT_EQ(w.ImageEnMView1->selectedIndex(), 2);
    EXPECT_EQ(w.frames().EditIndex, 0);
    w.PageControl2->setCurrentWidget(w.TabSheet2); // on the editor page the editor takes frame 0 instead
    w.ImageEnMView1->selectIndex(1);
    // Remove asks for confirmation, so the yes answer is queued first.
    f.prompts.confirmAnswers.enqueue(true);
    w.Remove();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")), QStringList{QStringLiteral("Marked image will be deleted. Are you sure?")});
    EXPECT_EQ(w.frames().FrameIds, (QStringList{QStringLiteral("0"), QStringLiteral("2")}));
    EXPECT_TRUE(QFile::exists(w.WorkDir() + QStringLiteral("0.orbek")));
    EXPECT_FALSE(QFile::exists(w.WorkDir() + QStringLiteral("1.orbek")));
    EXPECT_TRUE(QFile::exists(w.WorkDir() + QStringLiteral("2.orbek")));
    // Selection moves to the frame after the removed one.
    EXPECT_EQ(w.ImageEnMView1->selectedIndex(), 1); // the frame that was third
    EXPECT_EQ(w.ImageEnMView1->toolTip(), QStringLiteral("2 Images"));

    // On the editor page, the editor takes up the first frame and its thumbnail is selected.
    w.PageControl2->setCurrentWidget(w.TabSheet4);
    // The spy is attached before the editor-page capture so it records the edit index set by that
    // capture and by the removal.
    QSignalSpy edits(&w, &TForm1::editFrameChanged);
    w.ImageEnMView1->selectIndex(1);
    f.prompts.confirmAnswers.enqueue(true);
    // The new frame gets id 3, not the freed 1, because ids come from a counter. The capture also
    // moves the selection, so index 1 is reselected before Remove.
    f.capture(1);
    w.ImageEnMView1->selectIndex(1);
    w.Remove();
    EXPECT_EQ(w.frames().FrameIds, (QStringList{QStringLiteral("0"), QStringLiteral("3")}));
    // On the editor page the removal selects frame 0 and the edit index stays at 0 rather than
    // following the next frame.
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

// After RemoveAll the id counter carries on, so the next capture is stored as 3, and an empty
// store reports edit index -1 through both frames() and editFrameChanged.
TEST(TForm1, RemoveAllKeepsTheCounterAndTheLastRemovalBlanksTheEditor)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    QSignalSpy edits(&w, &TForm1::editFrameChanged);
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

TEST(TForm1, SelectingAThumbnailOnTheEditorPageSetsTheEditIndex)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    f.capture(3);
    QSignalSpy edits(&w, &TForm1::editFrameChanged);
    w.PageControl2->setCurrentWidget(w.TabSheet4);
    // The strip must be shown for visualRect to give real geometry; the real click goes through
    // the view's own selection handling rather than selectIndex.
    w.ImageEnMView1->show();
    const QRect second = w.ImageEnMView1->visualRect(w.ImageEnMView1->model()->index(1, 0));
    QTest::mouseClick(w.ImageEnMView1->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(w.frames().EditIndex, 1);
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().first().toInt(), 1);
    // A new capture sets EditIndex to the first frame, not the new one.
    f.capture(1);
    EXPECT_EQ(w.frames().EditIndex, 0);
    // On the GIF animator page a selection leaves EditIndex alone.
    w.PageControl2->setCurrentWidget(w.TabSheet2);
    const QRect third = w.ImageEnMView1->visualRect(w.ImageEnMView1->model()->index(2, 0));
    QTest::mouseClick(w.ImageEnMView1->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(w.ImageEnMView1->selectedIndex(), 2);
    EXPECT_EQ(w.frames().EditIndex, 0);
}

TEST(TForm1, CommandStateFollowsTheStrip)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    // Called directly because the timer has not fired yet at construction; with no frames every
    // frame command is disabled.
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

// Each open dialog answer sets VideoFileName. OpenKind is chosen by extension regardless of case
// (CLIP.AVI is a video). openRequested is emitted once only for a known kind.
TEST(TForm1, OpenDispatchesByExtension)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    QSignalSpy requests(&w, &TForm1::openRequested);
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
    // Only the first dialog's filter list is checked; it offers ten filters.
    EXPECT_EQ(f.prompts.shown.first().filters.size(), 10);
    // Cancelling sets OpenKind to none and keeps the last file name.
    w.Open();
    EXPECT_EQ(w.OpenKind, OpenKind::None);
    EXPECT_TRUE(w.VideoFileName.endsWith(QStringLiteral("notes.txt")));
}

// The video window and its player exist from construction, before any file is opened, and the
// window stays hidden until a video is opened.
TEST(TForm1, FileOpenShowsTheVideoWindowWhichCapturesIntoTheStrip)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    ASSERT_NE(w.form_video, nullptr);
    ASSERT_NE(f.player, nullptr);
    Tform_video& video = *w.form_video;
    EXPECT_TRUE(video.isHidden()) << "created hidden at start";
    EXPECT_EQ(video.windowTitle(), QStringLiteral("Video"));

    for (const char* name : {"CLIP.AVI", "movie.mp4"}) {
        const QString path = f.home.path(QLatin1String(name));
        // The file is registered with the player's script so the load succeeds and the video
        // starts playing.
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
    // The captured pixel encodes the player position, so positionOf proves the stored frame came
    // from this seek. The caption pairs the opened file's name with that position.
    f.player->seekAndWait(834'500'000);
    ASSERT_TRUE(video.VbtCaptureClick());
    ASSERT_EQ(w.frames().count(), 1);
    EXPECT_EQ(w.frames().FrameCaptions[0], QStringLiteral("movie.mp4[0.01.23,45]"));
    EXPECT_EQ(ScriptedPlayer::positionOf(w.frames().loadFrame(0).pixelColor(0, 0)), 834'500'000);
    // Opening a GIF changes the name used in later captions but does not reload the player.
    f.prompts.fileAnswers.enqueue({f.home.path(QStringLiteral("anim.gif")), 0});
    w.Open();
    EXPECT_EQ(f.player->inputFile(), f.home.path(QStringLiteral("movie.mp4"))) << "the player keeps its file";
    ASSERT_TRUE(video.VbtCaptureClick());
    EXPECT_EQ(w.frames().FrameCaptions[1], QStringLiteral("anim.gif[0.01.23,45]"));

    // Closing hides it; the window lives on.
    video.close();
    EXPECT_TRUE(video.isHidden());
    // The window keeps the same video window object after closing it, so it can be shown again.
    EXPECT_EQ(w.form_video, &video);
}

// The dialog starts at 100 every time, even after 300 was accepted. Cancel keeps the old value; OK
// with non-numeric text gives 100; -5 is taken as typed; OK untouched gives 100.
TEST(TForm1, OptionsAlwaysShow100AndOkTakesTheTypedValue)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    const struct {
        const char* typed;
        bool ok;
        int expected;
    } steps[] = {{"300", true, 300}, {nullptr, false, 300}, {"abc", true, 100}, {"-5", true, -5}, {nullptr, true, 100}};
    for (const auto& s : steps) {
        // Runs inside the dialog's own event loop once Options1Click opens it; capturing s by
        // reference is fine because Options1Click blocks until the dialog closes.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfOptions*>(QApplication::activeModalWidget());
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

TEST(TForm1, TheSettingIsWrittenWhenTheWindowGoes)
{
    TempDir keep;
    QString settings;
    {
        MainWindowFixture f;
        settings = f.environment().settingsPath;
        f.window->Resolution = 300;
        // Destroying the window writes the settings file, so the value can be read back before the
        // fixture goes away.
        f.window.reset();
        EXPECT_TRUE(readAll(settings).contains("Resolution=300"));
        MainWindowFixture again;
        Q_UNUSED(again);
    }
}

// Closing deletes the working folder together with a subfolder the window did not create, without
// a warning, and detaches the strip's model.
TEST(TForm1, CloseRemovesTheWorkingFolderAndReportsFilesThatStay)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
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

// The save dialog proposes the first caption with a .jpg suffix and preselects filter 0. The
// answer picks filter 4 with a .bmp name.
TEST(TForm1, SaveProposesTheFirstCaptionAndWritesTheResolution)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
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
    // With two frames, each is written under the chosen name with a 1-based [i] suffix and the 300
    // dpi resolution.
    for (int i = 1; i <= 2; ++i) {
        const auto loaded = fw::imaging::readImageFile(out.path(QStringLiteral("holiday[%1].bmp").arg(i)));
        EXPECT_NEAR(loaded.dpi.x, 300, 0.05);
        EXPECT_TRUE(samePixels(loaded.image, makeTestImage(320, 240, unsigned(i))));
    }
    // The progress bar is back at 0 once saving ends.
    EXPECT_EQ(w.ProgressBar->value(), 0);
}

// The file of the third frame is deleted, so only four images reach the preview. printed[2] is
// therefore the fourth capture, seed 4.
TEST(TForm1, PrintLeavesOutMissingFramesAndHidesTheProgressBar)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    f.capture(5);
    QFile::remove(w.frames().frameFile(2));
    QList<QImage> printed;
    // Replacing the preview hook hands the images to the test.
    w.printPreview = [&](const QList<QImage>& images) { printed = images; };
    w.Print();
    ASSERT_EQ(printed.size(), 4);
    EXPECT_TRUE(samePixels(printed[2], makeTestImage(320, 240, 4)));
    EXPECT_TRUE(w.ProgressBar->isHidden());
}

// The three help commands each open one URL: the local help file, a mailto with a feedback subject
// and an https page.
TEST(TForm1, HelpCommandsAskTheDesktop)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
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

// With the working folder gone, storing fails. The error names the file the counter would have
// used next (1.orbek), and neither the store nor the strip gains an entry.
TEST(TForm1, AFrameThatCannotBeStoredIsReportedAndLeavesNoThumbnail)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    f.capture(1);
    QDir(w.WorkDir()).removeRecursively();
    EXPECT_FALSE(w.AppendFrame(makeTestImage(8, 8), QStringLiteral("lost")));
    const QStringList errors = f.prompts.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("The frame could not be stored: 1.orbek"))) << errors[0].toStdString();
    EXPECT_EQ(w.frames().count(), 1);
    EXPECT_EQ(w.ImageEnMView1->model()->rowCount(), 1);
}

TEST(TForm1, ScreenshotWithFrames)
{
    // Renders the window with a few frames so it can be looked at (FW_SCREENSHOT_DIR).
    MainWindowFixture f;
    TForm1& w = *f.window;
    f.capture(4);
    w.ImageEnMView1->selectIndex(1);
    w.ControlTimerTimer();
    w.show();
    QTest::qWait(50);
    const QImage shot = w.grab().toImage();
    // The grab is in device pixels, so its size is the window size scaled by the device pixel
    // ratio.
    EXPECT_EQ(shot.size(), w.size() * w.devicePixelRatio());
    if (const QString dir = qEnvironmentVariable("FW_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(dir + QStringLiteral("/main-window.png"));
}

TEST(TForm1, ToolsMenuOpensTheTwoFileToolsModally)
{
    MainWindowFixture f;
    TForm1& w = *f.window;
    // The tools menu is found as the first object associated with the mnuOptions action;
    // separators are listed as "-".
    const QMenu* tools = w.mnuOptions->associatedObjects().isEmpty() ? nullptr : qobject_cast<QMenu*>(w.mnuOptions->associatedObjects().first());
    ASSERT_NE(tools, nullptr);
    QStringList items;
    for (const QAction* a : tools->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Create AVI file from a series of image files"),
                                  QStringLiteral("Split AVI file into audio and video files"), QStringLiteral("-"), QStringLiteral("Options...")}));
    // The dialog count is taken before any tool runs, so an equal count afterwards shows each tool
    // dialog was destroyed rather than kept as a child.
    const auto dialogsBefore = w.findChildren<QDialog*>().size();
    for (QAction* item : {w.mnuExportAvi, w.mnuSplitAvi}) {
        QString title;
        // Records the modal dialog's title and closes it, since trigger() blocks while the dialog
        // is open.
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
