#include "gif/ExportFiles.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace fw::gif;
using namespace fw::test;

TEST(ExportFiles, ProposedAndCompletedNamesLookAtTheFileNameOnly)
{
    EXPECT_EQ(proposedGifName(QString()), QStringLiteral(".gif"));
    EXPECT_EQ(proposedGifName(QStringLiteral("/home/a/anim.GIF")), QStringLiteral("/home/a/anim.gif"));
    EXPECT_EQ(proposedGifName(QStringLiteral("/home/a.b/anim")), QStringLiteral("/home/a.b/anim.gif"));
    EXPECT_EQ(proposedGifName(QStringLiteral("/x/clip.v2.gif")), QStringLiteral("/x/clip.v2.gif"));
    EXPECT_EQ(withGifExtension(QStringLiteral("/a.b/anim")), QStringLiteral("/a.b/anim.gif"));
    EXPECT_EQ(withGifExtension(QStringLiteral("/a/anim.png")), QStringLiteral("/a/anim.png"));
    EXPECT_EQ(aviBackupPath(QStringLiteral("/a/movie.avi")), QStringLiteral("/a/movie.bak"));
    EXPECT_EQ(aviBackupPath(QStringLiteral("/a.d/movie")), QStringLiteral("/a.d/movie.bak"));
}

TEST(ExportFiles, TheBackupNeverReplacesAnExistingOneAndComesBackAfterAFailure)
{
    TempDir dir;
    const QString target = dir.path(QStringLiteral("clip.avi")), bak = dir.path(QStringLiteral("clip.bak"));

    // No file: nothing to move, nothing to ask.
    {
        ExportBackup backup(target);
        EXPECT_FALSE(backup.moved());
        EXPECT_FALSE(backup.needsReplaceQuestion());
    }
    // A file: moved aside; after a failed export it is back.
    ASSERT_TRUE(writeAll(target, "first"));
    {
        ExportBackup backup(target);
        EXPECT_TRUE(backup.moved());
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(readAll(bak), QByteArray("first"));
        ASSERT_TRUE(writeAll(target, "partial"));
        EXPECT_TRUE(backup.restore());
        EXPECT_EQ(readAll(target), QByteArray("first"));
        EXPECT_FALSE(QFile::exists(bak));
    }
    // A taken backup name: nothing moves, the caller must ask; the old backup is untouched.
    ASSERT_TRUE(writeAll(bak, "older"));
    {
        ExportBackup backup(target);
        EXPECT_FALSE(backup.moved());
        EXPECT_TRUE(backup.needsReplaceQuestion());
        EXPECT_EQ(readAll(bak), QByteArray("older"));
        EXPECT_EQ(readAll(target), QByteArray("first"));
        EXPECT_TRUE(backup.restore()) << "nothing to restore";
    }
    // Exporting to a ".bak" name: it cannot back itself up.
    {
        ExportBackup backup(bak);
        EXPECT_TRUE(backup.needsReplaceQuestion());
    }
}
