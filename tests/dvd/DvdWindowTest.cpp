// The DVD window on the real DVD engine and the test disc made by ffmpeg, spumux and dvdauthor.
#include "dvd/DvdWindow.h"
#include "platform/media/dvd/DvdPlayer.h"
#include "platform/widgets/ImageView.h"
#include "support/DvdFixtures.h"
#include "support/ExternalTools.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace fw::test;
using fw::media::DvdPlayer;

namespace {

bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor background(const QImage& picture)
{
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 5);
}

struct DvdWindowFixture {
    ScriptedPrompts prompts;
    QList<QPair<QImage, QString>> frames;
    std::unique_ptr<DvdWindow> window;
    QString disc;

    DvdWindowFixture()
    {
        QString error;
        disc = dvdFixtureFolder(&error);
        EXPECT_FALSE(disc.isEmpty()) << error.toStdString();
        DvdWindow::Services services;
        services.prompts = &prompts;
        services.renderAudio = false;
        services.appendFrame = [this](const QImage& picture, const QString& caption) {
            frames.append({picture, caption});
            return true;
        };
        window = std::make_unique<DvdWindow>(std::move(services));
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }

    DvdPlayer& player() { return window->player(); }
    QWidget* viewport() { return window->ImageEnView1->viewport(); }

    /// Viewport point over a point of the coded disc picture, at the view's zoom and centring.
    QPoint viewAt(QPoint coded)
    {
        const QRect r = window->ImageEnView1->imageRectInView();
        const QImage& shown = window->ImageEnView1->image();
        const double zoom = window->ImageEnView1->zoom() / 100.0;
        const double sx = double(shown.width()) / 720.0, sy = double(shown.height()) / 480.0;
        return QPoint(r.x() + int((coded.x() + 0.5) * sx * zoom), r.y() + int((coded.y() + 0.5) * sy * zoom));
    }

    bool openMenu(const QString& path)
    {
        if (!window->OpenDisc(path))
            return false;
        return QTest::qWaitFor([&] { return player().inMenu() && player().highlightedButton() > 0; }, 5000);
    }

    bool waitForTitle(int title, int ms = 8000)
    {
        return QTest::qWaitFor([&] { return near(background(window->ImageEnView1->image()), dvdTitleColour(title), 30); }, ms);
    }

    void moveTo(QPoint coded) { QTest::mouseMove(viewport(), viewAt(coded)); }
    void pressAt(QPoint coded) { QTest::mousePress(viewport(), Qt::LeftButton, {}, viewAt(coded)); }
};

/// ffmpeg's own decode of picture n of a VOB, scaled to `size`.
QImage ffmpegPicture(const QString& vob, int n, QSize size, const QString& folder)
{
    const QString out = folder + QStringLiteral("/ref%1.png").arg(n);
    const ToolResult r = runTool(QStringLiteral("ffmpeg"),
                                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), vob,
                                  QStringLiteral("-vf"),
                                  QStringLiteral("select=eq(n\\,%1),scale=%2:%3:flags=bicubic").arg(n).arg(size.width()).arg(size.height()),
                                  QStringLiteral("-frames:v"), QStringLiteral("1"), out});
    return r.ok() ? QImage(out).convertToFormat(QImage::Format_RGB888) : QImage();
}

} // namespace

