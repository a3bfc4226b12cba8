/*
 * Tests GifFrameReader together with GifCompositor. composedFrames opens a file, reads frames with
 * next() and draws each through a compositor to get the picture a viewer shows. Fixtures come from
 * our GifAnimationWriter and from ImageMagick, gifsicle and ffmpeg, so cropped, transparent and
 * disposed frames are covered. ImageMagick's -coalesce output serves as the reference. Further
 * tests check the background colour for disposal and uncovered areas, clipping and zero-sized
 * screens, cut-off and bad files with their error text, and randomly damaged input in both screen
 * modes.
 */
#include "platform/imaging/gif/GifAnimationWriter.h"
#include "platform/imaging/gif/GifFrameReader.h"
#include "support/ExternalTools.h"
#include "support/TestImages.h"

#include <QBuffer>
#include <QFileInfo>
#include <QDir>

#include <gtest/gtest.h>

#include <optional>

#include <random>

using namespace fw::imaging;
using namespace fw::test;

namespace {

QImage flat(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_BGR888);
    // QColor::fromRgb drops the alpha of `colour`, and BGR888 stores none anyway.
    image.fill(QColor::fromRgb(colour));
    return image;
}

void fillRect(QImage& image, const QRect& r, QRgb colour)
{
    // QRect's bottom() and right() are inclusive, so the loops cover exactly width x height
    // pixels.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            image.setPixel(x, y, colour);
}

/// Every frame of `path` as the reader and the compositor give it.
std::vector<QImage> composedFrames(const QString& path, const QColor& background, std::vector<int>* delays = nullptr,
                                   GifFrameReader* reader = nullptr)
{
    GifFrameReader own;
    // A caller passes its own reader to inspect screenSize, truncated or error once the frames are
    // read. Otherwise a local reader is used.
    GifFrameReader& r = reader ? *reader : own;
    std::vector<QImage> out;
    if (!r.open(path))
        return out;
    // This compositor exists only so the variable can be declared; it is replaced on the first
    // frame.
    GifCompositor compositor(r.screenSize(), background);
    GifFrame frame;
    while (r.next(frame)) {
        if (out.empty())
            compositor = GifCompositor(r.screenSize(), background);
        // copy() gives each stored frame its own pixels, independent of later draws by the same
        // compositor.
        out.push_back(compositor.draw(frame).copy());
        if (delays)
            delays->push_back(frame.delayCentiseconds);
    }
    return out;
}

/// A field with a square moving across it, as PNG files, and the pictures.
std::vector<QImage> movingSquare(const TempDir& dir, QStringList& files)
{
    std::vector<QImage> frames;
    for (int k = 0; k < 5; ++k) {
        QImage image = flat(120, 80, qRgb(90, 90, 90));
        // The 14 x 12 square moves 15 right and 8 down per frame. Frame 2's square is blue and the
        // others are red.
        fillRect(image, QRect(10 + 15 * k, 10 + 8 * k, 14, 12), k == 2 ? qRgb(30, 30, 200) : qRgb(200, 30, 30));
        if (k == 3) // the same picture as frame 2
            image = frames.back();
        frames.push_back(image);
        // The files are named sq0.png to sq4.png so ffmpeg can read them through the sq%d.png
        // pattern.
        files << dir.path(QStringLiteral("sq%1.png").arg(k));
        EXPECT_TRUE(image.save(files.back()));
    }
    return frames;
}

} // namespace

