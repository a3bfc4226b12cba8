// The camera windows' paths users wait on or that run on every frame:
//
//  - Press to picture: Capture pressed in the camera window on a 1920x1080 pattern camera
//    running at 30 frames a second until the frame is in the frame strip (a real frame store
//    writing its BMP frame file), and Save pressed until the PNG file is written.
//  - Live picture: processor time, as a percentage of one core, while a Motion JPEG file is
//    read in real time through the camera's read/decode/convert path and every frame is
//    previewed in a 640x360 view, beside the ffmpeg program decoding the same file in real
//    time (-re, to the null muxer).
//  - Detector: the work per frame of the motion detector (store, compare, graph, stamp) at
//    640x480 and 1920x1080 without writing, and with Microsoft Video 1 writing at 320x240;
//    and the sustained msvc rate at 1920x1080, where the writer's workers set the pace.
//
// Clips and pictures are made on first use with ffmpeg and kept beside the program.

#include "camera/CameraWindow.h"
#include "camera/DateStamp.h"
#include "camera/DateTimeTexts.h"
#include "camera/ImageSimilarity.h"
#include "camera/MotionDetector.h"
#include "camera/MotionRecording.h"
#include "camera/SimilarityGraph.h"
#include "platform/media/camera/CaptureStream.h"
#include "platform/media/camera/PatternCamera.h"
#include "platform/widgets/LiveView.h"
#include "store/FrameStore.h"
#include "support/BenchPrompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

using namespace fw;

namespace {

double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QString mjpegClip(int height)
{
    const int width = height * 16 / 9;
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-mjpeg-%1p30-20s.avi").arg(height);
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "making %s with ffmpeg...\n", qPrintable(path));
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("testsrc2=size=%1x%2:rate=30:duration=20").arg(width).arg(height),
                           QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("4"),
                           QStringLiteral("-pix_fmt"), QStringLiteral("yuvj422p"), path});
    }
    return path;
}

media::PatternScript pattern(QSize size, double rate = 30)
{
    media::PatternScript s;
    s.size = size;
    s.rate = rate;
    s.scenes = {{media::PatternScene::Kind::MovingSquare, -1}};
    return s;
}