TEST(DvdWindow, CreatedEmptyWithItsControls)
{
    DvdWindowFixture f;
    DvdWindow& w = *f.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("DVD"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Zoom (100%)"));
    EXPECT_EQ(w.TrackBar1->minimum(), 25);
    EXPECT_EQ(w.TrackBar1->maximum(), 400);
    EXPECT_EQ(w.TrackBar1->tickInterval(), 25);
    EXPECT_EQ(w.Timer1->interval(), 500);
    EXPECT_EQ(w.btCapture->toolTip(), QStringLiteral("Captures a current frame"));
    // Without a disc only Open is enabled, and the buttons do nothing.
    for (QPushButton* b : {w.btCapture, w.btMenu, w.btPlay, w.btPause, w.btStop})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(w.btOpen->isEnabled());
    EXPECT_FALSE(w.btCaptureClick());
    w.btPlayClick();
    w.btStopClick();
    w.btMenuClick();
    EXPECT_TRUE(f.frames.isEmpty());
    EXPECT_EQ(w.CaptureCount, 0);
    // A cancelled open dialog changes nothing; the dialog offers the disc's IFO first.
    w.btOpenClick();
    ASSERT_EQ(f.prompts.shown.size(), 1);
    EXPECT_EQ(f.prompts.shown[0].kind, QStringLiteral("openFile"));
    EXPECT_TRUE(f.prompts.shown[0].filters.value(0).startsWith(QStringLiteral("VIDEO_TS.IFO")));
    EXPECT_FALSE(w.discOpen());
}

TEST(DvdWindow, MenuHighlightPressAndCaptureOfTheTitleAtZoom100And200)
{
    DvdWindowFixture f;
    DvdWindow& w = *f.window;
    w.resize(1400, 1100); // room for the picture at 200 %
    ASSERT_TRUE(f.openMenu(f.disc + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    EXPECT_TRUE(w.btCapture->isEnabled());

    for (int zoom : {100, 200}) {
        SCOPED_TRACE(zoom);
        w.TrackBar1->setValue(zoom);
        EXPECT_EQ(w.Label2->text(), QStringLiteral("Zoom (%1%)").arg(zoom));
        if (zoom == 200) {
            // Back to the menu: title 1 returns to it; the title menu call is quicker.
            ASSERT_TRUE(w.player().titleMenu());
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().inMenu() && w.player().highlightedButton() > 0; }, 5000));
        }
        f.moveTo(dvdMenuButton(2).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().highlightedButton() == 2; }, 3000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage p = w.ImageEnView1->image();
                const QPoint outline2 = dvdButtonOutline(2) * p.width() / 720;
                return near(p.pixelColor(outline2.x(), dvdButtonOutline(2).y()), QColor(Qt::yellow));
            },
            3000));
        const QImage lit = w.ImageEnView1->image();
        EXPECT_TRUE(near(lit.pixelColor(dvdButtonOutline(1).x() * lit.width() / 720, dvdButtonOutline(1).y()), QColor(Qt::white)));

        // A press outside the buttons does nothing.
        f.pressAt(QPoint(360, 420));
        QTest::qWait(300);
        EXPECT_TRUE(w.player().inMenu());

        f.pressAt(dvdMenuButton(2).center());
        ASSERT_TRUE(f.waitForTitle(2));
        w.btPauseClick();
        EXPECT_EQ(w.player().state(), DvdPlayer::Paused);
        QTest::qWait(100);
        ASSERT_TRUE(w.btCaptureClick());
        const auto& [picture, caption] = f.frames.last();
        EXPECT_EQ(caption, QStringLiteral("DVD_%1").arg(f.frames.size()));
        EXPECT_EQ(picture.size(), QSize(640, 480));
        const int n = readDvdBarCode(picture);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, kDvdTitleFrames);
        // Title 2's pictures follow title 1's in the title set's VOB.
        TempDir tmp;
        const QImage ref = ffmpegPicture(f.disc + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"), kDvdTitleFrames + n, QSize(640, 480), tmp.root());
        ASSERT_FALSE(ref.isNull());
        EXPECT_EQ(readDvdBarCode(ref), n);
        EXPECT_GT(psnr(picture, ref), 35.0);
        w.btPlayClick();
    }
    EXPECT_EQ(f.frames[0].second, QStringLiteral("DVD_1"));
    EXPECT_EQ(f.frames[1].second, QStringLiteral("DVD_2"));
}

