// The GIF animator's preview.
//
// BM_PreviewStart: pressing "Preview" on a project of 50 images of 640x360 until the player
// plays: every project image read from the working folder, composed and handed to the player.
// BM_PlaybackTiming: 100 images of 40 ms played once on the multi-image player; the time
// from play() to its finished() signal should be 4.00 s within 10 ms (the label shows the
// error of each run). Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "gif/GifAnimatorPage.h"
#include "gif/ProjectImages.h"
#include "gif/RandomGenerator.h"
#include "platform/widgets/MultiImagePlayer.h"
#include "store/FrameStore.h"
#include "support/BenchPrompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace fw::gif;

namespace {

QImage pattern(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uchar(x + seed * 5);
            row[3 * x + 1] = uchar(y * 2 + seed);
            row[3 * x + 2] = uchar((x ^ y) + seed * 3);
        }
    }
    return image;
}

void BM_PreviewStart(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString work = dir.path() + QLatin1Char('/');
    fw::store::FrameStore store(work);
    fw::bench::BenchPrompts prompts;
    RandomGenerator random;
    QProgressBar progress;
    GifAnimatorPage::Links links;
    links.store = &store;
    links.progress = &progress;
    links.prompts = &prompts;
    links.random = &random;
    GifAnimatorPage page(links);
    page.resize(1000, 600);
    page.show();
    GifProject& project = page.project();
    project.setGlobalSize(640, 360);
    for (int i = 0; i < 50; ++i) {
        const std::optional<int> n = writeNewProjectImage(project, pattern(640, 360, i), nullptr);
        if (!n) {
            state.SkipWithError("cannot write the project images");
            return;
        }
        project.appendEntry(*n);
    }
    page.syncFromProject();
    for (auto _ : state) {
        page.btGIFpreview->setChecked(true);
        page.btGIFpreviewClick();
        if (page.GIFpreview->count() != 50 || !page.GIFpreview->isPlaying())
            state.SkipWithError("the preview did not start");
        state.PauseTiming();
        page.StopPreview();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_PlaybackTiming(benchmark::State& state)
{
    fw::widgets::MultiImagePlayer player;
    player.resize(320, 240);
    player.show();
    const QImage a = pattern(320, 240, 1), b = pattern(320, 240, 2);
    for (int i = 0; i < 100; ++i)
        player.appendImage(i % 2 ? b : a, 40);
    double worst = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&player, &fw::widgets::MultiImagePlayer::finished, &loop, &QEventLoop::quit);
        player.setCurrentIndex(0);
        QElapsedTimer clock;
        clock.start();
        player.play();
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        worst = std::max(worst, std::abs(ms - 4000.0));
        state.SetIterationTime(ms / 1000.0);
    }
    state.SetLabel("largest error " + std::to_string(int(std::lround(worst))) + " ms");
}
BENCHMARK(BM_PlaybackTiming)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
