// The FFmpeg player engine on a 2-minute 1920x1080 H.264 clip at 25 fps with a keyframe every
// 10 s: one exact seek into the middle of a GOP, steps forward and back, opening a file up to
// its first picture, and the processor time taken by playing in real time.
// bench/compare_grab.sh compares sampling a range with the ffmpeg program; bench/media_clips.sh
// runs this program on the three benchmark clips.
//
// The clip is taken from FW_BENCH_CLIP, else made with ffmpeg on first use (x264 ultrafast, the
// cheapest H.264 to decode). FW_BENCH_CACHE_MB sets the decoded-frame cache's bound and
// FW_BENCH_SKIP=0 stops skipping non-reference pictures; both at 0 give the decoder without
// either, which decodes every picture from the keyframe on each seek.

#include "platform/imaging/ImageMemory.h"
#include "platform/media/player/FfmpegPlayer.h"
#include "platform/media/player/MediaPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

using namespace fw::media;

namespace {

QString clipPath()
{
    const QString fromEnv = qEnvironmentVariable("FW_BENCH_CLIP");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-clip-1080p-120s-g250-ultrafast.mp4");
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "making %s with ffmpeg...\n", qPrintable(path));
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=120"), QStringLiteral("-c:v"),
                           QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-g"),
                           QStringLiteral("250"), QStringLiteral("-sc_threshold"), QStringLiteral("0"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p"), path});
    }
    return path;
}

std::unique_ptr<FfmpegPlayer> connected(const QString& path)
{
    auto player = std::make_unique<FfmpegPlayer>();
    player->setInputFile(path);
    player->setFrameGrabbing(true);
    player->setRenderAudio(true);
    bool ok = false;
    const int megabytes = qEnvironmentVariableIntValue("FW_BENCH_CACHE_MB", &ok);
    if (ok)
        player->setFrameCacheLimit(std::int64_t(megabytes) << 20);
    if (qEnvironmentVariable("FW_BENCH_SKIP") == QLatin1String("0"))
        player->setSkipNonReference(false);
    if (!player->connectPlayer()) {
        std::fprintf(stderr, "%s\n", qPrintable(player->lastError()));
        return nullptr;
    }
    return player;
}

/// One frame's duration, as the player window steps in frame format.
MediaTime frameStep(const MediaPlayer& player)
{
    return player.frameCount() > 0 ? player.duration() / player.frameCount() : kUnitsPerSecond / 25;
}

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

/// The value below which the given share of the sorted values lie (nearest rank).
double percentile(std::vector<double> v, double share)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::max(1.0, std::ceil(share * double(v.size()))));
    return v[std::min(rank, v.size()) - 1];
}

/// Resident memory of the process in MiB.
double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / double(1 << 20);
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// Times `work` on a newly opened player (after `prepare`), once per iteration: wall time as
/// the iteration's time, and counters with the medians over the iterations of the wall and
/// processor time (all threads) divided by `steps`, of the pictures decoded, and of the
/// resident memory the player holds afterwards (from before it opened the file).
template <typename Prepare, typename Work>
void timeOnFreshPlayer(benchmark::State& state, int steps, Prepare prepare, Work work)
{
    std::vector<double> wall, cpu, decoded, memory;
    for (auto _ : state) {
        const double rss0 = residentMiB();
        auto player = connected(clipPath());
        if (!player) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        prepare(*player);
        const std::int64_t decoded0 = player->decoderStats().decodedFrames;
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuSeconds();
        work(*player);
        cpu.push_back(1000.0 * (cpuSeconds() - c0) / steps);
        wall.push_back(msSince(t0) / steps);
        decoded.push_back(double(player->decoderStats().decodedFrames - decoded0));
        memory.push_back(residentMiB() - rss0);
        state.SetIterationTime(wall.back() * steps / 1000.0);
    }
    state.counters["ms_per_step"] = percentile(wall, 0.5);
    state.counters["cpu_ms_per_step"] = percentile(cpu, 0.5);
    state.counters["decoded_frames"] = percentile(decoded, 0.5);
    state.counters["player_mib"] = percentile(memory, 0.5);
}

