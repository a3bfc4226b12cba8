// framewell-cli grab on the test disc: titles sampled like video files, by title time and frame.
#include "cli/CliCommands.h"
#include "support/DvdFixtures.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace fw::test;

namespace {

struct GrabOutcome {
    int code = -1;
    QString out;
    QString err;
};

// Prefixes "grab" and flushes both streams into the returned strings before they are read.
GrabOutcome grab(const QStringList& args)
{
    GrabOutcome r;
    QTextStream o(&r.out), e(&r.err);
    r.code = fw::cli::runCli(QStringList{QStringLiteral("grab")} + args, o, e);
    o.flush();
    e.flush();
    return r;
}

// Splits on spaces, dropping empty parts, so a run of options can be written as one literal.
QStringList words(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

} // namespace

TEST(GrabDisc, SamplesATitleByTimeAndByFrameFromItsFirstPicture)
{
    QString error;
    const QString disc = dvdFixtureFolder(&error);
    ASSERT_FALSE(disc.isEmpty()) << error.toStdString();
    TempDir dir;
    // By time: title 2 at 0, 0.5 and 1.0 s shows pictures 0, 15 and 30 (29.97 pictures a second).
    GrabOutcome r = grab(QStringList{disc + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")} + words("--title 2 --in 0 --out 1 --every 0.5 --dir")
                 + QStringList{dir.root()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Names carry the title time, with hundredths after the comma: 0.5 s is written 0.00.00,50.
    const QStringList names = {QStringLiteral("disc[0.00.00,00].png"), QStringLiteral("disc[0.00.00,50].png"),
                               QStringLiteral("disc[0.00.01,00].png")};
    // Picture numbers the bar code should show, each allowed to be one off.
    const int expected[] = {0, 14, 29};
    for (int i = 0; i < 3; ++i) {
        const QImage picture(dir.path(names[i]));
        ASSERT_FALSE(picture.isNull()) << names[i].toStdString() << "\n" << r.out.toStdString();
        EXPECT_EQ(picture.size(), QSize(640, 480));
        EXPECT_NEAR(readDvdBarCode(picture), expected[i], 1) << names[i].toStdString();
        // A point on the background, whose green must match title 2's colour within 30.
        const QColor c = picture.pixelColor(320, 96);
        EXPECT_NEAR(c.green(), dvdTitleColour(2).green(), 30);
    }
    // Standard output holds one line per picture written.
    EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3);

    // By frame number on the image file, title 3 at 16:9: frames 10 and 20 are those pictures.
    const QString iso = dvdFixtureIso(&error);
    ASSERT_FALSE(iso.isEmpty()) << error.toStdString();
    // --frames makes --in, --out and --every frame numbers, giving frames 10 and 20.
    r = grab(QStringList{iso} + words("--title 3 --frames --in 10 --out 20 --every 10 --format bmp --dir") + QStringList{dir.root()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (int n : {10, 20}) {
        const QImage picture(dir.path(QStringLiteral("disc_iso[%1].bmp").arg(n)));
        ASSERT_FALSE(picture.isNull()) << r.out.toStdString();
        // 853 x 480 is the 16:9 shape at 480 lines, since 480 * 16 / 9 is 853.3.
        EXPECT_EQ(picture.size(), QSize(853, 480));
        EXPECT_EQ(readDvdBarCode(picture), n);
    }
}

TEST(GrabDisc, ErrorsAreOneLineWithTheUsualExitCodes)
{
    QString error;
    const QString disc = dvdFixtureFolder(&error);
    ASSERT_FALSE(disc.isEmpty()) << error.toStdString();
    TempDir dir;
    const struct {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {QStringList{disc} + words("--in 0 --out 1 --every 1"), 2, "--title"},
        {QStringList{disc} + words("--title x --in 0 --out 1 --every 1"), 2, "--title"},
        {QStringList{disc} + words("--title 9 --in 0 --out 1 --every 1"), 1, "no title 9"},
        {QStringList{disc} + words("--title 1 --in 0 --out 30 --every 1"), 2, "Define position correctly."},
        {QStringList{dir.path(QStringLiteral("nothing"))} + words("--title 1 --in 0 --out 1 --every 1"), 1, "does not exist"},
    };
    // Usage faults (a missing or unparsable --title, an --out past the title's end) give 2; a
    // title or path that does not exist gives 1; nothing goes to standard output in any case.
    for (const auto& c : cases) {
        const GrabOutcome r = grab(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // A damaged disc says so in one line.
    const QString damaged = dir.path(QStringLiteral("damaged"));
    ASSERT_TRUE(copyDvdFixture(damaged));
    // Both the information file and its backup are cut to 100 bytes, since the backup is read when
    // only the information file is damaged.
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"})
        QFile(damaged + QStringLiteral("/VIDEO_TS/") + QLatin1String(name)).resize(100);
    const GrabOutcome r = grab(QStringList{damaged} + words("--title 1 --in 0 --out 1 --every 1"));
    EXPECT_EQ(r.code, 1);
    // One newline in the error stream: the whole fault is reported as a single line.
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("damaged"))) << r.err.toStdString();
}
