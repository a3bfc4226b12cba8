/*
 * Tests the commands that change a GifProject and its files in the working folder. Covered are
 * adding pictures, files and empty images, pasting, removing, loading captured frames from a
 * FrameStore, sending entries to the frame strip and composing an entry at its offsets. The
 * commands report through CommandResult (errors, warnings, count added), and the tests check the
 * lists, the selection, the global size, GifCounter and the stored files together. ProjectFixture
 * gives each test its own temporary working folder and reads images back with loadProjectImage.
 */
#include "gif/GifProject.h"
#include "gif/ProjectCommands.h"
#include "gif/ProjectImages.h"
#include "platform/imaging/ImageFile.h"
#include "store/FrameStore.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace fw::gif;
using namespace fw::test;

namespace {

// The members are initialised in declaration order: dir must exist before work, and work before
// project, because each initialiser uses the one before it.
struct ProjectFixture {
    TempDir dir;
    QString work = dir.path(QStringLiteral("work/"));
    GifProject project{work};

    // The working folder is created up front, since each stored image is written into it.
    ProjectFixture() { QDir().mkpath(work); }

    /// A picture file in the temporary folder.
    QString picture(const QString& name, QSize size, unsigned seed = 1)
    {
        const QString path = dir.path(name);
        fw::imaging::writeImageFile(path, makeTestImage(size.width(), size.height(), seed));
        return path;
    }

    /// "Adds an image" as the page runs it: the position is taken before the dialog.
    void add(const QImage& image) { EXPECT_TRUE(addPicture(project, image, project.selectedOrFirst()).ok()); }

    // Reads back the file stored for the entry at the given position.
    QImage stored(int position) const { return loadProjectImage(project, position); }
};

} // namespace

// Each add inserts at the selected position and then selects the last position. The first add
// gives [0] with 0 selected. The second goes in at 0, giving [1,0] with 1 selected. The third goes
// in at 1, giving [1,2,0] with 2 selected.
TEST(ProjectCommands, ThreeAddsGiveSecondThirdFirstWithTheThirdCaptionSelected)
{
    ProjectFixture f;
    const QImage first = makeTestImage(40, 30, 1), second = makeTestImage(20, 10, 2), third = makeTestImage(8, 8, 3);
    f.add(first);
    EXPECT_EQ(f.project.selected(), 0);
    EXPECT_EQ(f.project.globalSize(), QSize(40, 30)); // the first image sets the global size
    f.add(second);
    f.add(third);
    EXPECT_EQ(f.project.globalSize(), QSize(40, 30)); // later ones leave it
    EXPECT_EQ(f.project.selected(), 2);
    EXPECT_TRUE(samePixels(f.stored(0), second));
    EXPECT_TRUE(samePixels(f.stored(1), third));
    EXPECT_TRUE(samePixels(f.stored(2), first));
    EXPECT_EQ(f.project.NumGif(), (QStringList{"1", "2", "0"}));
    // Project image files are BMP whatever they are called.
    EXPECT_TRUE(fw::test::readAll(f.project.imagePath(0)).startsWith("BM"));
}

TEST(ProjectCommands, AnAddWithTheSecondOfFourSelectedBecomesTheSecondAndSelectsTheFifthCaption)
{
    ProjectFixture f;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(addPicture(f.project, makeTestImage(10, 10, unsigned(i)), f.project.count()).ok());
    f.project.setSelected(1);
    const QImage added = makeTestImage(10, 10, 99);
    f.add(added);
    EXPECT_EQ(f.project.count(), 5);
    EXPECT_EQ(f.project.selected(), 4);
    EXPECT_TRUE(samePixels(f.stored(1), added));
    // The new number 4 goes in at position 1 in front of the old entry, and the selection moves to
    // 4, the last position.
    EXPECT_EQ(f.project.NumGif(), (QStringList{"0", "4", "1", "2", "3"}));
}

