// The transition generator ("Add") and the effects window's rendering.
//
// BM_Add/EFFECT/HEIGHT: one "Add" on a project of two images at 1920x1080 or 640x360, from
// reading the two project image files to the ninth transition file written in the working
// folder (a temporary folder, usually in the page cache: what the user waits for after the
// click). The aim is every effect within 100 ms at 1080p on one core.
// BM_Steps/EFFECT: the nine steps of one effect at 1080p in memory (the effect's own share).
// BM_EffectsWindow/EFFECT: the effects window's eleven 150x109 frames of one effect.
// Whole-process comparison with ffmpeg's xfade filter: bench/compare_xfade.sh.
#include "gif/EffectsDemo.h"
#include "gif/GifProject.h"
#include "gif/ProjectCommands.h"
#include "gif/RandomGenerator.h"
#include "gif/TransitionEffects.h"
#include "gif/TransitionGenerator.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

using namespace fw::gif;

namespace {

/// A photograph-like picture: smooth gradients with some noise, so no effect meets flat data.
QImage picture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_BGR888);
    unsigned state = unsigned(seed) * 2654435761u;
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 28) - 8;
            row[3 * x] = uchar(std::clamp(x * 255 / width + noise, 0, 255));
            row[3 * x + 1] = uchar(std::clamp(y * 255 / height + noise, 0, 255));
            row[3 * x + 2] = uchar(std::clamp(128 + int(100 * std::sin((x + y * seed) * 0.01)) + noise, 0, 255));
        }
    }
    return image;
}

void BM_Add(benchmark::State& state)
{
    const int effect = int(state.range(0));
    const int height = int(state.range(1));
    const int width = height * 16 / 9;
    QTemporaryDir dir;
    const QString work = dir.path() + QLatin1Char('/');
    GifProject project(work);
    addPicture(project, picture(width, height, 1), 0);
    addPicture(project, picture(width, height, 2), project.count());
    RandomGenerator random;
    GenerationHooks hooks;
    hooks.effect = [effect] { return effect; };
    for (auto _ : state) {
        const CommandResult result = generateTransition(project, 0, random, hooks);
        if (result.added != 9)
            state.SkipWithError("the transition was not written");
        state.PauseTiming();
        for (int i = 9; i >= 1; --i) {
            QFile::remove(project.entryImagePath(i));
            project.removeEntry(i);
        }
        state.ResumeTiming();
    }
    state.SetLabel(transitionEffectNames().at(effect).toStdString());
}

void addArguments(benchmark::internal::Benchmark* b)
{
    for (int height : {1080, 360})
        for (int effect = 0; effect < kTransitionEffectCount; ++effect)
            b->Args({effect, height});
}

BENCHMARK(BM_Add)->Apply(addArguments)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

/// The nine steps of one effect at 1920x1080 in memory, without reading or writing files:
/// how much of an "Add" is the effect's own work.
void BM_Steps(benchmark::State& state)
{
    const int effect = int(state.range(0));
    const QImage A = picture(1920, 1080, 1), B = picture(1920, 1080, 2);
    QImage C(A.size(), QImage::Format_BGR888);
    C.fill(Qt::white);
    QImage R = A.copy();
    RandomGenerator random;
    for (auto _ : state) {
        std::int64_t T = 0;
        for (int L = 1; L <= 9; ++L)
            applyTransitionStep(R, A, B, C, 10, L, effect, T, random);
        benchmark::DoNotOptimize(R.constBits());
    }
    state.SetLabel(transitionEffectNames().at(effect).toStdString());
}

BENCHMARK(BM_Steps)->DenseRange(0, kTransitionEffectCount - 1)->Unit(benchmark::kMillisecond);

void BM_EffectsWindow(benchmark::State& state)
{
    const int effect = int(state.range(0));
    EffectsDemo demo;
    RandomGenerator random;
    for (auto _ : state) {
        for (int L = 0; L < EffectsDemo::kFrames; ++L)
            benchmark::DoNotOptimize(demo.renderFrame(L, effect, random));
    }
    state.SetLabel(transitionEffectNames().at(effect).toStdString());
}

BENCHMARK(BM_EffectsWindow)->DenseRange(0, kTransitionEffectCount - 1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