TEST(DvdWindow, TheWideTitleCapturesAt853x480AndTheDiscEndsStopped)
{
    DvdWindowFixture f;
    DvdWindow& w = *f.window;
    ASSERT_TRUE(f.openMenu(f.disc));
    // Title 2 goes on to title 3, at 16:9, whose end ends the disc.
    ASSERT_TRUE(w.player().playTitle(3));
    ASSERT_TRUE(f.waitForTitle(3));
    ASSERT_TRUE(w.btCaptureClick());
    EXPECT_EQ(f.frames.last().first.size(), QSize(853, 480));
    EXPECT_GE(readDvdBarCode(f.frames.last().first), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().state() == DvdPlayer::Stopped; }, 8000));
    w.Timer1Timer();
    EXPECT_TRUE(w.btPlay->isEnabled());
    EXPECT_FALSE(w.btPause->isEnabled());
    EXPECT_FALSE(w.btStop->isEnabled());
    // Play starts the disc again from its first-play program: the menu.
    w.btPlayClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().inMenu() && w.player().state() == DvdPlayer::Running; }, 5000));
}

TEST(DvdWindow, StateTableStopMenuAndCaptionsAcrossOpenings)
{
    DvdWindowFixture f;
    DvdWindow& w = *f.window;
    QString iso;
    ASSERT_FALSE((iso = dvdFixtureIso()).isEmpty());
    ASSERT_TRUE(f.openMenu(iso));
    w.Timer1Timer();
    EXPECT_FALSE(w.btPlay->isEnabled());
    EXPECT_TRUE(w.btPause->isEnabled());
    EXPECT_TRUE(w.btStop->isEnabled());
    w.btPauseClick();
    w.Timer1Timer();
    EXPECT_TRUE(w.btPlay->isEnabled());
    EXPECT_FALSE(w.btPause->isEnabled());
    EXPECT_TRUE(w.btStop->isEnabled());
    ASSERT_TRUE(w.btCaptureClick());

    // Menu opens the disc again from its start.
    w.btMenuClick();
    EXPECT_TRUE(w.discOpen());
    EXPECT_EQ(w.player().state(), DvdPlayer::Running);
    ASSERT_TRUE(w.btCaptureClick());

    // Stop closes the disc; everything but Open is disabled again.
    w.btStopClick();
    EXPECT_FALSE(w.discOpen());
    EXPECT_TRUE(w.ImageEnView1->image().isNull());
    w.Timer1Timer();
    for (QPushButton* b : {w.btCapture, w.btMenu, w.btPlay, w.btPause, w.btStop})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();

    // A second opening (of the folder) numbers on.
    ASSERT_TRUE(f.openMenu(f.disc));
    ASSERT_TRUE(w.btCaptureClick());
    ASSERT_EQ(f.frames.size(), 3);
    EXPECT_EQ(f.frames[2].second, QStringLiteral("DVD_3"));
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error")).isEmpty());

    // The slider at 100 already: setting 100 again changes nothing; Actual Size brings 100 back.
    w.TrackBar1->setValue(150);
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Zoom (150%)"));
    EXPECT_DOUBLE_EQ(w.ImageEnView1->zoom(), 150.0);
    w.btActualSizeClick();
    EXPECT_EQ(w.TrackBar1->value(), 100);
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Zoom (100%)"));
    EXPECT_DOUBLE_EQ(w.ImageEnView1->zoom(), 100.0);
}

TEST(DvdWindow, KeysAndMenuCallsDriveTheMenus)
{
    DvdWindowFixture f;
    DvdWindow& w = *f.window;
    ASSERT_TRUE(f.openMenu(f.disc));
    const int first = w.player().highlightedButton();
    w.ImageEnView1->setFocus();
    QTest::keyClick(w.ImageEnView1, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().highlightedButton() != first; }, 2000));
    const int second = w.player().highlightedButton();
    QTest::keyClick(w.ImageEnView1, Qt::Key_Return);
    ASSERT_TRUE(f.waitForTitle(second));
    // The title menu, and the root menu (this disc has none: the title menu stands in), lead back.
    w.TitleMenuClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().inMenu() && w.player().highlightedButton() > 0; }, 5000));
    QTest::keyClick(w.ImageEnView1, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.player().inMenu(); }, 5000));
    w.RootMenuClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().inMenu(); }, 5000));
}