TEST(ProjectCommands, PicturesWithTransparencyAreLaidOnTheBackground)
{
    ProjectFixture f;
    f.project.background = QColor(10, 200, 30);
    QImage clear(4, 3, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    clear.setPixel(1, 1, qRgba(255, 0, 0, 255));
    // Transparent pixels take the background colour, and the stored image has no alpha channel.
    f.add(clear);
    const QImage stored = f.stored(0);
    EXPECT_EQ(stored.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(stored.pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_FALSE(stored.hasAlphaChannel());
}

TEST(ProjectCommands, AnUnreadableFileIsNamedAndAddsNothing)
{
    ProjectFixture f;
    const QString bad = f.dir.path(QStringLiteral("broken.png"));
    // The file has a picture's name but not a picture's content. readPictureFile returns a null
    // image and an error naming the path, and the project is left untouched.
    writeAll(bad, "not a picture at all");
    QString error;
    EXPECT_TRUE(readPictureFile(bad, &error).isNull());
    EXPECT_TRUE(error.contains(bad)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("could not be read"))) << error.toStdString();
    EXPECT_EQ(f.project.GifCounter, 0);
    EXPECT_TRUE(f.project.isEmpty());
}

TEST(ProjectCommands, ASeriesAddsTheReadableFilesAndNamesTheOthersInOneMessage)
{
    ProjectFixture f;
    const QString a = f.picture(QStringLiteral("a.png"), {30, 20}, 1);
    const QString b = f.dir.path(QStringLiteral("b.jpg"));
    writeAll(b, "garbage");
    const QString c = f.picture(QStringLiteral("c.bmp"), {50, 10}, 3);
    const QString gone = f.dir.path(QStringLiteral("gone.png"));
    QList<int> progress;
    LoopHooks hooks;
    hooks.progress = [&](int done) { progress << done; };
    // The files are added in order, so a goes to position 0 and c to position 1.
    const CommandResult result = addPictureFiles(f.project, {a, b, c, gone}, hooks);
    EXPECT_EQ(result.added, 2);
    ASSERT_EQ(result.errors.size(), 1);
    // All failures are collected into one message that starts with their count.
    EXPECT_TRUE(result.errors.first().startsWith(QStringLiteral("2 files were not added:")));
    EXPECT_TRUE(result.errors.first().contains(b));
    EXPECT_TRUE(result.errors.first().contains(gone));
    EXPECT_EQ(f.project.count(), 2);
    EXPECT_EQ(f.project.globalSize(), QSize(30, 20)); // the first file, when the project was empty
    EXPECT_EQ(f.project.selected(), -1);             // the selection is not changed
    // progress is called once per file, failed files included, with the number done so far.
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4}));
    EXPECT_TRUE(samePixels(f.stored(1), makeTestImage(50, 10, 3)));
}

TEST(ProjectCommands, TheEmptyImageOfAnEmptyProjectIs100By100OfTheBackground)
{
    ProjectFixture f;
    f.project.background = QColor(0, 0, 255);
    // With no global size, the empty image is 100x100 of the background colour and sets the global
    // size.
    EXPECT_TRUE(addEmptyPicture(f.project, 0).ok());
    EXPECT_EQ(f.project.globalSize(), QSize(100, 100));
    QImage expected(100, 100, QImage::Format_BGR888);
    expected.fill(QColor(0, 0, 255));
    EXPECT_TRUE(samePixels(f.stored(0), expected));
    EXPECT_EQ(f.project.selected(), -1);
    // With an entry selected the new empty image takes its place, the selection index stays.
    f.project.setSelected(0);
    EXPECT_TRUE(addEmptyPicture(f.project, 0).ok());
    EXPECT_EQ(f.project.selected(), 0);
    // The new number 1 goes in front of the selected entry 0.
    EXPECT_EQ(f.project.NumGif(), (QStringList{"1", "0"}));
}

TEST(ProjectCommands, AGlobalSizeWithoutAreaIsRefusedWithAWarning)
{
    ProjectFixture f;
    f.add(makeTestImage(10, 10));
    // A width of 0 leaves no area, so the command is refused before a file number is taken and
    // GifCounter stays at 1.
    f.project.setGlobalSize(0, 10);
    const CommandResult result = addEmptyPicture(f.project, 0);
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("The global size must be at least 1 x 1 pixels.")});
    EXPECT_EQ(f.project.count(), 1);
    EXPECT_EQ(f.project.GifCounter, 1);
}

