// The DVD engine and the media grabber's engine paths on discs and files made on first use:
// - a disc of one 30 s NTSC 4:3 title (MPEG-2 at 5 Mb/s, AC-3) that the first-play program
//   starts at once, as a folder and as an image (ffmpeg, dvdauthor, genisoimage);
// - the media grabber's files: 30 s of 1920x1080 and of 640x480 Windows Media Video 8.
// Measured: open to first picture, processor time while a title plays in real time beside the
// ffmpeg program decoding the title's VOB as fast as it can (`ffmpeg -i VTS_01_1.VOB -f null -`,
// scaled to the title's length), and Capture to a frame in the strip (picture, frame file and
// thumbnail). bench/media_bench.cpp has the video player window's figures to set beside them.

#include "platform/media/dvd/DvdPlayer.h"
#include "platform/media/player/MediaPlayer.h"
#include "store/FrameStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

using namespace fw::media;

namespace {

constexpr int kTitleSeconds = 30;

QString benchDir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/bench-dvd"); }

bool sh(const QString& command)
{
    return QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}) == 0;
}

/// The disc folder (holding VIDEO_TS) and its image, made on first use.
QString discPath(bool image)
{
    const QString dir = benchDir();
    const QString disc = dir + QStringLiteral("/DISC");
    const QString iso = dir + QStringLiteral("/disc.iso");
    if (!QFileInfo::exists(disc + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) {
        std::fprintf(stderr, "making the benchmark disc in %s...\n", qPrintable(dir));
        QDir().mkpath(dir);
        const QString xml = QStringLiteral(
            "<dvdauthor dest=\"DISC\"><vmgm><fpc>jump title 1;</fpc></vmgm><titleset><titles>"
            "<video format=\"ntsc\" aspect=\"4:3\"/><audio format=\"ac3\" lang=\"en\"/>"
            "<pgc><vob file=\"title.mpg\"/><post>exit;</post></pgc></titles></titleset></dvdauthor>");
        QFile f(dir + QStringLiteral("/dvd.xml"));
        if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) < 0)
            return {};
        f.close();
        const bool ok = sh(QStringLiteral("cd '%1' && rm -rf DISC && ffmpeg -v error -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=%2 "
                                          "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=%2 -target ntsc-dvd -aspect 4:3 "
                                          "-b:v 5000k title.mpg && VIDEO_FORMAT=NTSC dvdauthor -x dvd.xml >/dev/null 2>&1 && rm -f disc.iso")
                               .arg(dir)
                               .arg(kTitleSeconds));
        if (!ok)
            return {};
    }
    if (image && !QFileInfo::exists(iso) && !sh(QStringLiteral("genisoimage -quiet -dvd-video -o '%1' '%2'").arg(iso, disc)))
        return {};
    return image ? iso : disc;
}

QString wmvPath(const char* size)
{
    const QString path = benchDir() + QStringLiteral("/clip-%1.wmv").arg(QLatin1String(size));
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(benchDir());
        sh(QStringLiteral("ffmpeg -v error -y -f lavfi -i testsrc2=size=%1:rate=25:duration=%2 -c:v wmv2 -b:v 8000k '%3'")
               .arg(QLatin1String(size))
               .arg(kTitleSeconds)
               .arg(path));
    }
    return path;
}