TEST(DvdWindow, LeavingForAnotherWindowOfTheProgramPauses)
{
    DvdWindowFixture f;
    DvdWindow& w = *f.window;
    ASSERT_TRUE(f.openMenu(f.disc));
    QWidget other;
    other.show();
    (void)QTest::qWaitForWindowExposed(&other);
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.btPlayClick(); // showing the other window paused it already
    EXPECT_EQ(w.player().state(), DvdPlayer::Running);
    // Another program becoming active leaves no window of ours active: the disc plays on.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(w.player().state(), DvdPlayer::Running);
    QApplication::setActiveWindow(&w);
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(w.player().state(), DvdPlayer::Paused);
    w.btPlayClick();
    // Closing the window pauses it too, and only hides it.
    w.close();
    EXPECT_EQ(w.player().state(), DvdPlayer::Paused);
    EXPECT_TRUE(w.discOpen());
}

TEST(DvdWindow, EveryDamagedDiscGivesOneErrorNamingItAndNoDisc)
{
    DvdWindowFixture f;
    DvdWindow& w = *f.window;
    TempDir tmp;
    // The information file and its backup copy are damaged alike: libdvdread falls back on the
    // backup when only the information file is damaged.
    auto both = [](const QString& ts, const std::function<void(const QString&)>& damage) {
        damage(ts + QStringLiteral("/VIDEO_TS.IFO"));
        damage(ts + QStringLiteral("/VIDEO_TS.BUP"));
    };
    const struct {
        const char* name;
        std::function<void(const QString& ts)> damage;
        const char* reason;
    } cases[] = {
        {"truncated", [&](const QString& ts) { both(ts, [](const QString& f) { QFile(f).resize(5000); }); }, "navigation"},
        {"flipped", [&](const QString& ts) {
             both(ts, [](const QString& f) {
                 QByteArray b = readAll(f);
                 for (int i = 0; i < 64; ++i)
                     b[i] = char(~b[i]);
                 writeAll(f, b);
             });
         }, "navigation"},
        {"emptyifo", [&](const QString& ts) { both(ts, [](const QString& f) { QFile(f).resize(0); }); }, "navigation"},
        {"nomenuvob", [](const QString& ts) { QFile::remove(ts + QStringLiteral("/VIDEO_TS.VOB")); }, ""},
        {"textifo", [](const QString& ts) {
             QDir(ts).removeRecursively();
             QDir().mkpath(ts);
             writeAll(ts + QStringLiteral("/VIDEO_TS.IFO"), QByteArray("This is a text file, not a DVD.\n").repeated(100));
         }, "navigation"},
        {"encrypted", [](const QString& ts) {
             // Set the scrambling bits of every video pack of the menu, as a CSS disc read without a
             // decryption library gives them.
             const QString vob = ts + QStringLiteral("/VIDEO_TS.VOB");
             QByteArray b = readAll(vob);
             for (int at = 0; at + 2048 <= b.size(); at += 2048)
                 if (b.mid(at, 4) == QByteArray("\0\0\1\xba", 4) && quint8(b[at + 17]) == 0xe0)
                     b[at + 20] = char(quint8(b[at + 20]) | 0x10);
             writeAll(vob, b);
         }, "encrypted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = tmp.path(QLatin1String(c.name));
        ASSERT_TRUE(copyDvdFixture(root));
        c.damage(root + QStringLiteral("/VIDEO_TS"));
        f.prompts.shown.clear();
        EXPECT_FALSE(w.OpenDisc(root + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
        const QStringList errors = f.prompts.texts(QStringLiteral("error"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.name))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.reason))) << errors[0].toStdString();
        EXPECT_FALSE(w.discOpen());
        EXPECT_FALSE(w.btCaptureClick());
    }
    // A title set's missing VOB shows when its title plays: one error, and the window has no disc.
    const QString root = tmp.path(QStringLiteral("novtsvob"));
    ASSERT_TRUE(copyDvdFixture(root));
    QFile::remove(root + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"));
    f.prompts.shown.clear();
    ASSERT_TRUE(f.openMenu(root));
    f.pressAt(dvdMenuButton(1).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.prompts.texts(QStringLiteral("error")).isEmpty(); }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error")).value(0).contains(QStringLiteral("novtsvob")));
    EXPECT_FALSE(w.discOpen());
}