TEST(ProjectCommands, PasteReplacesTheSelectedImageAndResetsItsOffsets)
{
    ProjectFixture f;
    f.add(makeTestImage(10, 10, 1));
    f.add(makeTestImage(10, 10, 2));
    f.project.setSelected(1);
    f.project.setOffsets(1, 4, 5);
    const QImage pasted = makeTestImage(7, 3, 9);
    // The pasted image replaces the selected entry's file under the same number, and its offsets
    // go back to 0.
    EXPECT_TRUE(pastePicture(f.project, pasted).ok());
    EXPECT_TRUE(samePixels(f.stored(1), pasted));
    EXPECT_EQ(f.project.offsetX(1), 0);
    EXPECT_EQ(f.project.offsetY(1), 0);
    EXPECT_EQ(f.project.GifCounter, 2); // the entry keeps its file
    // An entry whose file is gone is left alone.
    QFile::remove(f.project.entryImagePath(1));
    f.project.setOffsets(1, 4, 5);
    EXPECT_TRUE(pastePicture(f.project, pasted).ok());
    EXPECT_FALSE(QFile::exists(f.project.entryImagePath(1)));
    EXPECT_EQ(f.project.offsetX(1), 4);
}

TEST(ProjectCommands, RemovingTheSelectedLastEntrySelectsTheNewLastAndTheOnlyEntryLeavesNothing)
{
    ProjectFixture f;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(addPicture(f.project, makeTestImage(5, 5, unsigned(i)), f.project.count()).ok());
    f.project.setSelected(2);
    const QString last = f.project.entryImagePath(2);
    // The entry's file is deleted, and a selection on the last entry moves to the new last one.
    removeCurrentEntry(f.project);
    EXPECT_FALSE(QFile::exists(last));
    EXPECT_EQ(f.project.count(), 2);
    EXPECT_EQ(f.project.selected(), 1);
    f.project.setSelected(0);
    // Removing position 0 of two keeps the selection at 0, now on the entry with number 1.
    removeCurrentEntry(f.project);
    EXPECT_EQ(f.project.NumGif(), QStringList{"1"});
    EXPECT_EQ(f.project.selected(), 0);
    removeCurrentEntry(f.project);
    EXPECT_TRUE(f.project.isEmpty());
    EXPECT_EQ(f.project.selected(), -1);
    // After the last removal the selection is -1 and the working folder holds no files.
    EXPECT_TRUE(QDir(f.work).entryList(QDir::Files).isEmpty());
}

TEST(ProjectCommands, RemoveAllThenLoadCapturedFramesNumbersOnFromTheOldCounter)
{
    ProjectFixture f;
    fw::store::FrameStore frames(f.work);
    ASSERT_TRUE(frames.AppendFrame(makeTestImage(64, 48, 1), QStringLiteral("a")));
    ASSERT_TRUE(frames.AppendFrame(makeTestImage(32, 80, 2), QStringLiteral("b")));
    ASSERT_TRUE(frames.AppendFrame(makeTestImage(16, 16, 3), QStringLiteral("c")));
    // Without its file, frame 2 is passed over, so only two entries are made.
    QFile::remove(frames.frameFile(2)); // a missing frame file is passed over

    CommandResult result = loadCapturedFrames(f.project, frames);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(f.project.NumGif(), (QStringList{"0", "1"}));
    // Different sizes: the largest width and the largest height, taken separately.
    EXPECT_EQ(f.project.globalSize(), QSize(64, 80));
    EXPECT_EQ(readAll(f.project.imagePath(1)), readAll(frames.frameFile(1))); // byte copies
    EXPECT_EQ(f.project.selected(), -1);

    // Removing everything deletes the files and resets the global size to 0x0, but keeps
    // GifCounter at 2.
    removeAllEntries(f.project);
    EXPECT_TRUE(f.project.isEmpty());
    EXPECT_EQ(f.project.globalSize(), QSize(0, 0));
    EXPECT_FALSE(QFile::exists(f.project.imagePath(0)));
    loadCapturedFrames(f.project, frames);
    // The reload takes numbers 2 and 3 because the counter was kept.
    EXPECT_EQ(f.project.NumGif(), (QStringList{"2", "3"}));
}

TEST(ProjectCommands, LoadingFramesReplacesAStaleProjectFileOfAnEarlierRun)
{
    ProjectFixture f;
    // A working folder reused after an abnormal end still holds g0.orbek.
    fw::imaging::writeImageFile(f.project.imagePath(0), makeTestImage(9, 9, 77), fw::imaging::ImageFormat::Bmp);
    fw::store::FrameStore frames(f.work);
    ASSERT_TRUE(frames.AppendFrame(makeTestImage(20, 10, 5), QStringLiteral("a")));
    loadCapturedFrames(f.project, frames);
    EXPECT_TRUE(samePixels(f.stored(0), makeTestImage(20, 10, 5)));
    // The stale file is overwritten with the frame, and no file with the .part suffix is left next
    // to it.
    EXPECT_FALSE(QFile::exists(f.project.imagePath(0) + QStringLiteral(".part")));
}

