/*
 * Tests the generator that inserts nine transition frames between a selected project entry and the
 * one after it, and the effects demo that previews those transitions. The fixture builds a
 * three-entry project on a 30 x 20 canvas. `expectedFrames` replays `applyTransitionStep` with its
 * own random generator to produce reference frames, which the tests compare pixel by pixel with
 * the files the generator stored. `GenerationHooks` supply the effect, progress reports, a
 * per-step callback and a stop request, so tests can change the effect mid-run, delete the work
 * folder or stop the loop at a chosen step.
 */
#include "gif/EffectsDemo.h"
#include "gif/GifProject.h"
#include "gif/ProjectCommands.h"
#include "gif/ProjectImages.h"
#include "gif/RandomGenerator.h"
#include "gif/SamplePictures.h"
#include "gif/TransitionEffects.h"
#include "gif/TransitionGenerator.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace fw::gif;
using namespace fw::test;

namespace {

struct GeneratorFixture {
    TempDir dir;
    // The project writes its frame files under this folder, so the constructor has to create it
    // before any picture is added.
    QString work = dir.path(QStringLiteral("work/"));
    GifProject project{work};
    RandomGenerator random;

    /// Three entries of different sizes on a 30 x 20 canvas; the second sits at an offset.
    GeneratorFixture()
    {
        // Created before `addPicture` runs, because each added picture is stored as a file under
        // this folder.
        QDir().mkpath(work);
        project.background = QColor(200, 10, 60);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(addPicture(project, makeTestImage(20 + 5 * i, 15 + i, unsigned(i + 1)), project.count()).ok());
        project.setGlobalSize(30, 20);
        project.setOffsets(1, 4, -2);
        project.setSelected(0);
    }

    /// The nine frames the engine makes for entries 0 and 1 with one effect.
    QList<QImage> expectedFrames(int effect, std::uint32_t state)
    {
        // A and B are the two entries composed onto the shared canvas, and C is a canvas of
        // background colour only. R starts as A and is updated in place, step after step.
        const QImage A = *composeProjectImage(project, 0), B = *composeProjectImage(project, 1);
        const QImage C = backgroundCanvas(project);
        QImage R = A.copy();
        RandomGenerator own;
        // Seeding gives the replay the same random sequence the generator draws, as long as the
        // generator passed to `generateTransition` starts from this same state.
        own.setState(state);
        // T is carried from one step to the next, so the steps must run in order 1..9 with a total
        // of 10.
        std::int64_t T = 0;
        QList<QImage> frames;
        for (int L = 1; L <= 9; ++L) {
            applyTransitionStep(R, A, B, C, 10, L, effect, T, own);
            frames << R.copy();
        }
        return frames;
    }
};

} // namespace

