/*
 * Checks the rules behind AVI export as free functions, with no window involved. It covers the
 * eleven file types and their wildcard patterns, listing a folder by those patterns, the size and
 * zoom texts, how the frame size grows and is rounded for encoding, how a picture is drawn into a
 * frame, and the name the replaced file takes. Each test compares a result with literal values, so
 * any change to a rule shows up as a mismatch.
 */
#include "tools/AviExportFiles.h"
#include "tools/AviExportFrames.h"

#include "support/TestImages.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace fw::tools;
using namespace fw::test;

TEST(AviExportRules, OffersTheElevenFileTypes)
{
    const auto& types = exportFileTypes();
    ASSERT_EQ(types.size(), 11u);
    QStringList labels;
    for (const auto& t : types)
        labels << t.label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("All graphics"), QStringLiteral("TIF, TIFF"), QStringLiteral("GIF"),
                                   QStringLiteral("JPG, JPEG, JPE"), QStringLiteral("PCX"), QStringLiteral("BMP, DIB, RLE"),
                                   QStringLiteral("ICO"), QStringLiteral("CUR"), QStringLiteral("PNG"), QStringLiteral("WMF"),
                                   QStringLiteral("EMF")}));
    // The first type's patterns are the other ten types' patterns joined in list order.
    EXPECT_EQ(types[0].patterns.join(QLatin1Char(';')),
              QStringLiteral("*.tif;*.tiff;*.gif;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;*.cur;*.png;*.wmf;*.emf"));
    EXPECT_EQ(types[5].patterns, (QStringList{QStringLiteral("*.bmp"), QStringLiteral("*.dib"), QStringLiteral("*.rle")}));
}

TEST(AviExportRules, ListsMatchingFilesOfEveryKindInCaseBlindNameOrder)
{
    TempDir dir;
    // The names cover case variants of one name, numbers that sort as text, a hidden file, a
    // mixed-case extension and two names no pattern matches (notes.txt, a.png.bak).
    const QStringList names{QStringLiteral("img2.png"), QStringLiteral("img10.png"), QStringLiteral("IMG1.PNG"), QStringLiteral("img1.png"),
                            QStringLiteral("Img1.png"), QStringLiteral(".hidden.png"), QStringLiteral("b.Jpeg"), QStringLiteral("notes.txt"),
                            QStringLiteral("a.png.bak"), QStringLiteral("readonly.bmp")};
    for (const QString& n : names)
        ASSERT_TRUE(writeAll(dir.path(n), "x"));
    // A directory named like a picture must not be listed, and the read-only file must still be
    // listed.
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("folder.png"))));
    ::chmod(QFile::encodeName(dir.path(QStringLiteral("readonly.bmp"))).constData(), 0444);

    const QStringList all = listSeriesFiles(dir.root(), exportFileTypes()[0].patterns);
    // As text without regard to case (img10 before img2); equal names by their exact text.
    EXPECT_EQ(all, (QStringList{QStringLiteral(".hidden.png"), QStringLiteral("b.Jpeg"), QStringLiteral("IMG1.PNG"), QStringLiteral("Img1.png"),
                                QStringLiteral("img1.png"), QStringLiteral("img10.png"), QStringLiteral("img2.png"), QStringLiteral("readonly.bmp")}));
    // Matching ignores case, so *.JPG;*.jpeg finds b.Jpeg; below, ? stands for exactly one
    // character, so img10.png is left out.
    EXPECT_EQ(listSeriesFiles(dir.root(), maskPatterns(QStringLiteral("*.JPG;*.jpeg"))), QStringList{QStringLiteral("b.Jpeg")});
    EXPECT_EQ(listSeriesFiles(dir.root(), maskPatterns(QStringLiteral("img?.png"))),
              (QStringList{QStringLiteral("IMG1.PNG"), QStringLiteral("Img1.png"), QStringLiteral("img1.png"), QStringLiteral("img2.png")}));
    // No patterns, or a folder that does not exist, gives an empty list rather than a failure.
    EXPECT_TRUE(listSeriesFiles(dir.root(), {}).isEmpty());
    EXPECT_TRUE(listSeriesFiles(dir.path(QStringLiteral("none")), exportFileTypes()[0].patterns).isEmpty());
}

