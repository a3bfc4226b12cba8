/*
 * Table-driven checks of the pure rules behind the DVD window and the media grabber, with no
 * window involved. The rules cover button states by disc and state number, mapping shown picture
 * points to coded ones, captions, the open-dialog filter, fitting the grabber window to a video,
 * and slider tick spacing. Each case calls a function with fixed inputs and compares its result or
 * a property of it.
 */
#include "capture/DvdWindowRules.h"
#include "capture/MediaGrabberLayout.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace fw::capture;

// A closed disc disables every button; an open disc keeps capture and menu on; state 2 swaps play
// for pause; and state 0 alone turns stop off.
TEST(DvdWindowRules, ButtonStatesFollowTheDiscAndItsState)
{
    const struct {
        bool open;
        int state;
        bool capture, menu, play, pause, stop;
    } cases[] = {
        {false, 0, false, false, false, false, false}, {false, 2, false, false, false, false, false},
        {true, 1, true, true, true, false, true},      {true, 0, true, true, true, false, false},
        {true, 2, true, true, false, true, true},
    };
    for (const auto& c : cases) {
        const DvdButtonStates s = dvdButtonStates(c.open, c.state);
        EXPECT_EQ(s.capture, c.capture) << c.open << c.state;
        EXPECT_EQ(s.menu, c.menu) << c.open << c.state;
        EXPECT_EQ(s.play, c.play) << c.open << c.state;
        EXPECT_EQ(s.pause, c.pause) << c.open << c.state;
        EXPECT_EQ(s.stop, c.stop) << c.open << c.state;
    }
}

TEST(DvdWindowRules, PointsOfTheShownPictureMapToTheCodedPicture)
{
    // Heights match, so y passes through and only x is rescaled to 720.
    const QSize wide(853, 480), narrow(640, 480), coded(720, 480);
    // End pixels map to end pixels and the middle to the middle: 426 of 853 and 320 of 640 both
    // land on 360 of 720.
    EXPECT_EQ(discPoint(QPoint(0, 0), wide, coded), QPoint(0, 0));
    EXPECT_EQ(discPoint(QPoint(852, 479), wide, coded), QPoint(719, 479));
    EXPECT_EQ(discPoint(QPoint(426, 240), wide, coded), QPoint(360, 240));
    EXPECT_EQ(discPoint(QPoint(320, 100), narrow, coded), QPoint(360, 100));
    EXPECT_EQ(discPoint(QPoint(639, 479), narrow, coded), QPoint(719, 479));
    // A picture shown at its coded size maps unchanged.
    for (int x : {0, 1, 359, 719})
        EXPECT_EQ(discPoint(QPoint(x, x % 480), coded, coded), QPoint(x, x % 480));
}

TEST(DvdWindowRules, CaptionsAndOpenFilter)
{
    EXPECT_EQ(zoomCaption(150), QStringLiteral("Zoom (150%)"));
    EXPECT_EQ(dvdCaptureCaption(1), QStringLiteral("DVD_1"));
    EXPECT_EQ(dvdCaptureCaption(10), QStringLiteral("DVD_10"));
    const QStringList filters = dvdOpenFilters();
    ASSERT_EQ(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("VIDEO_TS.IFO")));
    // The first type matches the disc's information file in any letter case, and nothing else.
    const QString pattern = filters[0].section(QLatin1Char('('), 1).chopped(1);
    // The expression has no case-insensitive option, so mixed-case names can match only if the
    // wildcard itself allows both cases; anchoring rejects longer names such as VIDEO_TS.IFO.txt.
    const QRegularExpression re(QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(pattern)));
    for (const char* name : {"VIDEO_TS.IFO", "video_ts.ifo", "Video_Ts.Ifo"})
        EXPECT_TRUE(re.match(QString::fromLatin1(name)).hasMatch()) << name;
    for (const char* name : {"VTS_01_0.IFO", "VIDEO_TS.BUP", "VIDEO_TS.IFO.txt"})
        EXPECT_FALSE(re.match(QString::fromLatin1(name)).hasMatch()) << name;
}

TEST(MediaGrabberLayout, FitsTheWindowToTheVideo)
{
    const QSize screen(1920, 1000);
    // On a large screen the window is the video plus 30 wide and 95 tall: 640x480 gives 670x575.
    const GrabberLayout vga = grabberLayout(kGrabberStartSize, QSize(640, 480), screen);
    EXPECT_EQ(vga.window, QSize(670, 575));
    EXPECT_EQ(vga.video.size(), QSize(640, 480));
    // The slider is always 80 narrower than the window.
    EXPECT_EQ(vga.slider.width(), 670 - 80);

    // A 176x144 video still gets a 342-wide window, with the video placed at x 84; the height
    // keeps the +95 rule (239).
    const GrabberLayout qcif = grabberLayout(kGrabberStartSize, QSize(176, 144), screen);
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
    for (const auto& c : cases) {
        const int interval = grabberTickInterval(c.range, c.width);
        EXPECT_EQ(interval, c.interval) << c.range << " " << c.width;
        if (c.range > 0)
            EXPECT_GE(double(c.width) * interval / c.range, 5.0);
    }
    // Only the last extension goes, so my.clip.asf keeps my.clip, and the caption appends the
    // number in brackets.
    EXPECT_EQ(grabberClipName(QStringLiteral("/videos/clip.wmv")), QStringLiteral("clip"));
    EXPECT_EQ(grabberClipName(QStringLiteral("/videos/my.clip.asf")), QStringLiteral("my.clip"));
    EXPECT_EQ(grabberCaption(QStringLiteral("my.clip"), 1), QStringLiteral("my.clip[1]"));
    EXPECT_EQ(grabberCaption(QStringLiteral("clip"), 12), QStringLiteral("clip[12]"));
}
