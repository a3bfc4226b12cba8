#include "app/MainWindow.h"
#include "gif/GifAnimatorPage.h"
#include "gif/TransitionEffects.h"
#include "platform/imaging/ImageFile.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"
#include "tools/SeriesFileList.h"
#include "tools/SeriesPicker.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace fw::app;
using namespace fw::test;

namespace {

/// A main window on a temporary documents folder with scripted prompts and no video player.
struct GifWindowFixture {
    TempDir home;
    ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;

    GifWindowFixture()
    {
        AppEnvironment env;
        env.prompts = &prompts;
        env.documentsFolder = home.path(QStringLiteral("Documents"));
        env.settingsPath = home.path(QStringLiteral("config/7.6.ini"));
        env.beep = [] {};
        window = std::make_unique<MainWindow>(env);
    }

    fw::gif::GifAnimatorPage& page() { return *window->GifAnimator; }

    void capture(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(window->AppendFrame(makeTestImage(64, 48, unsigned(i + 1)), QStringLiteral("clip.avi[%1]").arg(i)));
    }
};

} // namespace

TEST(MainWindowGif, HostsThePageAndCreatesThePickerHidden)
{
    GifWindowFixture f;
    MainWindow& w = *f.window;
    EXPECT_TRUE(w.TabSheet2->isAncestorOf(w.GifAnimator));
    ASSERT_NE(w.Form22, nullptr);
    EXPECT_FALSE(w.Form22->isVisible());
    EXPECT_EQ(w.Form22->size(), QSize(508, 599));
    EXPECT_EQ(w.Form22->windowTitle(), QStringLiteral("Add an images series"));
}

TEST(MainWindowGif, TheCommandTimerEnablesThePagesCommandsFromTheProject)
{
    GifWindowFixture f;
    MainWindow& w = *f.window;
    fw::gif::GifAnimatorPage& p = f.page();
    w.ControlTimerTimer();
    EXPECT_FALSE(p.SpeedButton23->isEnabled());
    EXPECT_FALSE(p.SpeedButton22->isEnabled());
    EXPECT_TRUE(p.SpeedButton19->isEnabled());
    EXPECT_TRUE(p.SpeedButton27->isEnabled());
    f.capture(1);
    w.ControlTimerTimer();
    EXPECT_TRUE(p.SpeedButton23->isEnabled());

    p.SpeedButton23Click();
    p.project().setSelected(0);
    w.ControlTimerTimer();
    // One entry, selected: "Add" and move down off, preview and export off.
    EXPECT_FALSE(p.SpeedButton2->isEnabled());
    EXPECT_FALSE(p.SpeedButton18->isEnabled());
    EXPECT_FALSE(p.btGIFpreview->isEnabled());
    EXPECT_FALSE(p.SpeedButton24->isEnabled());
    EXPECT_TRUE(p.SpeedButton21->isEnabled());
    EXPECT_TRUE(p.SpeedButton3->isEnabled());

    p.SpeedButton23Click();
    w.ControlTimerTimer();
    EXPECT_TRUE(p.SpeedButton2->isEnabled());
    EXPECT_TRUE(p.SpeedButton18->isEnabled());
    EXPECT_FALSE(p.SpeedButton17->isEnabled());
    EXPECT_TRUE(p.btGIFpreview->isEnabled());
}

TEST(MainWindowGif, ClosingTheWindowEndsAddBeforeTheWorkingFolderGoes)
{
    GifWindowFixture f;
    MainWindow& w = *f.window;
    f.capture(2);
    fw::gif::GifAnimatorPage& p = f.page();
    p.SpeedButton23Click();
    p.project().setSelected(0);
    const QString work = w.WorkDir();
    int steps = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &w, [&] {
        if (++steps == 3)
            w.close();
    });
    timer.start(0);
    p.SpeedButton2Click();
    timer.stop();
    EXPECT_FALSE(QDir(work).exists());
    EXPECT_LT(p.project().count(), 11);     // the loop ended early
    EXPECT_TRUE(f.prompts.shown.isEmpty()); // with no error about files it could not write
}

TEST(MainWindowGif, ASeriesComesFromThePickerWhichStartsEmptyEveryTime)
{
    GifWindowFixture f;
    MainWindow& w = *f.window;
    TempDir pictures;
    for (const char* name : {"shot10.png", "shot2.png", "shot1.png"})
        fw::imaging::writeImageFile(pictures.path(QString::fromLatin1(name)), makeTestImage(30, 20));
    QTimer::singleShot(0, w.Form22, [&] {
        fw::tools::SeriesPicker& picker = *w.Form22;
        picker.setFolder(pictures.root());
        picker.ShellListView1->selectAll();
        picker.AddToList();
        picker.btOK->click();
    });
    f.page().SpeedButton26Click();
    ASSERT_EQ(f.page().project().count(), 3);
    EXPECT_EQ(w.Form22->ListBox1->count(), 0);
    EXPECT_EQ(f.page().project().globalSize(), QSize(30, 20));

    QTimer::singleShot(0, w.Form22, [&] {
        w.Form22->ShellListView1->selectAll();
        w.Form22->AddToList();
        w.Form22->btCancel->click();
    });
    f.page().SpeedButton26Click();
    EXPECT_EQ(f.page().project().count(), 3);
    EXPECT_EQ(w.Form22->ListBox1->count(), 0);
}

TEST(MainWindowGif, AGifIsNotOpenedWhileAddRuns)
{
    GifWindowFixture f;
    MainWindow& w = *f.window;
    f.capture(2);
    fw::gif::GifAnimatorPage& p = f.page();
    p.SpeedButton23Click();
    p.project().setSelected(0);
    QList<OpenKind> requested;
    QObject::connect(&w, &MainWindow::openRequested, [&](OpenKind kind, const QString&) { requested << kind; });
    QTimer::singleShot(0, &w, [&] { w.OpenPath(f.home.path(QStringLiteral("anim.gif"))); });
    p.SpeedButton2Click();
    EXPECT_TRUE(requested.isEmpty()); // refused while the project was locked
    EXPECT_TRUE(w.VideoFileName.isEmpty());
    w.OpenPath(f.home.path(QStringLiteral("anim.gif")));
    EXPECT_EQ(requested, QList<OpenKind>{OpenKind::GifImport});
}
