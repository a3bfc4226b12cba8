// A range Save of 100 frames in the player window, on the real FFmpeg player: a 1280x720
// H.264 clip (25 fps, a keyframe every second) sampled once a second from 0:00:00 to 0:01:39,
// each sample written as a JPEG (quality 90) or a BMP file into a folder on the build disk.
// Whole runs in wall-clock time (the disk flushes are what this measures); the median of the
// repetitions is the figure to read.

#include "platform/imaging/ImageMemory.h"
#include "platform/media/player/MediaPlayer.h"
#include "support/BenchPrompts.h"
#include "video/PlayerWindow.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <unistd.h>

namespace {

/// The clip, made once with the ffmpeg program and kept beside the benchmark.
QString clip()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/range-save-720p-101s.mp4");
    if (!QFileInfo::exists(path)) {
        const int rc = QProcess::execute(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=101", "-c:v", "libx264",
             "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", path});
        if (rc != 0)
            return {};
    }
    return path;
}

void BM_RangeSave100(benchmark::State& state)
{
    const QString video = clip();
    if (video.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    fw::bench::BenchPrompts prompts;
    prompts.saveType = int(state.range(0)); // 0 BMP, 1 JPEG
    PlayerWindow::Services services;
    services.prompts = &prompts;
    services.videoFileName = [video] { return video; };
    services.aviFrameCount = [](const QString&) { return 0u; };
    PlayerWindow window(fw::media::createPlayer(), std::move(services));
    window.show();
    window.Open();
    window.OnPauseButton();
    QApplication::processEvents();
    window.VEdit1->setText(QStringLiteral("0"));
    window.VEdit6->setText(QStringLiteral("0"));
    window.VEdit7->setText(QStringLiteral("0"));
    window.VEdit8->setText(QStringLiteral("0"));
    window.VEdit9->setText(QStringLiteral("1"));
    window.VEdit10->setText(QStringLiteral("39"));
    window.VSamplingValueTime->setValue(1);

    // On the disk of the build folder, never a memory file system.
    const QString base = QCoreApplication::applicationDirPath() + QStringLiteral("/range-save-out");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(base).removeRecursively();
        QDir().mkpath(base);
        ::sync(); // start each run with nothing of the previous one waiting to be written
        prompts.savePath = base + QStringLiteral("/clip_mp4");
        state.ResumeTiming();
        window.Capture_Save(window.VbtRangeSave);
        state.PauseTiming();
        const int files = int(QDir(base).entryList(QDir::Files).size());
        if (files != 100 || prompts.messages != 0) {
            state.SkipWithError("the range save did not write 100 files");
            break;
        }
        state.ResumeTiming();
    }
    QDir(base).removeRecursively();
    state.SetLabel(state.range(0) == 0 ? "1280x720 BMP" : "1280x720 JPEG q90");
}
BENCHMARK(BM_RangeSave100)->Arg(1)->Arg(0)->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    fw::imaging::keepImageMemory();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
