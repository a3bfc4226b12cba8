// The "GIF animator" page and the effects window with real content:
// every control of the page's upper part lies inside the page, visible and not squeezed below
// its own size, also at the main window's smallest size. With FW_SCREENSHOT_DIR set, saves
// pictures of them to look at.
#include "app/MainWindow.h"
#include "gif/GifAnimatorPage.h"
#include "gif/TransitionEffects.h"
#include "gif/TransitionEffectsWindow.h"
#include "platform/imaging/ImageFile.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/MultiImagePlayer.h"
#include "platform/widgets/UpDown.h"
#include "support/ExternalTools.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace fw::app;
using namespace fw::test;

namespace {

// When the variable is empty, save() writes nothing, so the tests run without producing files.
QString shotDir() { return qEnvironmentVariable("FW_SCREENSHOT_DIR"); }

void save(QWidget& widget, const QString& name)
{
    if (!shotDir().isEmpty())
        widget.grab().save(shotDir() + QLatin1Char('/') + name);
}

/// Frames of ffmpeg's test pattern at two times, so the pictures differ visibly.
QList<QImage> patternFrames(const TempDir& dir, QSize size)
{
    // One frame is taken at second 1 and one at second 7. A failed ffmpeg run is reported, but the
    // loop still appends whatever readImageFile returns for the path.
    QList<QImage> frames;
    for (int second : {1, 7}) {
        const QString path = dir.path(QStringLiteral("pattern%1.bmp").arg(second));
        // ffmpeg's lavfi testsrc2 source is seeked with -ss and written as a single bgr24 BMP
        // frame.
        const ToolResult made = runTool(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=%1x%2:rate=1").arg(size.width()).arg(size.height()), "-ss",
             QString::number(second), "-frames:v", "1", "-pix_fmt", "bgr24", "-y", path});
        EXPECT_TRUE(made.ok()) << made.err.toStdString();
        frames << fw::imaging::readImageFile(path).image;
    }
    return frames;
}

/// The page's upper controls lie inside the page at no less than their smallest size.
void checkControls(fw::gif::GifAnimatorPage& page)
{
    // The page's own rect, and each control's top-left mapped into page coordinates, put both in
    // one coordinate system for contains().
    const QRect area = page.rect();
    for (QWidget* control : page.findChildren<QWidget*>()) {
        // Hidden controls are skipped, and so are PageControl3 and everything inside it, so only
        // the page's upper part is checked.
        if (!control->isVisibleTo(&page) || page.PageControl3->isAncestorOf(control) || control == page.PageControl3)
            continue;
        if (qobject_cast<fw::widgets::UpDown*>(control->parentWidget())) // its arrows are small by design
            continue;
        const QRect box(control->mapTo(&page, QPoint(0, 0)), control->size());
        // The message carries the class, the parent class, the position and the page width, so a
        // failure can be traced to a control and to the window size it happened at.
        const std::string name = std::string(control->metaObject()->className()) + " in " +
                                 control->parentWidget()->metaObject()->className() + " at " +
                                 std::to_string(box.x()) + "," + std::to_string(box.y()) + " " +
                                 std::to_string(page.width());
        EXPECT_TRUE(area.contains(box)) << name;
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
        EXPECT_GE(control->height(), control->minimumSizeHint().height()) << name;
    }
}

} // namespace