TEST(ProjectCommands, AFileThatCannotBeWrittenGivesAnErrorNoEntryAndAnUnusedNumber)
{
    ProjectFixture f;
    f.add(makeTestImage(10, 10));
    // With the working folder gone, every write fails.
    ASSERT_TRUE(QDir(f.work).removeRecursively()); // the working folder is gone
    CommandResult result = addPicture(f.project, makeTestImage(10, 10), 0);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors.first().startsWith(QStringLiteral("The image could not be stored")));
    EXPECT_EQ(f.project.count(), 1);
    // The failed add still took a file number, so the counter reaches 2 with no entry added; the
    // empty image below takes 3 the same way.
    EXPECT_EQ(f.project.GifCounter, 2);
    result = addEmptyPicture(f.project, 0);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(f.project.count(), 1);
    EXPECT_EQ(f.project.GifCounter, 3);
    const QString a = f.picture(QStringLiteral("a.png"), {5, 5});
    result = addPictureFiles(f.project, {a, a});
    // The two files are the same readable picture, so the one error comes from the store failing,
    // and the command stops there.
    EXPECT_EQ(result.errors.size(), 1); // stops at the first failure
    EXPECT_EQ(f.project.count(), 1);
    f.project.setSelected(0);

    // An empty working folder path makes the store fail as well, and the number taken still
    // counts.
    GifProject nowhere{QString()};
    result = addPicture(nowhere, makeTestImage(3, 3), 0);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(nowhere.isEmpty());
    EXPECT_EQ(nowhere.GifCounter, 1);
}

TEST(ProjectCommands, SendingToTheStripCaptionsBySourceNameAndSixDigitPosition)
{
    ProjectFixture f;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(addPicture(f.project, makeTestImage(6, 4, unsigned(i)), f.project.count()).ok());
    // Entry 1 has no file, so it is skipped.
    QFile::remove(f.project.entryImagePath(1));
    QStringList captions;
    QList<QImage> images;
    auto append = [&](const QImage& image, const QString& caption) {
        captions << caption;
        images << image;
        return true;
    };
    sendToFrameStrip(f.project, append);
    // Captions are the source name followed by the 1-based position in six digits, so the skipped
    // entry leaves a gap between 000001 and 000003.
    EXPECT_EQ(captions, (QStringList{"[000001]", "[000003]"}));
    f.project.GifSourceName = QStringLiteral("anim.gif");
    captions.clear();
    sendToFrameStrip(f.project, append);
    EXPECT_EQ(captions, (QStringList{"anim.gif[000001]", "anim.gif[000003]"}));
    // The last image sent is the one stored for position 2, made with seed 2.
    EXPECT_TRUE(samePixels(images.last(), makeTestImage(6, 4, 2)));
}

TEST(ProjectCommands, ComposingDrawsTheImageAtItsOffsetsOnTheBackground)
{
    ProjectFixture f;
    f.project.background = QColor(1, 2, 3);
    const QImage image = makeTestImage(4, 3, 5);
    f.add(image);
    f.project.setGlobalSize(6, 5);
    // The 4x3 image is drawn with its corner at (3, -1) on a 6x5 background. Its visible part
    // covers x 3 to 5 and y 0 to 1, so canvas (3, 0) shows image pixel (0, 1).
    f.project.setOffsets(0, 3, -1);
    const QImage composed = *composeProjectImage(f.project, 0);
    ASSERT_EQ(composed.size(), QSize(6, 5));
    EXPECT_EQ(composed.format(), QImage::Format_BGR888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 3 && y <= 1;
            EXPECT_EQ(composed.pixelColor(x, y), inside ? image.pixelColor(x - 3, y + 1) : QColor(1, 2, 3)) << x << "," << y;
        }
    QFile::remove(f.project.entryImagePath(0));
    // An entry whose file is missing composes to no value instead of an empty image.
    EXPECT_FALSE(composeProjectImage(f.project, 0).has_value());
}