TEST(GifFrameReader, FramesOfOptimisedGifsComposeAsViewersShowThem)
{
    // The same animation from four writers: ours, ImageMagick's -layers optimize, gifsicle -O3
    // and ffmpeg (frame differences with transparency, cropped frames).
    TempDir dir;
    QStringList pngs;
    const std::vector<QImage> frames = movingSquare(dir, pngs);
    const QString ours = dir.path(QStringLiteral("ours.gif"));
    {
        GifAnimationWriter w;
        ASSERT_TRUE(w.create(ours, {120, 80}));
        for (const QImage& f : frames)
            ASSERT_TRUE(w.appendFrame(f, 10));
        ASSERT_TRUE(w.close());
    }
    const QString magick = dir.path(QStringLiteral("im.gif")), gifsicle = dir.path(QStringLiteral("gs.gif")),
                  ffmpeg = dir.path(QStringLiteral("ff.gif"));
    // ImageMagick optimizes the PNGs. gifsicle -O3 reoptimizes ImageMagick's result. ffmpeg builds
    // its own file from the pattern at 10 frames per second.
    ASSERT_TRUE(runTool(QStringLiteral("convert"), QStringList{QStringLiteral("-delay"), QStringLiteral("10")} + pngs
                                                       + QStringList{QStringLiteral("-layers"), QStringLiteral("optimize"), magick})
                    .ok());
    ASSERT_TRUE(runTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gifsicle -O3 '%1' > '%2'").arg(magick, gifsicle)})
                    .ok());
    ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                   QStringLiteral("-framerate"), QStringLiteral("10"), QStringLiteral("-i"),
                                                   dir.path(QStringLiteral("sq%d.png")), ffmpeg})
                    .ok());
    const ToolResult info = runTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), magick, ffmpeg});
    // The info covers both files at once, so this only requires transparency in at least one of
    // them.
    ASSERT_TRUE(info.out.contains(QStringLiteral("transparent"))) << "the fixtures use cropped frames with transparency";

    for (const QString& gif : {ours, magick, gifsicle, ffmpeg}) {
        std::vector<int> delays;
        const std::vector<QImage> shown = composedFrames(gif, Qt::white, &delays);
        ASSERT_FALSE(shown.empty()) << gif.toStdString();
        EXPECT_EQ(delays.front(), 10) << gif.toStdString();
        // The same frames as ImageMagick's -coalesce shows.
        const QString prefix = QFileInfo(gif).baseName();
        // -coalesce writes every frame fully composed as prefix-0.png, prefix-1.png and so on, and
        // these are the references.
        ASSERT_TRUE(runTool(QStringLiteral("convert"), {gif, QStringLiteral("-coalesce"), dir.path(prefix + QStringLiteral("-%d.png"))}).ok());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QImage reference(dir.path(QStringLiteral("%1-%2.png").arg(prefix).arg(i)));
            EXPECT_TRUE(samePixels(shown[i], reference)) << gif.toStdString() << " frame " << i;
        }
        // No reference exists past the last shown frame, so the reader yields as many frames as
        // ImageMagick does.
        EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("%1-%2.png").arg(prefix).arg(shown.size()))));
        if (gif == ffmpeg)
            continue; // ffmpeg reduces to its own colours
        // Writers may merge or drop the repeated frame; every frame shown is one of the
        // pictures, in order, and the last is the last.
        std::size_t k = 0;
        for (const QImage& s : shown) {
            // k only moves forward and does not advance after a match. Shown frames must therefore
            // follow the source order, while a repeated shown frame may match the same source
            // again.
            while (k < frames.size() && !samePixels(s, frames[k]))
                ++k;
            ASSERT_LT(k, frames.size()) << gif.toStdString() << " shows a picture that is not a source frame";
        }
        EXPECT_TRUE(samePixels(shown.back(), frames.back())) << gif.toStdString();
    }
}

TEST(GifFrameReader, DisposalTransparencyAndUncoveredAreasUseTheBackgroundColour)
{
    TempDir dir;
    auto make = [&](const QString& name, const QStringList& args) {
        EXPECT_TRUE(runTool(QStringLiteral("convert"), args + QStringList{dir.path(name)}).ok());
        return dir.path(name);
    };
    // Solid frames: 40 x 20 red, 10 x 10 blue and 10 x 10 green. The 4 x 4 yellow frame has a
    // black corner pixel that is made transparent below.
    const QString red = make(QStringLiteral("r.gif"), {QStringLiteral("-size"), QStringLiteral("40x20"), QStringLiteral("xc:red")});
    const QString blue = make(QStringLiteral("b.gif"), {QStringLiteral("-size"), QStringLiteral("10x10"), QStringLiteral("xc:blue")});
    const QString green = make(QStringLiteral("g.gif"), {QStringLiteral("-size"), QStringLiteral("10x10"), QStringLiteral("xc:lime")});
    const QString yellow = make(QStringLiteral("y.gif"), {QStringLiteral("-size"), QStringLiteral("4x4"), QStringLiteral("xc:yellow"),
                                                          QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("-draw"),
                                                          QStringLiteral("point 0,0")});
    // Screen 40 x 30: the first frame leaves the bottom 10 rows uncovered.
    const QString gif = dir.path(QStringLiteral("disposal.gif"));
    // Frame by frame: red at 0,0 is kept. Blue at 5,5 is cleared to background afterwards. Green
    // at 20,10 is restored to what was there before it. Yellow at 0,0 has black as transparent. -d
    // 7 sets the first three delays and -d 500 the last.
    const QString command = QStringLiteral(
        "gifsicle --logical-screen 40x30 -d 7 --disposal none '%1' --disposal background -p 5,5 '%2' "
        "--disposal previous -p 20,10 '%3' -d 500 --disposal none --transparent '#000000' -p 0,0 '%4' > '%5'")
                                .arg(red, blue, green, yellow, gif);
    ASSERT_TRUE(runTool(QStringLiteral("sh"), {QStringLiteral("-c"), command}).ok());

    const QRgb bg = qRgb(10, 120, 30);
    std::vector<int> delays;
    const std::vector<QImage> shown = composedFrames(gif, QColor(bg), &delays);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(delays, (std::vector<int>{7, 7, 7, 500}));
    // The screen is 40 x 30 and red covers only the top 20 rows, so the bottom 10 rows show the
    // reader's background bg, not a colour from the file.
    QImage expected = flat(40, 30, bg);
    fillRect(expected, QRect(0, 0, 40, 20), qRgb(255, 0, 0));
    EXPECT_TRUE(samePixels(shown[0], expected));
    QImage withBlue = expected.copy();
    fillRect(withBlue, QRect(5, 5, 10, 10), qRgb(0, 0, 255));
    EXPECT_TRUE(samePixels(shown[1], withBlue));
    // Frame 1 goes back to the background before frame 2 is drawn.
    fillRect(expected, QRect(5, 5, 10, 10), bg);
    QImage withGreen = expected.copy();
    fillRect(withGreen, QRect(20, 10, 10, 10), qRgb(0, 255, 0));
    EXPECT_TRUE(samePixels(shown[2], withGreen));
    // Frame 2 restores what was there before it; frame 3's black pixel is transparent.
    fillRect(expected, QRect(0, 0, 4, 4), qRgb(255, 255, 0));
    // The black corner pixel is transparent, so the red beneath shows at (0, 0). Green is gone
    // because frame 2 restored the previous picture.
    expected.setPixel(0, 0, qRgb(255, 0, 0));
    EXPECT_TRUE(samePixels(shown[3], expected));
}