TEST(GifScreenshot, ThePageWithATransitionFitsAtEverySize)
{
    TempDir home;
    const QList<QImage> frames = patternFrames(home, {480, 270});
    ScriptedPrompts prompts;
    AppEnvironment env;
    env.prompts = &prompts;
    env.documentsFolder = home.path(QStringLiteral("Documents"));
    env.settingsPath = home.path(QStringLiteral("config/7.6.ini"));
    // An empty beep lets the window call it without making a sound.
    env.beep = [] {};
    MainWindow w(env);
    w.resize(1000, 680);
    w.show();
    for (int i = 0; i < frames.size(); ++i)
        ASSERT_TRUE(w.AppendFrame(frames[i], QStringLiteral("testsrc2.avi[0.00.0%1,00]").arg(i)));
    w.PageControl2->setCurrentWidget(w.TabSheet2);
    fw::gif::GifAnimatorPage& page = *w.GifAnimator;
    page.SpeedButton23Click();
    page.project().setSelected(0);
    page.ComboBox8->setCurrentIndex(int(fw::gif::TransitionEffect::CenterZoom1));
    page.SpeedButton2Click();
    // Choosing CenterZoom1 and running the steps above must leave exactly 11 project entries.
    ASSERT_EQ(page.project().count(), 11);
    page.project().setSelected(6);
    page.ListBox3Click();
    // The timer handler is called directly, and qWait lets Qt process the pending events and
    // layout before anything is measured.
    w.ControlTimerTimer();
    QTest::qWait(30);
    EXPECT_TRUE(page.GIFview->isVisible());
    // The view shows the selected entry at the frame size, 480x270, without scaling.
    EXPECT_EQ(page.GIFview->size(), QSize(480, 270));
    checkControls(page);
    save(w, QStringLiteral("gif-page.png"));

    // 800x500 is the main window's smallest size, where squeezing would show first.
    w.resize(800, 500);
    QTest::qWait(30);
    checkControls(page);
    save(w, QStringLiteral("gif-page-smallest.png"));
    // ScriptedPrompts records every prompt, so an empty list means no message box came up.
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST(GifScreenshot, TheEffectsWindowPlaysItsResult)
{
    // The effects window gets its own random generator, and choosing CenterZoom1 fills its preview
    // with 11 frames.
    fw::gif::RandomGenerator random;
    fw::gif::TransitionEffectsWindow form(random);
    form.show();
    form.ComboBox8->setCurrentIndex(int(fw::gif::TransitionEffect::CenterZoom1));
    ASSERT_EQ(form.GIFpreview->count(), 11);
    // Stopping and then going to frame 6 gives the screenshot a fixed, repeatable picture.
    form.GIFpreview->stop();
    form.GIFpreview->setCurrentIndex(6);
    QTest::qWait(30);
    for (QWidget* child : form.findChildren<QWidget*>()) {
        // Only direct children are checked, because geometry() is in parent coordinates and
        // matches form.rect() only for them.
        if (child->isVisibleTo(&form) && child->parentWidget() == &form) {
            EXPECT_TRUE(form.rect().contains(child->geometry())) << child->metaObject()->className();
        }
    }
    save(form, QStringLiteral("effects-window.png"));
}

TEST(GifScreenshot, AnOpenedGifPlaysInThePreview)
{
    TempDir home;
    const QString gif = home.path(QStringLiteral("pattern.gif"));
    // ffmpeg writes 5 frames of 480x270 at 5 frames per second into a GIF file.
    const ToolResult made = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i",
                                                               "testsrc2=size=480x270:rate=5", "-frames:v", "5", "-y", gif});
    ASSERT_TRUE(made.ok()) << made.err.toStdString();
    ScriptedPrompts prompts;
    AppEnvironment env;
    env.prompts = &prompts;
    env.documentsFolder = home.path(QStringLiteral("Documents"));
    env.settingsPath = home.path(QStringLiteral("config/7.6.ini"));
    env.beep = [] {};
    MainWindow w(env);
    w.resize(1000, 680);
    w.show();
    // One timer tick before opening sets the menu state, so Save GIF is disabled while the project
    // is empty.
    w.ControlTimerTimer();
    EXPECT_EQ(w.mnuSaveGIF->text(), QStringLiteral("Save GIF"));
    EXPECT_FALSE(w.mnuSaveGIF->isEnabled());

    w.OpenPath(gif); // File > Open of a GIF imports it on the animator's page
    fw::gif::GifAnimatorPage& page = *w.GifAnimator;
    EXPECT_EQ(w.PageControl2->currentWidget(), w.TabSheet2);
    ASSERT_EQ(page.project().count(), 5);
    EXPECT_EQ(page.project().globalSize(), QSize(480, 270));
    // After the import a second tick enables Save GIF.
    w.ControlTimerTimer();
    EXPECT_TRUE(w.mnuSaveGIF->isEnabled());
    ASSERT_TRUE(page.btGIFpreview->isEnabled());
    page.btGIFpreview->click();
    QTest::qWait(30);
    EXPECT_TRUE(page.GIFpreview->isVisible());
    EXPECT_TRUE(page.GIFpreview->isPlaying());
    // The preview is centred horizontally at the top of the tab at its natural size: a tab 700
    // wide gives x = (700 - 480) / 2 = 110.
    EXPECT_EQ(page.GIFpreview->geometry(),
              QRect(QPoint((page.GIFframeViewTab->width() - 480) / 2, 0), QSize(480, 270)));
    page.GIFpreview->stop();
    page.GIFpreview->setCurrentIndex(3);
    QTest::qWait(30);
    save(w, QStringLiteral("gif-preview.png"));
    EXPECT_TRUE(prompts.shown.isEmpty());
}
