/*
 * Tests the window's pure helpers with no disc or widget. It covers which buttons a disc and a
 * state number enable, and how a point on the shown picture maps to the 720 x 480 coded picture.
 * It also covers the zoom and capture captions and the open dialog's first filter.
 */
#include "dvd/DvdWindowRules.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace fw::dvd;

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
    // With no disc every button is off. With one open, state 2 enables pause but not play, states
    // 0 and 1 the reverse, and stop is off only in state 0.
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
    const QSize wide(853, 480), narrow(640, 480), coded(720, 480);
    // x scales by 720 over the shown width. For example, 320 of 640 maps to 360, and the last
    // shown column, 639 (718.875), maps to the last coded one, 719.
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
    // Built without a case-insensitive option, so the pattern itself must admit every letter case;
    // anchoring keeps longer names such as VIDEO_TS.IFO.txt out.
    const QRegularExpression re(QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(pattern)));
    for (const char* name : {"VIDEO_TS.IFO", "video_ts.ifo", "Video_Ts.Ifo"})
        EXPECT_TRUE(re.match(QString::fromLatin1(name)).hasMatch()) << name;
    for (const char* name : {"VTS_01_0.IFO", "VIDEO_TS.BUP", "VIDEO_TS.IFO.txt"})
        EXPECT_FALSE(re.match(QString::fromLatin1(name)).hasMatch()) << name;
}
