// The DVD window and the media grabber as they look: every bottom control lies inside its window,
// unsqueezed. With FW_SCREENSHOT_DIR set, saves pictures of the windows to look at.
#include "capture/TfDVD.h"
#include "capture/TwmvForm.h"
#include "platform/media/DvdPlayer.h"
#include "platform/widgets/ImageView.h"
#include "support/DvdFixtures.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedPrompts.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace fw::test;

namespace {

// Saving happens only when FW_SCREENSHOT_DIR is set; otherwise the grab is skipped and the test
// checks nothing more.
void save(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("FW_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// Each control's rectangle, mapped into window coordinates, must fit inside the window; push
// buttons need their text width plus 8 px, and other controls need their minimum size hint width.
void checkControls(QWidget& window, const QList<QWidget*>& controls)
{
    for (QWidget* c : controls) {
        const QRect r(c->mapTo(&window, QPoint(0, 0)), c->size());
        EXPECT_TRUE(window.rect().contains(r)) << c->metaObject()->className();
        if (auto* b = qobject_cast<QPushButton*>(c))
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
        else
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->metaObject()->className();
    }
}

} // namespace

TEST(CaptureScreenshots, DvdWindowWithAHighlightPlayingAndZoomed)
{
    QString error;
    const QString disc = dvdFixtureFolder(&error);
    ASSERT_FALSE(disc.isEmpty()) << error.toStdString();
    ScriptedPrompts prompts;
    TfDVD::Services services;
    services.prompts = &prompts;
    services.renderAudio = false;
    TfDVD w(std::move(services));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    checkControls(w, QList<QWidget*>{w.btCapture, w.btOpen, w.btPlay, w.btPause, w.btStop, w.btMenu, w.Label2, w.TrackBar1, w.btActualSize});
    ASSERT_TRUE(w.OpenDisc(disc));
    // Waits up to five seconds for the disc's menu to show a highlighted button before selecting
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().inMenu() && w.player().highlightedButton() > 0; }, 5000));
    ASSERT_TRUE(w.player().selectAt(dvdMenuButton(2).center()));
    // The highlighted button's outline turns yellow once the menu's subpicture is read.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage p = w.ImageEnView1->image();
            // The outline's x is given in 720-wide coded pixels and scaled to the shown width; y
            // is used as it is.
            const QColor c = p.pixelColor(dvdButtonOutline(2).x() * p.width() / 720, dvdButtonOutline(2).y());
            return c.red() > 200 && c.green() > 200 && c.blue() < 80;
        },
        5000));
    save(w, "dvd-menu.png");
    // Zoom 175 must update the caption before the zoomed shot is saved.
    w.TrackBar1->setValue(175);
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Zoom (175%)"));
    save(w, "dvd-zoomed.png");
    // After returning to actual size, activating the selected button must lead to title 2; one
    // pause and one timer tick settle the picture for the shot.
    w.btActualSizeClick();
    ASSERT_TRUE(w.player().activate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().currentTitle() == 2; }, 5000));
    QTest::qWait(600);
    w.btPauseClick();
    w.Timer1Timer();
    save(w, "dvd-title.png");
}

TEST(CaptureScreenshots, MediaGrabber)
{
    QString error;
    const QString clip = mediaFixture(QStringLiteral("vga.wmv"), &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    ScriptedPrompts prompts;
    TwmvForm::Services services;
    services.prompts = &prompts;
    services.videoFileName = clip;
    TwmvForm w(fw::media::createPlayer(), std::move(services));
    w.show();
    // Controls are checked only after the first show and any pending resize are done, so their
    // geometry is final.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.FirstShow && !w.SizePending; }, 10000));
    QTest::qWait(400);
    checkControls(w, QList<QWidget*>{w.btCapture, w.DSTrackBar1});
    EXPECT_TRUE(w.rect().contains(w.VideoWindow->geometry()));
    save(w, "media-grabber.png");
}
