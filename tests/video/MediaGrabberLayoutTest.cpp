/*
 * Checks the media grabber's layout helpers: the window size and video rectangle worked out from a
 * video size and a screen, the slider's tick interval, and the clip name and caption built from a
 * path and a capture number.
 */
#include "video/MediaGrabberLayout.h"

#include <gtest/gtest.h>

using namespace fw::video;

TEST(MediaGrabberLayout, FitsTheWindowToTheVideo)
{
    const QSize screen(1920, 1000);
    const GrabberLayout vga = grabberLayout(kGrabberStartSize, QSize(640, 480), screen);
    // The window is the video plus 30 wide and 95 high (640 + 30, 480 + 95), and the slider is 80
    // narrower than the window.
    EXPECT_EQ(vga.window, QSize(670, 575));
    EXPECT_EQ(vga.video.size(), QSize(640, 480));
    EXPECT_EQ(vga.slider.width(), 670 - 80);

    const GrabberLayout qcif = grabberLayout(kGrabberStartSize, QSize(176, 144), screen);
    // A 176-wide video leaves the window 342 wide, while the height is still 144 + 95; the video
    // sits at (84, 13).
    EXPECT_EQ(qcif.window, QSize(342, 239));
    EXPECT_EQ(qcif.video, QRect(84, 13, 176, 144));
    EXPECT_EQ(qcif.slider.width(), 342 - 80);

    // 1920 x 1080 does not fit a 1280 x 1024 screen: the video area shrinks, aspect kept.
    const GrabberLayout hd = grabberLayout(kGrabberStartSize, QSize(1920, 1080), QSize(1280, 990));
    EXPECT_LE(hd.window.width(), 1280);
    EXPECT_LE(hd.window.height(), 990);
    EXPECT_NEAR(double(hd.video.width()) / hd.video.height(), 16.0 / 9.0, 0.01);
    EXPECT_EQ(hd.window, QSize(hd.video.width() + 30, hd.video.height() + 95));
    // The same video on a screen that holds it keeps its size.
    EXPECT_EQ(grabberLayout(kGrabberStartSize, QSize(1920, 1080), QSize(2560, 1400)).video.size(), QSize(1920, 1080));
}

TEST(MediaGrabberLayout, TicksStayFivePixelsApartAndCaptionsLoseOnlyTheLastExtension)
{
    const struct {
        int range, width, interval;
    } cases[] = {{4, 262, 1}, {60, 262, 2}, {600, 590, 6}, {7200, 590, 62}, {0, 262, 1}};
    // The interval is the smallest that keeps ticks 5 px apart. 262 px over 60 gives 4.4 px at 1
    // but 8.7 at 2, and 590 px over 7200 needs 62, since 61 gives 4.998. A range of 0 gives 1.
    for (const auto& c : cases) {
        const int interval = grabberTickInterval(c.range, c.width);
        EXPECT_EQ(interval, c.interval) << c.range << " " << c.width;
        if (c.range > 0)
            EXPECT_GE(double(c.width) * interval / c.range, 5.0);
    }
    EXPECT_EQ(grabberClipName(QStringLiteral("/videos/clip.wmv")), QStringLiteral("clip"));
    EXPECT_EQ(grabberClipName(QStringLiteral("/videos/my.clip.asf")), QStringLiteral("my.clip"));
    EXPECT_EQ(grabberCaption(QStringLiteral("my.clip"), 1), QStringLiteral("my.clip[1]"));
    EXPECT_EQ(grabberCaption(QStringLiteral("clip"), 12), QStringLiteral("clip[12]"));
}
