/*
 * Tests DvdPlayer against the fixture disc: opening its menu from the folder or from VIDEO_TS.IFO,
 * highlighting and pressing buttons by point, playing a title from the image file, pausing and
 * running, and surviving damaged VOBs. Each test's fixture finds the disc folder in SetUp and
 * turns audio rendering off. The helpers recognise a title by the colour sampled above its bar
 * code, and map points of the 720x480 coded picture onto the shown picture's size. Since playback
 * runs on its own, the checks poll the current picture until it matches or time runs out.
 */
#include "platform/media/dvd/DvdPlayer.h"
#include "platform/media/dvd/DvdTitleReader.h"
#include "support/DvdFixtures.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

using namespace fw::media;
using namespace fw::test;

namespace {

/// Colour of the picture's background (above the bar code), at any display width.
QColor background(const QImage& picture)
{
    // The sample point scales with the picture, so a 640- or 853-wide display is read at the same
    // place. A null picture gives a default QColor and reads no pixel.
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 5);
}

// Each channel is checked on its own. For example, (230,240,30) is near yellow (255,255,0) at the
// default 40, but not at 20.
bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

/// A point of the coded picture at the place it is shown in a picture of `shown` size.
QPoint shownAt(QPoint coded, QSize shown) { return QPoint(coded.x() * shown.width() / 720, coded.y() * shown.height() / 480); }

bool waitForTitle(DvdPlayer& player, int title, int ms = 8000)
{
    // This uses a tighter tolerance of 30, so that title colours that are close together are still
    // told apart.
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
    // The 720x480 coded picture is shown at 4:3, which gives a width of 640.
    EXPECT_EQ(player.displaySize(), QSize(640, 480));

    ASSERT_TRUE(player.selectAt(dvdMenuButton(2).center()));
    EXPECT_EQ(player.highlightedButton(), 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage p = player.currentPicture();
            // The outline point is scaled to the shown size. For example, x 360 of the coded 720
            // becomes 320 of the shown 640.
            return near(p.pixelColor(shownAt(dvdButtonOutline(2), p.size())), QColor(Qt::yellow));
        },
        3000));
    const QImage lit = player.currentPicture();
    // Button 1 keeps its white outline, so only the selected button is lit.
    EXPECT_TRUE(near(lit.pixelColor(shownAt(dvdButtonOutline(1), lit.size())), QColor(Qt::white)))
        << lit.pixelColor(shownAt(dvdButtonOutline(1), lit.size())).name().toStdString();
}

TEST_F(DvdPlayerTest, APressOnAButtonPlaysItsTitleAndAPressElsewhereDoesNothing)
{
    ASSERT_TRUE(player.open(disc)) << player.lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.highlightedButton() > 0; }, 5000));
    // The point (360,400) lies on no button, so the press is refused and the menu stays.
    EXPECT_FALSE(player.activateAt(QPoint(360, 400)));
    QTest::qWait(200);
    EXPECT_TRUE(player.inMenu());
    ASSERT_TRUE(player.activateAt(dvdMenuButton(2).center()));
    ASSERT_TRUE(waitForTitle(player, 2)) << background(player.currentPicture()).name().toStdString();
    EXPECT_EQ(player.currentTitle(), 2);
    const int code = readDvdBarCode(player.currentPicture());
    EXPECT_GE(code, 0);
    // The bar code gives the picture's index within its title, from 0 up to kDvdTitleFrames - 1.
    EXPECT_LT(code, kDvdTitleFrames);
    // Title 2 goes on to title 3, at 16:9, and the disc then ends.
    ASSERT_TRUE(waitForTitle(player, 3));
    // At 16:9, a height of 480 gives a width of 480 * 16 / 9 = 853.3, cut to 853.
    EXPECT_EQ(player.displaySize(), QSize(853, 480));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == DvdPlayer::Stopped; }, 8000));
}

TEST_F(DvdPlayerTest, OpensTheImageFileAndPlaysATitleDirectly)
{
    QString error;
    const QString iso = dvdFixtureIso(&error);
    ASSERT_FALSE(iso.isEmpty()) << error.toStdString();
    ASSERT_TRUE(player.open(iso)) << player.lastError().toStdString();
    ASSERT_TRUE(player.playTitle(1));
    ASSERT_TRUE(waitForTitle(player, 1));
    // Pause holds the picture; run goes on.
    player.pause();
    EXPECT_EQ(player.state(), DvdPlayer::Paused);
    // The 150 ms wait lets the pause settle before the held picture is read.
    QTest::qWait(150);
    const int held = readDvdBarCode(player.currentPicture());
    QTest::qWait(300);
    EXPECT_EQ(readDvdBarCode(player.currentPicture()), held);
    player.run();
    // After run, playback goes on from where it was held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readDvdBarCode(player.currentPicture()) > held; }, 3000));
}

TEST_F(DvdPlayerTest, DamagedVideoFilesNeverCrashThePlayerOrTheTitleReader)
{
    // Random bytes changed in the menu's and the titles' VOBs (a fixed seed, so a failure
    // repeats): playback goes on through concealed errors or stops with an error, never crashes.
    std::mt19937 random(7);
    // Rounds 0 to 2 only change bytes, while round 3 also cuts each file to a third of its size.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TempDir tmp;
        ASSERT_TRUE(copyDvdFixture(tmp.root()));
        for (const char* name : {"VIDEO_TS.VOB", "VTS_01_1.VOB", "VTS_02_1.VOB"}) {
            const QString path = tmp.root() + QStringLiteral("/VIDEO_TS/") + QLatin1String(name);
            QByteArray b = readAll(path);
            for (int i = 0; i < 200; ++i)
                b[int(random() % quint32(b.size()))] = char(random());
            if (round == 3)
                b.truncate(b.size() / 3);
            writeAll(path, b);
        }
        DvdPlayer damaged;
        damaged.setRenderAudio(false);
        // Opening either works, and then title play and the title menu are tried on the damaged
        // files, or it fails with an error message.
        if (damaged.open(tmp.root())) {
            damaged.playTitle(2);
            QTest::qWait(700);
            damaged.titleMenu();
            QTest::qWait(300);
        } else {
            EXPECT_FALSE(damaged.lastError().isEmpty());
        }
        DvdTitleReader reader;
        // The reader walks title 3 in quarter-second steps over its first 2 s and stops at the
        // first seek that fails.
        if (reader.open(tmp.root(), 3))
            for (MediaTime t = 0; t <= 2 * kUnitsPerSecond && reader.seekForward(t); t += kUnitsPerSecond / 4)
                EXPECT_FALSE(reader.currentImage().isNull());
    }
}