TEST(TransitionGenerator, InsertsNineFramesBetweenTheSelectedImageAndTheNext)
{
    for (int effect : {0, 13, 18, 19, 23}) {
        GeneratorFixture f;
        const QList<QImage> expected = f.expectedFrames(effect, 0);
        const QStringList before = f.project.NumGif();
        QList<int> progress;
        GenerationHooks hooks;
        hooks.effect = [effect] { return effect; };
        hooks.progress = [&](int p) { progress << p; };
        const CommandResult result = generateTransition(f.project, 0, f.random, hooks);
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(result.added, 9);
        // Three pictures plus nine inserted frames make 12 entries.
        ASSERT_EQ(f.project.count(), 12);
        EXPECT_EQ(f.project.captions().last(), QStringLiteral("Image 12"));
        EXPECT_EQ(f.project.NumGif().first(), before.at(0));
        // With s = 0, the former entries 1 and 2 are pushed to indexes 10 and 11 behind the nine
        // new frames.
        EXPECT_EQ(f.project.NumGif().at(10), before.at(1)); // the former next image moved to s + 10
        EXPECT_EQ(f.project.NumGif().at(11), before.at(2));
        for (int i = 1; i <= 9; ++i) {
            // After the three pictures GifCounter is 3, so step i gets file number 2 + i: 3 for
            // the first step and 11 for the ninth.
            EXPECT_EQ(f.project.fileNumber(i), 2 + i); // numbered from GifCounter in step order
            EXPECT_EQ(f.project.offsetX(i), 0);
            EXPECT_TRUE(samePixels(loadProjectImage(f.project, i), expected.at(i - 1))) << effect << " step " << i;
        }
        EXPECT_EQ(f.project.selected(), 0);
        // The counter advanced once for each of the nine frames, from 3 to 12.
        EXPECT_EQ(f.project.GifCounter, 12);
        // One progress report per step, with the value step + 1.
        EXPECT_EQ(progress, (QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    }
}

// Checks that the effect is read again at every step instead of once at the start.
TEST(TransitionGenerator, ReadsTheEffectAtEveryStep)
{
    GeneratorFixture f;
    int step = 0;
    GenerationHooks hooks;
    // The chooser moves from "LeftRight" to "UpDown" during the fourth step's events.
    hooks.effect = [&] { return step < 4 ? 2 : 4; };
    hooks.step = [&] { ++step; };
    generateTransition(f.project, 0, f.random, hooks);
    // B is read from index 10 because the insertion moved the former next entry there.
    const QImage A = *composeProjectImage(f.project, 0), B = *composeProjectImage(f.project, 10);
    const QImage C = backgroundCanvas(f.project);
    QImage R = A.copy();
    std::int64_t T = 0;
    RandomGenerator own;
    for (int L = 1; L <= 9; ++L) {
        applyTransitionStep(R, A, B, C, 10, L, L <= 4 ? 2 : 4, T, own);
        EXPECT_TRUE(samePixels(loadProjectImage(f.project, L), R)) << L;
    }
}

// Checks that when the next entry's file is missing, B becomes a canvas filled only with the
// background colour.
TEST(TransitionGenerator, AMissingFileGivesACanvasOfBackgroundOnly)
{
    GeneratorFixture f;
    QFile::remove(f.project.entryImagePath(1));
    GenerationHooks hooks;
    hooks.effect = [] { return 0; };
    generateTransition(f.project, 0, f.random, hooks);
    const QImage A = *composeProjectImage(f.project, 0);
    QImage B = backgroundCanvas(f.project);
    // CrossDissolve step 9 is nearest((A + 9 B) / 10) of a plain background B.
    const QImage last = loadProjectImage(f.project, 9);
    for (int y = 0; y < 20; y += 7)
        for (int x = 0; x < 30; x += 7)
            for (int c = 0; c < 3; ++c) {
                const int a = A.constScanLine(y)[3 * x + c], b = B.constScanLine(y)[3 * x + c];
                const int sum = a + 9 * b;
                // Divides by ten and rounds half to even. For sum 125 the quotient 12 is even and
                // stays 12; for sum 135 the quotient 13 is odd and becomes 14.
                int expected = sum / 10;
                if (sum % 10 > 5 || (sum % 10 == 5 && (expected & 1)))
                    ++expected;
                EXPECT_EQ(last.constScanLine(y)[3 * x + c], expected);
            }
}

// Checks that the last entry (index 2) and no selection (-1) add nothing. A zero height gives an
// error before any file number is spent or any random value is drawn.
TEST(TransitionGenerator, DoesNothingWithoutANextImageOrWithAnEmptyCanvas)
{
    GeneratorFixture f;
    const QStringList before = f.project.NumGif();
    GenerationHooks hooks;
    EXPECT_EQ(generateTransition(f.project, 2, f.random, hooks).added, 0);  // the last entry
    EXPECT_EQ(generateTransition(f.project, -1, f.random, hooks).added, 0); // none selected
    EXPECT_EQ(f.project.NumGif(), before);
    f.project.setGlobalSize(30, 0);
    const CommandResult result = generateTransition(f.project, 0, f.random, hooks);
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("The global size must be at least 1 x 1 pixels.")});
    EXPECT_EQ(f.project.NumGif(), before);
    EXPECT_EQ(f.project.GifCounter, 3);
    EXPECT_EQ(f.random.state(), 0u);
}

// The stop check runs after the step hook and before the file is written. The fourth check returns
// true, so only three frames (numbers 3, 4 and 5) are stored from entry 1 on, and image 6 is never
// created.
TEST(TransitionGenerator, AStopEndsTheLoopBeforeTheNextFileIsWritten)
{
    GeneratorFixture f;
    int steps = 0;
    GenerationHooks hooks;
    hooks.effect = [] { return 1; };
    hooks.step = [&] { ++steps; };
    hooks.stopRequested = [&] { return steps == 4; };
    const CommandResult result = generateTransition(f.project, 1, f.random, hooks);
    EXPECT_EQ(result.added, 3);
    EXPECT_EQ(f.project.count(), 6);
    EXPECT_EQ(f.project.GifCounter, 6);
    EXPECT_FALSE(QFile::exists(f.project.imagePath(6)));
}

