#include "tools/SplitRules.h"

#include "support/MediaFixtures.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace fw::tools;
using namespace fw::test;

TEST(SplitRules, RoundsTheLengthToWholeSecondsHalvesToEven)
{
    const struct {
        double seconds;
        int rounded;
    } cases[] = {{0, 0}, {0.4, 0}, {0.5, 0}, {0.6, 1}, {1.5, 2}, {2.5, 2}, {11.5, 12}, {12.49, 12}, {12.5, 12}, {13.5, 14}, {3600.5, 3600}};
    for (const auto& c : cases)
        EXPECT_EQ(roundedSeconds(fw::media::MediaTime(c.seconds * 10'000'000 + 0.5)), c.rounded) << c.seconds;
}

TEST(SplitRules, RefusesEachBadRequestBeforeAnythingIsWritten)
{
    TempDir dir;
    QString error;
    const QString clip = mediaFixture(QStringLiteral("clip.avi"), &error);
    const QString silent = mediaFixture(QStringLiteral("silent.avi"), &error);
    const QString notAvi = mediaFixture(QStringLiteral("mp4renamed.avi"), &error);
    ASSERT_FALSE(clip.isEmpty() || silent.isEmpty() || notAvi.isEmpty()) << error.toStdString();
    // The source under another name: a link to it is still the source.
    const QString source = dir.path(QStringLiteral("source.avi"));
    ASSERT_TRUE(QFile::copy(clip, source));
    ASSERT_TRUE(QFile::link(source, dir.path(QStringLiteral("link.avi"))));
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("sub"))));
    const QString v = dir.path(QStringLiteral("v.avi")), a = dir.path(QStringLiteral("a.wav"));

    const struct {
        const char* what;
        SplitPaths paths;
        QString message; ///< empty: accepted
    } cases[] = {
        {"all well", {source, v, a}, {}},
        {"no source", {QString(), v, a}, QStringLiteral("Choose the source AVI file.")},
        {"missing source", {dir.path(QStringLiteral("gone.avi")), v, a},
         QStringLiteral("The source file %1 does not exist.").arg(dir.path(QStringLiteral("gone.avi")))},
        {"source is a folder", {dir.root(), v, a}, QStringLiteral("The source file %1 does not exist.").arg(dir.root())},
        {"MP4 named .avi", {notAvi, v, a}, QStringLiteral("%1 is not an AVI file.").arg(notAvi)},
        {"no video path", {source, QStringLiteral("  "), a}, QStringLiteral("Choose a file for the video output.")},
        {"no audio path with sound", {source, v, QString()}, QStringLiteral("The source has sound: choose a file for the audio output.")},
        {"no audio path, no sound", {silent, v, QString()}, {}},
        {"video is the source", {source, source, a}, QStringLiteral("The video output cannot be the source file.")},
        {"video is the source by a link", {source, dir.path(QStringLiteral("link.avi")), a},
         QStringLiteral("The video output cannot be the source file.")},
        {"audio is the source", {source, v, dir.path(QStringLiteral("sub/../source.avi"))},
         QStringLiteral("The audio output cannot be the source file.")},
        {"one file for both", {source, v, dir.path(QStringLiteral("sub/../v.avi"))},
         QStringLiteral("The video and audio outputs must be two different files.")},
        {"same output, no sound", {silent, v, v}, {}},
        {"missing folder", {source, dir.path(QStringLiteral("none/v.avi")), a},
         QStringLiteral("The folder %1 does not exist.").arg(dir.path(QStringLiteral("none")))},
        {"output is a folder", {source, dir.path(QStringLiteral("sub")), a},
         QStringLiteral("%1 is a folder, not a file.").arg(dir.path(QStringLiteral("sub")))},
        {"folder takes no files", {source, v, QStringLiteral("/proc/a.wav")}, QStringLiteral("Files cannot be written in the folder /proc.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkSplitPaths(c.paths), c.message) << c.what;
        EXPECT_FALSE(QFileInfo::exists(v)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(a)) << c.what;
    }
    // Nothing was left behind by the checks.
    EXPECT_EQ(QDir(dir.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("link.avi"), QStringLiteral("source.avi"), QStringLiteral("sub")}));
}

TEST(SplitRules, ReadsWhetherTheSourceHasSoundToWrite)
{
    const struct {
        const char* fixture;
        bool isAvi;
        bool hasAudio;
    } cases[] = {{"clip.avi", true, true}, {"twoaudio.avi", true, true}, {"silent.avi", true, false},
                 {"audioonly.avi", true, true}, {"notvideo.avi", false, false}, {"mp4renamed.avi", false, false}};
    for (const auto& c : cases) {
        QString error;
        const QString path = mediaFixture(QString::fromLatin1(c.fixture), &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        const SplitSource s = inspectSplitSource(path);
        EXPECT_TRUE(s.exists) << c.fixture;
        EXPECT_EQ(s.isAvi, c.isAvi) << c.fixture;
        EXPECT_EQ(s.hasAudio, c.hasAudio) << c.fixture;
    }
}
