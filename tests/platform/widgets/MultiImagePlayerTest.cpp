/*
 * Checks MultiImagePlayer's timed slideshow against a clock the test sets itself. PlayerFixture
 * starts the clock at 1000 ms and appends small generated images, each with its own display time.
 * at() sets the clock, calls advance() and reads the current index, so no timer or real time is
 * involved. The tests cover per-image durations with looping, catching up after late ticks, one
 * play that stops, starting from the shown image, clearing, and centred painting.
 */
#include "platform/widgets/MultiImagePlayer.h"
#include "support/TestImages.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using fw::widgets::MultiImagePlayer;
using fw::test::makeTestImage;

namespace {

/// A player on a clock the test moves by hand.
struct PlayerFixture {
    qint64 now = 1000;
    MultiImagePlayer player;

    PlayerFixture(std::initializer_list<int> times)
    {
        player.setClock([this] { return now; });
        unsigned seed = 1;
        for (int ms : times)
            player.appendImage(makeTestImage(8, 6, seed++), ms);
    }

    int at(qint64 t)
    {
        // Times are relative to 1000 ms, where the clock stands when each test calls play().
        now = 1000 + t;
        player.advance();
        return player.currentIndex();
    }
};

} // namespace

TEST(MultiImagePlayer, ShowsEachImageForItsOwnTimeAndLoops)
{
    PlayerFixture f({100, 200, 300});
    EXPECT_EQ(f.player.currentIndex(), 0);
    f.player.setLooping(true);
    f.player.play();
    EXPECT_TRUE(f.player.isPlaying());
    // Durations of 100, 200 and 300 ms make a 600 ms loop that changes image at 100 and 300. 1900
    // is 100 ms into the fourth loop, so image 1; 6000 is exactly ten loops, so image 0.
    const struct {
        qint64 t;
        int index;
    } steps[] = {{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {599, 2}, {600, 0}, {700, 1}, {1900, 1}, {6000, 0}};
    for (const auto& s : steps)
        EXPECT_EQ(f.at(s.t), s.index) << s.t;
}

TEST(MultiImagePlayer, LateTicksDoNotDrift)
{
    // Ticks that come 50 ms late still find each image where the clock says it is due: after a
    // hundred late rounds the picture is where it would be without any delay.
    PlayerFixture f({100, 100, 100, 100});
    f.player.setLooping(true);
    f.player.play();
    qint64 t = 0;
    for (int i = 0; i < 400; ++i) {
        t += 150;
        // The index is the time modulo the 400 ms loop, divided by 100: at 150 ms it is image 1
        // and at 450 ms image 0, whatever the earlier ticks were.
        EXPECT_EQ(f.at(t), int((t % 400) / 100)) << t;
    }
}

TEST(MultiImagePlayer, PlaysOnceWithoutLoopingAndStops)
{
    PlayerFixture f({100, 100});
    QSignalSpy finished(&f.player, &MultiImagePlayer::finished);
    QSignalSpy changed(&f.player, &MultiImagePlayer::currentChanged);
    f.player.play();
    // Without looping, the last image stays up once the 200 ms run ends. Play stops at that tick,
    // finished fires once, and currentChanged fires only for the move to image 1.
    EXPECT_EQ(f.at(150), 1);
    EXPECT_EQ(f.at(250), 1);
    EXPECT_FALSE(f.player.isPlaying());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST(MultiImagePlayer, StartsFromTheImageShownAndClearsEverything)
{
    PlayerFixture f({100, 100, 100});
    f.player.setLooping(true);
    f.player.setCurrentIndex(2);
    f.player.play();
    // Play starts from the shown index 2 and wraps to 0 after that image's 100 ms.
    EXPECT_EQ(f.at(0), 2);
    EXPECT_EQ(f.at(100), 0);
    f.player.clear();
    EXPECT_EQ(f.player.count(), 0);
    EXPECT_EQ(f.player.currentIndex(), -1);
    EXPECT_FALSE(f.player.isPlaying());
    f.player.play(); // nothing to play
    EXPECT_FALSE(f.player.isPlaying());
}

TEST(MultiImagePlayer, DrawsTheShownImageCentredOnItsBackground)
{
    MultiImagePlayer player;
    player.setBackground(QColor(192, 192, 192));
    player.resize(20, 10);
    const QImage image = makeTestImage(8, 6, 3);
    player.appendImage(image, 100);
    const QImage shot = player.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(192, 192, 192));
    // In a 20 x 10 widget the 8 x 6 image is offset by (6, 2), so its corners land at (6, 2) and
    // (13, 7).
    EXPECT_EQ(shot.pixelColor(6, 2), image.pixelColor(0, 0));
    EXPECT_EQ(shot.pixelColor(13, 7), image.pixelColor(7, 5));
}