/// One exact seek to 57.3 s (7.3 s past the keyframe at 50 s: 183 frames to reach, one
/// converted), each time on a newly opened file so no decoded picture is reused.
void BM_SeekTo57_3(benchmark::State& state)
{
    timeOnFreshPlayer(state, 1, [](FfmpegPlayer&) {}, [](FfmpegPlayer& p) {
        p.seekAndWait(573 * kUnitsPerSecond / 10);
        benchmark::DoNotOptimize(p.currentFrame());
    });
}
BENCHMARK(BM_SeekTo57_3)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

/// Stepping forward 1 s at a time inside a GOP (51 s, 52 s, ... 59 s from 50 s): each step
/// decodes the 25 frames in between instead of going back to the keyframe.
void BM_StepForward1s(benchmark::State& state)
{
    timeOnFreshPlayer(state, 9, [](FfmpegPlayer& p) { p.seekAndWait(50 * kUnitsPerSecond); }, [](FfmpegPlayer& p) {
        for (int s = 51; s <= 59; ++s)
            p.seekAndWait(s * kUnitsPerSecond);
    });
}
BENCHMARK(BM_StepForward1s)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

/// Stepping back 1 s at a time (59 s, 58 s, ... 51 s) from the keyframe at 60 s, on a newly
/// opened file each time. Without the cache every step decodes from the keyframe at 50 s.
void BM_StepBack1s(benchmark::State& state)
{
    timeOnFreshPlayer(state, 9, [](FfmpegPlayer& p) { p.seekAndWait(60 * kUnitsPerSecond); }, [](FfmpegPlayer& p) {
        for (int s = 59; s >= 51; --s)
            p.seekAndWait(s * kUnitsPerSecond);
    });
}
BENCHMARK(BM_StepBack1s)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