TEST(AviExportRules, PreviewTextsAndFrameSizes)
{
    const struct {
        qint64 bytes;
        const char* text;
    } sizes[] = {{0, "0 bytes"}, {500, "500 bytes"}, {1023, "1023 bytes"}, {1024, "1 Kb"}, {2047, "1 Kb"}, {46200, "45 Kb"},
                 {1048576, "1024 Kb"}, {5'000'000'000LL, "4882812 Kb"}};
    for (const auto& s : sizes)
        EXPECT_EQ(fileSizeText(s.bytes), QString::fromLatin1(s.text)) << s.bytes;
    EXPECT_EQ(previewText(QStringLiteral("photo.jpg"), QSize(640, 480), 46200), QStringLiteral("photo.jpg (640x480 pixels; 45 Kb)"));
    EXPECT_EQ(zoomText(100), QStringLiteral("100%"));
    // The zoom is cut to a whole number, not rounded, so 33.99 shows as 33%.
    EXPECT_EQ(zoomText(33.99), QStringLiteral("33%"));

    // The frame size only grows.
    QSize frame(100, 100);
    // Each side takes the larger of the current and new value on its own, so 320x480 mixes two
    // pictures.
    frame = grownFrameSize(frame, QSize(320, 240));
    EXPECT_EQ(frame, QSize(320, 240));
    frame = grownFrameSize(frame, QSize(200, 480));
    EXPECT_EQ(frame, QSize(320, 480));
    frame = grownFrameSize(frame, QSize(50, 50));
    EXPECT_EQ(frame, QSize(320, 480));

    // Each side is rounded up to a multiple of the second argument: 101 and 102 give 104 with 4, 1
    // and 3 give 2 and 4 with 2, and with 1 nothing changes.
    EXPECT_EQ(encodedFrameSize(QSize(100, 100), 4), QSize(100, 100));
    EXPECT_EQ(encodedFrameSize(QSize(101, 102), 4), QSize(104, 104));
    EXPECT_EQ(encodedFrameSize(QSize(1, 3), 2), QSize(2, 4));
    EXPECT_EQ(encodedFrameSize(QSize(101, 103), 1), QSize(101, 103));
}

TEST(AviExportRules, EachFrameIsThePictureAtTheTopLeftOnTheBackground)
{
    const QColor background(0, 128, 255);
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0));
    picture.setPixelColor(1, 1, QColor(0, 255, 0, 0)); // transparent: the background shows
    // Smaller than the frame: background to the right and below, and in the rounding strip.
    QImage f = composeFrame(picture, QSize(9, 5), QSize(12, 8), background);
    ASSERT_EQ(f.size(), QSize(12, 8));
    EXPECT_EQ(f.format(), QImage::Format_BGR888);
    EXPECT_EQ(f.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(f.pixelColor(5, 3), QColor(255, 0, 0));
    EXPECT_EQ(f.pixelColor(1, 1), background);
    EXPECT_EQ(f.pixelColor(6, 0), background);
    EXPECT_EQ(f.pixelColor(0, 4), background);
    EXPECT_EQ(f.pixelColor(11, 7), background);
    // Larger than the frame: cut at the frame's edges, the strip stays background.
    f = composeFrame(picture, QSize(3, 2), QSize(4, 4), background);
    EXPECT_EQ(f.pixelColor(2, 1), QColor(255, 0, 0));
    EXPECT_EQ(f.pixelColor(3, 0), background);
    EXPECT_EQ(f.pixelColor(0, 2), background);
    // A palette picture is drawn in its colours.
    const QImage indexed = makeIndexedImage(5, 5, 16);
    f = composeFrame(indexed, QSize(5, 5), QSize(8, 8), background);
    EXPECT_TRUE(samePixels(f.copy(0, 0, 5, 5), indexed));
}

TEST(AviExportRules, TheEarlierFileBecomesItsBakName)
{
    // Only the last suffix of the file name is replaced, whatever its case, and a name without one
    // gets .bak appended. A dot in a directory, or a leading dot as in /d/.avi, does not count as
    // a suffix.
    EXPECT_EQ(backupPath(QStringLiteral("/d/clip.avi")), QStringLiteral("/d/clip.bak"));
    EXPECT_EQ(backupPath(QStringLiteral("/d/clip")), QStringLiteral("/d/clip.bak"));
    EXPECT_EQ(backupPath(QStringLiteral("/d/my.clip.AVI")), QStringLiteral("/d/my.clip.bak"));
    EXPECT_EQ(backupPath(QStringLiteral("/d.x/clip")), QStringLiteral("/d.x/clip.bak"));
    EXPECT_EQ(backupPath(QStringLiteral("/d/.avi")), QStringLiteral("/d/.avi.bak"));
}