TEST(GifFrameReader, FramesPastTheScreenAreClippedAndAZeroScreenTakesTheFirstFrame)
{
    TempDir dir;
    const QString a = dir.path(QStringLiteral("a.gif")), b = dir.path(QStringLiteral("b.gif"));
    // Two frames: 120 x 80 red and a taller 60 x 200 blue.
    ASSERT_TRUE(runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("120x80"), QStringLiteral("xc:red"),
                                                    QStringLiteral("-size"), QStringLiteral("60x200"), QStringLiteral("xc:blue"), a})
                    .ok());
    ASSERT_TRUE(runTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gifsicle --logical-screen 120x200 '%1' > '%2'").arg(a, b)})
                    .ok());
    GifFrameReader reader;
    std::vector<QImage> shown = composedFrames(b, Qt::white, nullptr, &reader);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(reader.screenSize(), QSize(120, 200));
    // Frame 0 covers only the top 80 of 200 rows, so (5, 150) shows the white background. In frame
    // 1 the blue covers that point. (100, 10) lies right of the 60-pixel-wide blue, so it still
    // shows red.
    EXPECT_EQ(shown[0].pixel(5, 150), qRgb(255, 255, 255));
    EXPECT_EQ(shown[1].pixel(5, 150), qRgb(0, 0, 255));
    EXPECT_EQ(shown[1].pixel(100, 10), qRgb(255, 0, 0));

    // ImageMagick's own file keeps a 120 x 80 screen: the tall frame is cut at its edge.
    shown = composedFrames(a, Qt::white, nullptr, &reader);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].size(), QSize(120, 80));

    // A screen of 0 x 0 is the first frame's extent.
    QByteArray bytes = readAll(a);
    // In the GIF header, bytes 6 to 9 are the logical screen width and height, two bytes each, so
    // this makes a 0 x 0 screen.
    bytes[6] = bytes[7] = bytes[8] = bytes[9] = 0;
    const QString zero = dir.path(QStringLiteral("zero.gif"));
    ASSERT_TRUE(writeAll(zero, bytes));
    shown = composedFrames(zero, Qt::white, nullptr, &reader);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(reader.screenSize(), QSize(120, 80));
}