/// Runs the event loop until `done` or 5 s have passed; false on a timeout.
template <typename F>
bool waitFor(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/// The camera window on a 1080p30 pattern camera running in real time, with a real frame store.
struct LiveWindow {
    QTemporaryDir dir;
    bench::BenchPrompts prompts;
    camera::DateTimeTexts texts;
    store::FrameStore frames{dir.path() + QLatin1Char('/')};
    std::unique_ptr<camera::CameraWindow> window;

    LiveWindow()
    {
        prompts.confirmAnswer = true;
        prompts.echoErrors = true;
        auto camera = std::make_unique<media::PatternCamera>(media::PatternCamera::singleDevice(pattern({1920, 1080})));
        camera->setRealTime(true);
        camera::CameraWindow::Services services;
        services.prompts = &prompts;
        services.appendFrame = [this](const QImage& picture, const QString& caption) { return frames.AppendFrame(picture, caption); };
        services.resolution = [] { return 100; };
        services.texts = &texts;
        window = std::make_unique<camera::CameraWindow>(std::move(camera), std::move(services));
        window->show();
        window->btnOnOffClick();
        window->DirectoryEdit1->setText(dir.path());
        window->ComboBox6->setCurrentIndex(5); // PNG
        // Let the camera run a moment before the first press.
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

void BM_PressCaptureToStrip(benchmark::State& state)
{
    LiveWindow live;
    for (auto _ : state) {
        const int before = live.frames.count();
        live.window->btCaptureClick();
        if (!waitFor([&] { return live.frames.count() > before; })) {
            state.SkipWithError("no frame reached the strip");
            return;
        }
    }
}
BENCHMARK(BM_PressCaptureToStrip)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_PressSaveToPng(benchmark::State& state)
{
    LiveWindow live;
    int n = 0;
    for (auto _ : state) {
        // A new name each time (the clock has a one-second resolution).
        live.window->DateText = QStringLiteral("bench%1").arg(n++);
        const QString file = live.dir.path() + QLatin1Char('/') + live.window->DateText + QLatin1Char('_') + live.window->TimeText + QStringLiteral(".png");
        live.window->Timer1->stop();
        live.window->btSaveClick();
        if (!waitFor([&] { return QFileInfo::exists(file); })) {
            state.SkipWithError("no PNG written");
            return;
        }
    }
}
BENCHMARK(BM_PressSaveToPng)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

/// 10 s of a Motion JPEG clip read in real time through the camera path, every announced
/// frame previewed into a 640x360 view.
void BM_LivePreviewMjpeg(benchmark::State& state)
{
    const int height = int(state.range(0));
    const QString clip = mjpegClip(height);
    fw::widgets::LiveView view;
    view.resize(640, 360);
    view.show();
    for (auto _ : state) {
        media::CaptureStream stream;
        std::atomic<bool> pending{false};
        std::atomic<int> decoded{0};
        QObject context;
        media::CaptureStream::Callbacks callbacks;
        callbacks.frameReady = [&] {
            ++decoded;
            if (!pending.exchange(true))
                QMetaObject::invokeMethod(&context, [&] {
                    pending = false;
                    view.setImage(stream.preview(view.size()));
                    view.repaint();
                }, Qt::QueuedConnection);
        };
        QString error;
        const double cpu0 = cpuSeconds();
        if (!stream.start({{}, clip, {}, true}, callbacks, error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        stream.stop();
        state.counters["cpu_percent_of_one_core"] = 100.0 * (cpuSeconds() - cpu0) / 10.0;
        state.counters["frames_decoded"] = decoded.load();

        // The ffmpeg program decoding the same 10 s in real time, in the same run.
        const double child0 = cpuSeconds(RUSAGE_CHILDREN);
        QProcess::execute(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-t"),
                                                     QStringLiteral("10"), QStringLiteral("-i"), clip, QStringLiteral("-f"), QStringLiteral("null"),
                                                     QStringLiteral("-")});
        state.counters["ffmpeg_cpu_percent_of_one_core"] = 100.0 * (cpuSeconds(RUSAGE_CHILDREN) - child0) / 10.0;
    }
}
BENCHMARK(BM_LivePreviewMjpeg)->Arg(720)->Arg(1080)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

struct FixedTimer : camera::MotionDetector::Timer {
    bool active = false;
    bool isActive() const override { return active; }
    void start() override { active = true; }
    void stop() override { active = false; }
};

/// The detector's own work per frame (store, compare, plot, stamp a copy), frames alternating
/// between two pictures of a moving square, the timer held running so every frame is
/// "recorded" (written when `write` is set, in Wait pace so the encoding counts).
void detectorFrames(benchmark::State& state, QSize size, bool write)
{
    const QImage a = media::renderPatternFrame(pattern(size), 1);
    const QImage b = media::renderPatternFrame(pattern(size), 2);
    FixedTimer timer;
    camera::MotionDetector detector(timer);
    camera::DateTimeTexts texts;
    QImage graph;
    QTemporaryDir dir;
    camera::MotionRecording recording;
    QString error;
    if (write && !recording.create(dir.path() + QStringLiteral("/bench.avi"), 10, error, camera::MotionRecording::Pace::Wait)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    detector.reset();
    detector.Learning = false;
    detector.Threshold = 2; // every frame is "below": a recording all along
    timer.active = true;
    std::int64_t n = 0;
    for (auto _ : state) {
        const camera::MotionDetector::Step step = detector.processFrame(n++ % 2 ? a : b);
        camera::PlotSimilarity(graph, QSize(145, 76), step.similarity);
        QImage shown = (n % 2 ? a : b).copy();
        camera::drawStamp(shown, texts.dateTimeText(texts.now()));
        if (write && !recording.append(shown, error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        benchmark::DoNotOptimize(shown);
    }
    if (write)
        recording.close(error);
    state.SetItemsProcessed(state.iterations());
}

void BM_DetectorFrame640x480(benchmark::State& s) { detectorFrames(s, {640, 480}, false); }
void BM_DetectorFrame1080p(benchmark::State& s) { detectorFrames(s, {1920, 1080}, false); }
void BM_DetectorFrameMsvc320x240(benchmark::State& s) { detectorFrames(s, {320, 240}, true); }
void BM_DetectorFrameMsvc1080pSustained(benchmark::State& s) { detectorFrames(s, {1920, 1080}, true); }
BENCHMARK(BM_DetectorFrame640x480)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DetectorFrame1080p)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DetectorFrameMsvc320x240)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();
BENCHMARK(BM_DetectorFrameMsvc1080pSustained)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

/// The parts of a 1080p detector frame on their own: the comparison, the copy the stamp is
/// drawn on, and drawing the stamp.
void BM_Parts1080pSimilarity(benchmark::State& state)
{
    const QImage a = media::renderPatternFrame(pattern({1920, 1080}), 1);
    const QImage b = media::renderPatternFrame(pattern({1920, 1080}), 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(camera::ImageSimilarity(a, b));
}
BENCHMARK(BM_Parts1080pSimilarity)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_Parts1080pCopy(benchmark::State& state)
{
    const QImage a = media::renderPatternFrame(pattern({1920, 1080}), 1);
    for (auto _ : state) {
        QImage c = a.copy();
        benchmark::DoNotOptimize(c.bits());
    }
}
BENCHMARK(BM_Parts1080pCopy)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_Parts1080pStamp(benchmark::State& state)
{
    QImage a = media::renderPatternFrame(pattern({1920, 1080}), 1);
    camera::DateTimeTexts texts;
    for (auto _ : state)
        camera::drawStamp(a, texts.dateTimeText(texts.now()));
}
BENCHMARK(BM_Parts1080pStamp)->Unit(benchmark::kMillisecond)->MinTime(1);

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
