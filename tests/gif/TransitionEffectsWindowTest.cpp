/*
 * Tests TransitionEffectsWindow, a dialog that previews the chosen transition effect between two
 * sample pictures. LoadEffect renders eleven frames, steps 0 to 10, into the MultiImagePlayer
 * GIFpreview, then shows it and plays it in a loop with a display time of 100 per frame; choosing
 * another effect renders again. Events are handled while it renders, so a change of effect during
 * rendering starts again from an empty player, and closing the dialog ends rendering and leaves
 * the player hidden. Random effects draw from the RandomGenerator passed to the window.
 */
#include "gif/EffectsDemo.h"
#include "gif/RandomGenerator.h"
#include "gif/SamplePictures.h"
#include "gif/TransitionEffects.h"
#include "gif/TransitionEffectsWindow.h"
#include "platform/widgets/MultiImagePlayer.h"
#include "support/TestImages.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

using namespace fw::gif;
using namespace fw::test;

TEST(TransitionEffectsWindow, HasItsLayoutAndStartsAtCrossDissolve)
{
    RandomGenerator random;
    TransitionEffectsWindow form(random);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Transition effects"));
    EXPECT_EQ(form.size(), QSize(352, 321));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(form.ComboBox8->count(), 24);
    EXPECT_EQ(form.ComboBox8->currentText(), QStringLiteral("CrossDissolve"));
    EXPECT_EQ(form.ComboBox8->maxVisibleItems(), 20);
    EXPECT_EQ(form.ComboBox8->geometry().topLeft(), QPoint(8, 184));
    EXPECT_EQ(form.ComboBox8->width(), 154);
    EXPECT_EQ(form.Progress->geometry(), QRect(0, 305, 352, 16));
    EXPECT_EQ(form.Progress->maximum(), 11);
    EXPECT_EQ(form.GIFpreview->size(), QSize(150, 109));
    EXPECT_EQ(form.GIFpreview->parentWidget()->pos(), QPoint(190, 184));
    EXPECT_EQ(form.Image1->parentWidget()->pos(), QPoint(8, 24));
    EXPECT_TRUE(samePixels(form.Image1->pixmap().toImage(), firstSamplePicture()));
    EXPECT_TRUE(samePixels(form.Image2->pixmap().toImage(), secondSamplePicture()));
    // The preview stays hidden until something has been rendered.
    EXPECT_TRUE(form.GIFpreview->isHidden());
}

TEST(TransitionEffectsWindow, RendersElevenFramesAndPlaysThemInALoop)
{
    RandomGenerator random;
    TransitionEffectsWindow form(random);
    form.show();
    form.LoadEffect();
    fw::widgets::MultiImagePlayer& player = *form.GIFpreview;
    // Frame 0 is the first picture unchanged, and frame 10 is fully the second.
    ASSERT_EQ(player.count(), 11);
    EXPECT_TRUE(samePixels(player.image(0), firstSamplePicture()));
    EXPECT_TRUE(samePixels(player.image(10), secondSamplePicture()));
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(player.displayTime(i), 100);
    EXPECT_TRUE(player.isVisible());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(player.looping());
    EXPECT_EQ(form.Progress->value(), 0);

    form.ComboBox8->setCurrentIndex(int(TransitionEffect::FadeOutIn));
    ASSERT_EQ(player.count(), 11);
    QImage white(150, 109, QImage::Format_BGR888);
    white.fill(Qt::white);
    // FadeOutIn's step 5 is C everywhere, and in this window C is white.
    EXPECT_TRUE(samePixels(player.image(5), white));

    form.ComboBox8->setCurrentIndex(int(TransitionEffect::UpDown));
    const QImage third = player.image(3);
    const QImage B = secondSamplePicture().convertToFormat(QImage::Format_BGR888);
    const QImage A = firstSamplePicture().convertToFormat(QImage::Format_BGR888);
    // UpDown at step 3 puts B in the top nearest(109 x 3 / 10) = nearest(32.7) = 33 rows, and A
    // remains below.
    EXPECT_TRUE(samePixels(third.copy(0, 0, 150, 33), B.copy(0, 0, 150, 33)));
    EXPECT_TRUE(samePixels(third.copy(0, 33, 150, 76), A.copy(0, 33, 150, 76)));
}

TEST(TransitionEffectsWindow, AChangeWhileRenderingStartsAgainFromAnEmptyPlayer)
{
    RandomGenerator random;
    TransitionEffectsWindow form(random);
    form.show();
    int steps = 0;
    // During the fourth frame's events the chooser moves to "LeftRight".
    QTimer timer;
    // The zero-interval timer fires each time LoadEffect lets events run; on the fourth firing it
    // changes the effect in mid-render.
    QObject::connect(&timer, &QTimer::timeout, &form, [&] {
        if (++steps == 4)
            form.ComboBox8->setCurrentIndex(int(TransitionEffect::LeftRight));
    });
    timer.start(0);
    form.LoadEffect();
    timer.stop();
    EXPECT_FALSE(form.rendering());
    ASSERT_EQ(form.GIFpreview->count(), 11);
    // LeftRight takes no random numbers, so a separate EffectsDemo with its own generator must
    // give the same eleven frames.
    EffectsDemo demo;
    RandomGenerator own;
    for (int L = 0; L <= 10; ++L)
        EXPECT_TRUE(samePixels(form.GIFpreview->image(L), demo.renderFrame(L, int(TransitionEffect::LeftRight), own))) << L;
}

TEST(TransitionEffectsWindow, ClosingWhileRenderingEndsTheRendering)
{
    RandomGenerator random;
    TransitionEffectsWindow form(random);
    form.show();
    // The reject is queued, so it runs the first time LoadEffect handles events.
    QTimer::singleShot(0, &form, [&] { form.reject(); });
    form.LoadEffect();
    EXPECT_FALSE(form.rendering());
    EXPECT_LT(form.GIFpreview->count(), 11);
    EXPECT_FALSE(form.GIFpreview->isPlaying());
    EXPECT_TRUE(form.GIFpreview->isHidden());
    // After closing, another call adds no frames.
    form.LoadEffect(); // a closed window renders nothing more
    EXPECT_LT(form.GIFpreview->count(), 11);
}

TEST(TransitionEffectsWindow, SharesTheProgramsGenerator)
{
    RandomGenerator random;
    TransitionEffectsWindow form(random);
    form.show();
    form.ComboBox8->setCurrentIndex(int(TransitionEffect::RandomPoints));
    // 11 frames of 109 rows: nearest(150 x 100 / 10) = 1500 points per row in all.
    RandomGenerator counter;
    // Both generators start at 0, so replaying draws until the states meet counts the draws the
    // window took. At step 10, t = nearest(10 x 150 x 10 / 10) = 1500 points per row, so the 109
    // rows take 1500 x 109 draws in all; the cap stops the loop if the states never meet.
    int draws = 0;
    while (counter.state() != random.state() && draws < 200000) {
        counter.Random(150);
        ++draws;
    }
    EXPECT_EQ(draws, 1500 * 109);
}