TEST(GifFrameReader, ACutOffFileBringsItsCompleteFramesAndBadFilesAreNamed)
{
    TempDir dir;
    const QString path = dir.path(QStringLiteral("three.gif"));
    {
        GifAnimationWriter w;
        ASSERT_TRUE(w.create(path, {64, 48}));
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(w.appendFrame(makeTestImage(64, 48, unsigned(k + 1)), 20));
        ASSERT_TRUE(w.close());
    }
    const QByteArray whole = readAll(path);
    GifFrameReader reader;
    EXPECT_EQ(composedFrames(path, Qt::white, nullptr, &reader).size(), 3u);
    EXPECT_FALSE(reader.truncated());
    EXPECT_TRUE(reader.error().isEmpty());

    // Cut inside the last frame's data: two frames, no error.
    const QString cut = dir.path(QStringLiteral("cut.gif"));
    // With the last 500 bytes dropped, the reader returns the complete frames, sets truncated()
    // and leaves error empty.
    ASSERT_TRUE(writeAll(cut, whole.left(whole.size() - 500)));
    EXPECT_EQ(composedFrames(cut, Qt::white, nullptr, &reader).size(), 2u);
    EXPECT_TRUE(reader.truncated());
    EXPECT_TRUE(reader.error().isEmpty());

    // Not a GIF, an empty file, a cut inside the first frame, a missing file: errors naming it.
    const QString text = dir.path(QStringLiteral("text.gif")), empty = dir.path(QStringLiteral("empty.gif")),
                  early = dir.path(QStringLiteral("early.gif")), missing = dir.path(QStringLiteral("missing.gif"));
    ASSERT_TRUE(writeAll(text, "this is not a picture"));
    ASSERT_TRUE(writeAll(empty, ""));
    // The first 900 bytes of the three-frame file serve as the cut inside the first frame.
    ASSERT_TRUE(writeAll(early, whole.left(900)));
    for (const QString& bad : {text, empty, early, missing}) {
        EXPECT_TRUE(composedFrames(bad, Qt::white, nullptr, &reader).empty()) << bad.toStdString();
        // Each error starts with the native path followed by a colon and a space.
        EXPECT_TRUE(reader.error().startsWith(QDir::toNativeSeparators(bad) + QStringLiteral(": ")))
            << reader.error().toStdString();
    }
    // The last file tried in the loop is the missing one, so the error still holds its
    // no-such-file text.
    EXPECT_TRUE(reader.error().contains(QStringLiteral("No such file"))) << reader.error().toStdString();

    // A screen too large to hold is refused before anything is allocated.
    QByteArray huge = whole;
    // Width and height both become 0xffff in the same header bytes. The text file is overwritten
    // and reused for this case.
    huge[6] = huge[7] = huge[8] = huge[9] = char(0xff);
    ASSERT_TRUE(writeAll(text, huge));
    EXPECT_TRUE(composedFrames(text, Qt::white, nullptr, &reader).empty());
    EXPECT_TRUE(reader.error().contains(QStringLiteral("logical screen"))) << reader.error().toStdString();
}

TEST(GifFrameReader, DamagedInputGivesFramesOrAnErrorNeverACrash)
{
    TempDir dir;
    const QString path = dir.path(QStringLiteral("x.gif"));
    {
        GifAnimationWriter w;
        GifWriterSettings optimize;
        optimize.optimize = true;
        ASSERT_TRUE(w.create(path, {24, 16}, optimize));
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(w.appendFrame(makeTestImage(24, 16, unsigned(k % 2 + 1)), 20));
        ASSERT_TRUE(w.close());
    }
    const QByteArray valid = readAll(path);
    // Both ways of reading: frames clipped to the screen, and frames growing it (import), with
    // one compositor following the growing screen across the frames.
    for (const bool grow : {false, true}) {
        // A fixed seed makes every damaged input the same on each run. Reseeding per mode gives
        // both modes the same inputs.
        std::mt19937 random(7);
        for (int i = 0; i < 600; ++i) {
            // Iterations 0 to 199 take growing prefixes of size * i / 200 bytes: i = 0 gives an
            // empty buffer and i = 100 half the file. Iterations 200 to 599 keep the whole file
            // and overwrite 1 + i % 5 random bytes, so 1 to 5.
            QByteArray bytes = i < 200 ? valid.left(qsizetype(valid.size()) * i / 200) : valid;
            if (i >= 200)
                for (int f = 0; f < 1 + i % 5; ++f)
                    bytes[qsizetype(random() % std::uint32_t(bytes.size()))] = char(random());
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            GifFrameReader reader;
            reader.setGrowScreen(grow);
            if (!reader.open(&buffer, QStringLiteral("damaged"))) {
                // A refused open must give a reason.
                EXPECT_FALSE(reader.error().isEmpty());
                continue;
            }
            GifFrame frame;
            int frames = 0;
            std::optional<GifCompositor> shared;
            while (reader.next(frame)) {
                ASSERT_FALSE(frame.image.isNull());
                // A fresh compositor per frame draws each frame on its own, at whatever screen
                // size the reader reports at that moment.
                GifCompositor(reader.screenSize(), Qt::white).draw(frame);
                // The shared compositor is made on the first frame and kept. In grow mode it must
                // follow a screen that can change between frames and still return the current
                // screenSize.
                if (!shared)
                    shared.emplace(reader.screenSize(), Qt::white);
                EXPECT_EQ(shared->draw(frame).size(), reader.screenSize()) << i << (grow ? " growing" : "");
                ++frames;
            }
            // Every input yields at least one frame or an error message.
            EXPECT_TRUE(frames > 0 || !reader.error().isEmpty()) << i;
        }
    }
}
