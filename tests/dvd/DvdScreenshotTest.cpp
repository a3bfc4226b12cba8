// The DVD window as it looks: every bottom control lies inside the window, unsqueezed. With
// FW_SCREENSHOT_DIR set, saves pictures of the window to look at.
#include "dvd/DvdWindow.h"
#include "platform/media/dvd/DvdPlayer.h"
#include "platform/widgets/ImageView.h"
#include "support/DvdFixtures.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowShots.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace fw::test;

// Opens the fixture disc, waits for its menu and selects button 2. Then it shoots the window at
// the menu, at 175 % zoom, and paused on title 2.
TEST(DvdScreenshots, DvdWindowWithAHighlightPlayingAndZoomed)
{
    QString error;
    const QString disc = dvdFixtureFolder(&error);
    ASSERT_FALSE(disc.isEmpty()) << error.toStdString();
    ScriptedPrompts prompts;
    DvdWindow::Services services;
    services.prompts = &prompts;
    services.renderAudio = false;
    DvdWindow w(std::move(services));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Checked on the empty window, before any disc is opened.
    expectControlsInside(w, QList<QWidget*>{w.btCapture, w.btOpen, w.btPlay, w.btPause, w.btStop, w.btMenu, w.Label2, w.TrackBar1, w.btActualSize});
    ASSERT_TRUE(w.OpenDisc(disc));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().inMenu() && w.player().highlightedButton() > 0; }, 5000));
    ASSERT_TRUE(w.player().selectAt(dvdMenuButton(2).center()));
    // The highlighted button's outline turns yellow once the menu's subpicture is read.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage p = w.ImageEnView1->image();
            // The outline's x is scaled from the 720-wide coded picture to the shown width; y is
            // used as it is.
            const QColor c = p.pixelColor(dvdButtonOutline(2).x() * p.width() / 720, dvdButtonOutline(2).y());
            return c.red() > 200 && c.green() > 200 && c.blue() < 80;
        },
        5000));
    saveShot(w, "dvd-menu.png");
    w.TrackBar1->setValue(175);
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Zoom (175%)"));
    saveShot(w, "dvd-zoomed.png");
    w.btActualSizeClick();
    ASSERT_TRUE(w.player().activate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().currentTitle() == 2; }, 5000));
    // Lets the title play a little before pausing it.
    QTest::qWait(600);
    w.btPauseClick();
    // Called directly so the buttons show the paused state in the shot.
    w.Timer1Timer();
    saveShot(w, "dvd-title.png");
}