// Deleting the work folder during the third step makes that frame's write fail. Frames 3 and 4
// were stored and number 5 is consumed, so the counter ends at 6.
TEST(TransitionGenerator, AFrameThatCannotBeWrittenEndsTheLoopWithAnError)
{
    GeneratorFixture f;
    int steps = 0;
    GenerationHooks hooks;
    hooks.step = [&] {
        if (++steps == 3)
            QDir(f.work).removeRecursively();
    };
    const CommandResult result = generateTransition(f.project, 0, f.random, hooks);
    EXPECT_EQ(result.added, 2);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors.first().startsWith(QStringLiteral("The transition image could not be stored")));
    EXPECT_EQ(f.project.count(), 5);
    EXPECT_EQ(f.project.GifCounter, 6); // the failed number is spent
}

TEST(EffectsDemo, RendersElevenFramesFromTheFirstPictureToTheSecond)
{
    EffectsDemo demo;
    RandomGenerator random;
    ASSERT_EQ(demo.first().size(), QSize(150, 109));
    const QImage A = demo.first(), B = demo.second();
    QList<QImage> frames;
    for (int L = 0; L <= 10; ++L)
        frames << demo.renderFrame(L, 0, random);
    EXPECT_TRUE(samePixels(frames.first(), A));
    EXPECT_TRUE(samePixels(frames.last(), B));
    for (int y = 0; y < 109; y += 9)
        for (int x = 0; x < 150; x += 11)
            for (int c = 0; c < 3; ++c) {
                const int sum = A.constScanLine(y)[3 * x + c] + B.constScanLine(y)[3 * x + c];
                // Average of two channels, rounded half to even. A sum of 7 gives 3, which is odd,
                // so it becomes 4; a sum of 5 gives 2, which is even, so it stays 2.
                const int expected = sum / 2 + ((sum & 1) && ((sum / 2) & 1) ? 1 : 0);
                EXPECT_EQ(frames.at(5).constScanLine(y)[3 * x + c], expected);
            }

    // Frames are rendered in order from 0 for each effect. The checks expect effect 1 to be all
    // white at frame 5, and effect 4 at frame 3 to show the top 33 rows from B with the rest from
    // A.
    demo.restart();
    QImage white(150, 109, QImage::Format_BGR888);
    white.fill(Qt::white);
    QImage fifth;
    for (int L = 0; L <= 5; ++L)
        fifth = demo.renderFrame(L, 1, random);
    EXPECT_TRUE(samePixels(fifth, white));

    QImage third;
    for (int L = 0; L <= 3; ++L)
        third = demo.renderFrame(L, 4, random);
    EXPECT_TRUE(samePixels(third.copy(0, 0, 150, 33), B.copy(0, 0, 150, 33)));
    EXPECT_TRUE(samePixels(third.copy(0, 33, 150, 76), A.copy(0, 33, 150, 76)));

    // Every effect starts from A at frame 0, whatever the previous rendering left.
    for (int effect = 0; effect < kTransitionEffectCount; ++effect)
        EXPECT_TRUE(samePixels(demo.renderFrame(0, effect, random), A)) << effect;
}

// Both sample pictures must be 8-bit palette images of 150 x 109 that differ from each other. The
// distinct-colour count rules out flat fills.
TEST(EffectsDemo, TheSamplePicturesArePaletteImagesOfTheirOwn)
{
    const QImage a = firstSamplePicture(), b = secondSamplePicture();
    EXPECT_EQ(a.format(), QImage::Format_Indexed8);
    EXPECT_EQ(b.format(), QImage::Format_Indexed8);
    EXPECT_EQ(a.size(), QSize(150, 109));
    EXPECT_EQ(b.size(), QSize(150, 109));
    EXPECT_LE(a.colorCount(), 256);
    EXPECT_FALSE(samePixels(a, b));
    // Pictures, not flat fills: many distinct colours in use.
    QSet<QRgb> used;
    for (int y = 0; y < 109; ++y)
        for (int x = 0; x < 150; ++x)
            used.insert(a.pixel(x, y));
    EXPECT_GT(used.size(), 40);
}
