// The AVI writer with Microsoft Video 1 at 1920x1080, as a camera recording feeds it:
// photo-like frames (gradient, moving bars, fresh sensor noise each frame). Measures
//  - the sustained encoding rate, on one encoder and on key-frame-started stretches encoded
//    side by side (threads:N), in ms per frame;
//  - what appendFrame() costs the calling (UI) thread while the queue has room (the first
//    call also opens the encoder and writes the header);
//  - processor time per frame over all threads, steadier than the rate on a busy machine.
// The sustained rate bounds what a live recording can keep: frames offered faster than this
// make wouldBlock() true, and the camera decides what to leave out.

#include "platform/media/avi/AviWriter.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

using namespace fw::media;

namespace {

constexpr int kFrames = 52; // two key-frame intervals of the encoder

std::vector<QImage> cameraFrames(QSize size, int count)
{
    std::vector<QImage> frames;
    std::uint32_t seed = 12345;
    for (int k = 0; k < count; ++k) {
        QImage image(size, QImage::Format_BGR888);
        for (int y = 0; y < size.height(); ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < size.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                const bool bar = ((x + 16 * k) / 120) % 2 == 0 && y > size.height() / 3 && y < size.height() / 2;
                const int r = bar ? 220 : x * 255 / size.width();
                const int g = bar ? 200 : y * 255 / size.height();
                const int b = bar ? 40 : 128;
                row[3 * x + 0] = uchar(std::clamp(b + noise, 0, 255));
                row[3 * x + 1] = uchar(std::clamp(g + noise, 0, 255));
                row[3 * x + 2] = uchar(std::clamp(r + noise, 0, 255));
            }
        }
        frames.push_back(image);
    }
    return frames;
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

const std::vector<QImage>& frames1080p()
{
    static const std::vector<QImage> frames = cameraFrames(QSize(1920, 1080), 8);
    return frames;
}

void BM_Msvc1080pSustained(benchmark::State& state)
{
    const auto& frames = frames1080p();
    QTemporaryDir dir;
    double seconds = 0;
    double cpu = 0;
    double firstAppend = 0;
    double appendMax = 0;
    double appendTotal = 0;
    int appendCalls = 0;
    for (auto _ : state) {
        AviWriterSettings settings;
        settings.framesPerSecond = 15;
        settings.threads = int(state.range(0));
        AviWriter writer;
        if (!writer.create(dir.filePath(QStringLiteral("camera.avi")), settings)) {
            state.SkipWithError(qPrintable(writer.lastError()));
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        for (int k = 0; k < kFrames; ++k) {
            const bool room = !writer.wouldBlock();
            const auto t0 = std::chrono::steady_clock::now();
            writer.appendFrame(frames[size_t(k) % frames.size()]);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (k == 0) {
                firstAppend = std::max(firstAppend, took); // sets up the encoder and writes the header
            } else if (room) {
                appendMax = std::max(appendMax, took);
                appendTotal += took;
                ++appendCalls;
            }
        }
        if (!writer.close()) {
            state.SkipWithError(qPrintable(writer.lastError()));
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds() - cpuStart;
    }
    state.counters["ms_per_frame"] = 1000.0 * seconds / (double(state.iterations()) * kFrames);
    state.counters["frames_per_s"] = double(state.iterations()) * kFrames / seconds;
    state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / (double(state.iterations()) * kFrames);
    state.counters["first_append_us"] = 1e6 * firstAppend;
    state.counters["append_mean_us"] = appendCalls ? 1e6 * appendTotal / appendCalls : 0;
    state.counters["append_max_us"] = 1e6 * appendMax;
}
BENCHMARK(BM_Msvc1080pSustained)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
