#include "platform/media/DvdPlayer.h"
#include "support/DvdFixtures.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace fw::media;
using namespace fw::test;

namespace {

/// Colour of the picture's background (above the bar code), at any display width.
QColor background(const QImage& picture)
{
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 5);
}

bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

/// A point of the coded picture at the place it is shown in a picture of `shown` size.
QPoint shownAt(QPoint coded, QSize shown) { return QPoint(coded.x() * shown.width() / 720, coded.y() * shown.height() / 480); }

bool waitForTitle(DvdPlayer& player, int title, int ms = 8000)
{
    return QTest::qWaitFor([&] { return near(background(player.currentPicture()), dvdTitleColour(title), 30); }, ms);
}

class DvdPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        disc = dvdFixtureFolder(&error);
        ASSERT_FALSE(disc.isEmpty()) << error.toStdString();
        player.setRenderAudio(false);
    }
    QString disc;
    DvdPlayer player;
};

} // namespace

TEST_F(DvdPlayerTest, OpensTheMenuAndHighlightsTheButtonUnderThePointer)
{
    ASSERT_TRUE(player.open(disc + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) << player.lastError().toStdString();
    EXPECT_EQ(player.state(), DvdPlayer::Running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.inMenu() && player.highlightedButton() > 0; }, 5000));
    EXPECT_EQ(player.nativeSize(), QSize(720, 480));
    EXPECT_EQ(player.displaySize(), QSize(640, 480));

    ASSERT_TRUE(player.selectAt(dvdMenuButton(2).center()));
    EXPECT_EQ(player.highlightedButton(), 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage p = player.currentPicture();
            return near(p.pixelColor(shownAt(dvdButtonOutline(2), p.size())), QColor(Qt::yellow));
        },
        3000));
    const QImage lit = player.currentPicture();
    EXPECT_TRUE(near(lit.pixelColor(shownAt(dvdButtonOutline(1), lit.size())), QColor(Qt::white)))
        << lit.pixelColor(shownAt(dvdButtonOutline(1), lit.size())).name().toStdString();
}

TEST_F(DvdPlayerTest, APressOnAButtonPlaysItsTitleAndAPressElsewhereDoesNothing)
{
    ASSERT_TRUE(player.open(disc)) << player.lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.highlightedButton() > 0; }, 5000));
    EXPECT_FALSE(player.activateAt(QPoint(360, 400)));
    QTest::qWait(200);
    EXPECT_TRUE(player.inMenu());
    ASSERT_TRUE(player.activateAt(dvdMenuButton(2).center()));
    ASSERT_TRUE(waitForTitle(player, 2)) << background(player.currentPicture()).name().toStdString();
    EXPECT_EQ(player.currentTitle(), 2);
    const int code = readDvdBarCode(player.currentPicture());
    EXPECT_GE(code, 0);
    EXPECT_LT(code, kDvdTitleFrames);
    // Title 2 goes on to title 3, at 16:9, and the disc then ends.
    ASSERT_TRUE(waitForTitle(player, 3));
    EXPECT_EQ(player.displaySize(), QSize(853, 480));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == DvdPlayer::Stopped; }, 8000));
}
