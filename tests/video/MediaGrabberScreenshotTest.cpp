// The media grabber as it looks: every bottom control lies inside the window, unsqueezed. With
// FW_SCREENSHOT_DIR set, saves a picture of the window to look at.
#include "support/MediaFixtures.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowShots.h"
#include "video/MediaGrabberWindow.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace fw::test;

TEST(MediaGrabberScreenshots, MediaGrabber)
{
    QString error;
    const QString clip = mediaFixture(QStringLiteral("vga.wmv"), &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    ScriptedPrompts prompts;
    MediaGrabberWindow::Services services;
    services.prompts = &prompts;
    services.videoFileName = clip;
    MediaGrabberWindow w(fw::media::createPlayer(), std::move(services));
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.FirstShow && !w.SizePending; }, 10000));
    QTest::qWait(400);
    expectControlsInside(w, QList<QWidget*>{w.btCapture, w.DSTrackBar1});
    EXPECT_TRUE(w.rect().contains(w.VideoWindow->geometry()));
    saveShot(w, "media-grabber.png");
}