double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// Open the disc and have its first picture shown.
void BM_DvdOpenToFirstPicture(benchmark::State& state)
{
    const QString path = discPath(state.range(0) == 1);
    if (path.isEmpty()) {
        state.SkipWithError("cannot make the disc");
        return;
    }
    for (auto _ : state) {
        DvdPlayer player;
        player.setRenderAudio(true);
        if (!player.open(path)) {
            state.SkipWithError(qPrintable(player.lastError()));
            return;
        }
        benchmark::DoNotOptimize(player.currentPicture());
        state.PauseTiming();
        player.disconnectDisc();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 1 ? "image file" : "disc folder");
}
BENCHMARK(BM_DvdOpenToFirstPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

/// Processor time while the title plays in real time for 10 s (every picture converted and
/// announced), as a percentage of one core.
void BM_DvdPlayRealTime10s(benchmark::State& state)
{
    const QString path = discPath(false);
    DvdPlayer player;
    player.setRenderAudio(true);
    if (path.isEmpty() || !player.open(path)) {
        state.SkipWithError("cannot open the disc");
        return;
    }
    int pictures = 0;
    QObject::connect(&player, &DvdPlayer::newPicture, [&] { pictures += !player.currentPicture().isNull(); });
    for (auto _ : state) {
        const double cpu0 = cpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["cpu_percent_of_one_core"] = 100.0 * (cpuSeconds() - cpu0) / 10.0;
        state.counters["pictures_shown"] = pictures;
    }
}
BENCHMARK(BM_DvdPlayRealTime10s)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

/// The peer: the ffmpeg program decoding the title's VOB as fast as it can; its processor time
/// per second of video, as the percentage of one core that decoding in real time would take.
void BM_FfmpegDecodeVob(benchmark::State& state)
{
    const QString disc = discPath(false);
    for (auto _ : state) {
        const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
        QProcess::execute(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                     disc + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"), QStringLiteral("-f"),
                                                     QStringLiteral("null"), QStringLiteral("-")});
        state.counters["cpu_percent_of_one_core_at_real_time"] = 100.0 * (cpuSeconds(RUSAGE_CHILDREN) - cpu0) / kTitleSeconds;
    }
}
BENCHMARK(BM_FfmpegDecodeVob)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

/// Capture: the picture shown, into the frame strip (frame file and thumbnail).
void BM_DvdCaptureToStrip(benchmark::State& state)
{
    const QString path = discPath(false);
    DvdPlayer player;
    player.setRenderAudio(false);
    if (path.isEmpty() || !player.open(path)) {
        state.SkipWithError("cannot open the disc");
        return;
    }
    QTemporaryDir work;
    fw::store::FrameStore store(work.path() + QLatin1Char('/'));
    int n = 0;
    for (auto _ : state) {
        const QImage picture = player.currentPicture();
        if (!store.AppendFrame(picture, QStringLiteral("DVD_%1").arg(++n))) {
            state.SkipWithError("cannot store the frame");
            return;
        }
    }
}
BENCHMARK(BM_DvdCaptureToStrip)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

/// The media grabber: open a WMV file to its first frame (as the player window's engine does).
void BM_GrabberOpenToFirstFrame(benchmark::State& state)
{
    const QString path = wmvPath(state.range(0) == 1 ? "1920x1080" : "640x480");
    for (auto _ : state) {
        auto player = createPlayer();
        player->setInputFile(path);
        player->setFrameGrabbing(true);
        player->setRenderAudio(true);
        if (!player->connectPlayer() || player->currentFrame().isNull()) {
            state.SkipWithError("no first frame");
            return;
        }
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 1 ? "WMV 1920x1080" : "WMV 640x480");
}
BENCHMARK(BM_GrabberOpenToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

/// The media grabber's Capture: the next 1920x1080 frame while playing, into the strip.
void BM_GrabberCaptureToStrip(benchmark::State& state)
{
    auto player = createPlayer();
    player->setInputFile(wmvPath("1920x1080"));
    player->setFrameGrabbing(true);
    player->setRenderAudio(false);
    if (!player->connectPlayer()) {
        state.SkipWithError("cannot open the file");
        return;
    }
    QTemporaryDir work;
    fw::store::FrameStore store(work.path() + QLatin1Char('/'));
    player->run();
    int n = 0;
    for (auto _ : state) {
        // Served by the next frame: the wait for it (at most a frame interval while decoding
        // keeps up) is not counted; storing the frame is.
        state.PauseTiming();
        QEventLoop loop;
        QObject::connect(player.get(), &MediaPlayer::newFrame, &loop, &QEventLoop::quit);
        loop.exec();
        state.ResumeTiming();
        if (!store.AppendFrame(player->currentFrame(), QStringLiteral("clip[%1]").arg(++n))) {
            state.SkipWithError("cannot store the frame");
            return;
        }
    }
    player->disconnectPlayer();
}
BENCHMARK(BM_GrabberCaptureToStrip)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