/// Holding the step-back button in frame format from the last frame of the GOP from 50 s to
/// 60 s down to its keyframe (249 steps, or FW_BENCH_STEPS), on a newly opened file. The first step may decode its
/// segment; median_ms and p95_ms are those of the steps after it (wall time), cpu_median_ms
/// and cpu_p95_ms the processor time of all the process's threads in them (less disturbed on a
/// busy machine). peak_growth_mib is the most resident memory the walk added to the player.
void BM_StepBackOneFrame(benchmark::State& state)
{
    for (auto _ : state) {
        auto player = connected(clipPath());
        if (!player) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        const MediaTime step = frameStep(*player);
        const int maxSteps = qEnvironmentVariableIsSet("FW_BENCH_STEPS") ? qEnvironmentVariableIntValue("FW_BENCH_STEPS") : 1 << 30;
        player->seekAndWait(60 * kUnitsPerSecond - step); // the last frame before 60 s
        const double rss0 = residentMiB();
        double peak = rss0;
        const std::int64_t decoded0 = player->decoderStats().decodedFrames;
        std::vector<double> times, cpu;
        double total = 0;
        for (MediaTime p = player->position(); p - step >= 50 * kUnitsPerSecond && int(times.size()) < maxSteps;
             p = player->position()) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = cpuSeconds();
            player->seekAndWait(p - step);
            benchmark::DoNotOptimize(player->currentFrame());
            times.push_back(msSince(t0));
            cpu.push_back(1000.0 * (cpuSeconds() - c0));
            total += times.back();
            peak = std::max(peak, residentMiB());
        }
        state.SetIterationTime(total / 1000.0);
        const DecoderStats stats = player->decoderStats();
        const std::vector<double> after(times.begin() + std::min<size_t>(1, times.size()), times.end());
        const std::vector<double> cpuAfter(cpu.begin() + std::min<size_t>(1, cpu.size()), cpu.end());
        state.counters["steps"] = double(times.size());
        state.counters["first_ms"] = times.empty() ? 0 : times.front();
        state.counters["median_ms"] = percentile(after, 0.5);
        state.counters["p95_ms"] = percentile(after, 0.95);
        state.counters["max_ms"] = percentile(after, 1.0);
        state.counters["cpu_median_ms"] = percentile(cpuAfter, 0.5);
        state.counters["cpu_p95_ms"] = percentile(cpuAfter, 0.95);
        state.counters["decoded_frames"] = double(stats.decodedFrames - decoded0);
        state.counters["cache_mib"] = double(stats.cachedBytes) / double(1 << 20);
        state.counters["cache_limit_mib"] = double(stats.cacheLimit) / double(1 << 20);
        state.counters["peak_growth_mib"] = peak - rss0;
    }
}
BENCHMARK(BM_StepBackOneFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

/// Memory while stepping anywhere: one frame back over three GOP boundaries (from 79.96 s to
/// 49 s, 775 steps), then jumps back and forth across the clip. peak_growth_mib is the most
/// resident memory the player held (from before it opened the file), against the cache's
/// bound plus the player's own (player_mib of BM_SeekTo57_3 without the cache).
void BM_MemoryWhileStepping(benchmark::State& state)
{
    for (auto _ : state) {
        const double rss0 = residentMiB();
        auto player = connected(clipPath());
        if (!player) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        const MediaTime step = frameStep(*player);
        double peak = rss0;
        player->seekAndWait(80 * kUnitsPerSecond - step);
        for (MediaTime p = player->position(); p - step >= 49 * kUnitsPerSecond; p = player->position()) {
            player->seekAndWait(p - step);
            peak = std::max(peak, residentMiB());
        }
        for (int s : {110, 5, 95, 33, 57, 56, 119, 1})
            for (int k = 0; k < 30; ++k) {
                player->seekAndWait(s * kUnitsPerSecond - k * step);
                peak = std::max(peak, residentMiB());
            }
        const DecoderStats stats = player->decoderStats();
        state.counters["peak_growth_mib"] = peak - rss0;
        state.counters["cache_mib"] = double(stats.cachedBytes) / double(1 << 20);
        state.counters["cache_limit_mib"] = double(stats.cacheLimit) / double(1 << 20);
        state.counters["hits"] = double(stats.cacheHits);
    }
}
BENCHMARK(BM_MemoryWhileStepping)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

/// Open the file, build the decoder and have the first picture as an image.
void BM_OpenToFirstFrame(benchmark::State& state)
{
    const QString path = clipPath();
    for (auto _ : state) {
        auto player = connected(path);
        if (!player || player->currentFrame().isNull()) {
            state.SkipWithError("no first frame");
            return;
        }
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

/// Processor time while playing in real time for 10 s, every frame converted and announced,
/// as a percentage of one core.
void BM_PlayRealTime10s(benchmark::State& state)
{
    auto player = connected(clipPath());
    if (!player) {
        state.SkipWithError("cannot open the clip");
        return;
    }
    int frames = 0;
    QObject::connect(player.get(), &MediaPlayer::newFrame, [&frames, &player] { frames += !player->currentFrame().isNull(); });
    player->seekAndWait(20 * kUnitsPerSecond);
    for (auto _ : state) {
        const double cpu0 = cpuSeconds();
        const MediaTime from = player->position();
        QEventLoop loop;
        QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        player->run();
        loop.exec();
        player->pause();
        const double cpu = cpuSeconds() - cpu0;
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / 10.0;
        state.counters["frames_shown"] = frames;
        state.counters["media_seconds_played"] = double(player->position() - from) / kUnitsPerSecond;
    }
}
BENCHMARK(BM_PlayRealTime10s)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Pictures always in their own mappings, given back when freed, so that resident memory
    // follows what the player holds (glibc otherwise keeps freed pictures in its heap). Each
    // picture kept then costs fresh pages; FW_BENCH_MALLOC=app keeps freed memory for reuse as
    // the programs do (resident memory then tells peaks only).
    if (qEnvironmentVariable("FW_BENCH_MALLOC") == QLatin1String("app"))
        fw::imaging::keepImageMemory();
    else
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
