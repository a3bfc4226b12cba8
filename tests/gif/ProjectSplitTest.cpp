/*
 * Tests planSplit and splitProject, which save each project entry to its own numbered file.
 * planSplit takes the chosen path and a type index and returns a SplitPlan; targetFor(i) gives the
 * name for entry i, made of the chosen name, i + 1 in at least six zero-padded digits and a
 * lower-case extension. An image extension on the chosen name decides the type; otherwise the type
 * index does. splitProject writes each stored image at its own size with the given write options
 * and asks the callback before replacing a file that already exists. It stops with one error
 * naming the first file it cannot write.
 */
#include "GifExportSupport.h"

#include "gif/ProjectSplit.h"

#include <QFile>

using namespace fw::gif;
using namespace fw::test;

TEST(ProjectSplit, NamesTakeTheChosenFolderNameAndLowerCaseExtension)
{
    // One naming case: the chosen name, the type index and the expected target for entry 0.
    struct Case {
        const char* chosen;
        int type; ///< index into the "Save frames" types
        const char* first;
    };
    const QString root = QStringLiteral("/data/out/");
    // "clip.JPG" loses its extension and gives .jpg; plain "clip" with type 3 gives .png; the
    // bracketed name keeps all its dots, because what follows the dot is no image extension, so
    // type 0 makes it .jpg.
    for (const Case c : {Case{"clip.JPG", 0, "clip000001.jpg"}, Case{"clip", 3, "clip000001.png"},
                         Case{"clip.avi[0.00.10,00]", 0, "clip.avi[0.00.10,00]000001.jpg"},
                         Case{"clip.Tif", 0, "clip000001.tif"}}) {
        const SplitPlan plan = planSplit(root + QLatin1String(c.chosen), c.type);
        EXPECT_EQ(plan.targetFor(0), root + QLatin1String(c.first)) << c.chosen;
    }
    // A dotted folder lends no extension; positions count up to six digits and past them.
    const SplitPlan dotted = planSplit(QStringLiteral("/data/v1.2/clip"), 0);
    EXPECT_EQ(dotted.targetFor(1), QStringLiteral("/data/v1.2/clip000002.jpg"));
    EXPECT_EQ(dotted.targetFor(99998), QStringLiteral("/data/v1.2/clip099999.jpg"));
    EXPECT_EQ(dotted.targetFor(99999), QStringLiteral("/data/v1.2/clip100000.jpg"));

    // With no names the proposal is image.jpg; otherwise it is the first name with .jpg appended,
    // its own dotted suffix kept.
    EXPECT_EQ(proposedSplitName({}), QStringLiteral("image.jpg"));
    EXPECT_EQ(proposedSplitName({QStringLiteral("clip.avi[0.00.10,00]"), QStringLiteral("x")}),
              QStringLiteral("clip.avi[0.00.10,00].jpg"));
}

TEST(ProjectSplit, WritesTheStoredImagesAsTheyAreAskingBeforeReplacing)
{
    ExportFixture f;
    f.project.setGlobalSize(200, 200);
    f.add(flatImage(40, 30, qRgb(255, 0, 0)), 9, 9);
    f.add(flatImage(20, 50, qRgb(0, 255, 0)));
    f.add(flatImage(60, 10, qRgb(0, 0, 255)), -5, 3);
    // Entry 1 has no readable image, so it writes nothing but still takes its number.
    QFile::remove(f.project.entryImagePath(1));
    const QString out = f.dir.path(QStringLiteral("out/"));
    QDir().mkpath(out);
    // Entry 2's target already exists, so it is the only target the callback should be asked about
    // in the first pass.
    ASSERT_TRUE(writeAll(out + QStringLiteral("clip000003.png"), "earlier"));

    QStringList asked;
    // answer(yes) builds a callback that records each target it is asked about and returns yes; it
    // holds asked by reference and is used only within this test.
    auto answer = [&](bool yes) {
        return [&asked, yes](const QString& target) {
            asked << target;
            return yes;
        };
    };
    fw::imaging::WriteOptions options;
    options.dpi = {150, 150};
    // The first pass answers No, so only entry 0 is written (added 1) and the existing file keeps
    // its contents.
    CommandResult r = splitProject(f.project, planSplit(out + QStringLiteral("clip.PNG"), 0), options, answer(false));
    ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(asked, QStringList{out + QStringLiteral("clip000003.png")});
    EXPECT_EQ(readAll(out + QStringLiteral("clip000003.png")), QByteArray("earlier")) << "No keeps the file";
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("clip000002.png"))) << "a missing image still takes its number";
    const IdentifyResult first = identify(out + QStringLiteral("clip000001.png"));
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(QSize(first.width, first.height), QSize(40, 30)) << "own size, no canvas, no offsets";
    // The dpi in the write options reaches the written file.
    EXPECT_NEAR(first.dpiX(), 150, 1);

    // The lower-case extension gives the same targets; answering yes writes entries 0 and 2, and
    // entry 2's 60 x 10 image replaces the earlier file.
    r = splitProject(f.project, planSplit(out + QStringLiteral("clip.png"), 0), options, answer(true));
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(QImage(out + QStringLiteral("clip000003.png")).size(), QSize(60, 10));

    // A file that cannot be written stops the split and is named.
    r = splitProject(f.project, planSplit(f.dir.path(QStringLiteral("missing/clip.png")), 0), options, answer(true));
    // The folder is missing, so the first target fails, the split stops and nothing counts as
    // added.
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors.first().contains(QStringLiteral("clip000001.png"))) << r.errors.first().toStdString();
    EXPECT_EQ(r.added, 0);
}
