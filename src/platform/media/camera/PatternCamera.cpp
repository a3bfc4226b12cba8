/*
 * Renders reproducible test pictures from a script of scenes and wraps them in a camera source
 * that needs no hardware. renderPatternFrame finds the scene for a frame number and copies a still
 * scene cached per thread. It applies that scene's change and stamps a 16-bit bar code in the
 * bottom rows, which patternFrameNumber reads back. PatternCamera's start() copies the open
 * device's script, size and rate into the Runner under its mutex. produce() then renders outside
 * the lock, publishes the newest frame, calls the tap and posts the new-frame notice. Frames come
 * from deliver() on the caller's thread or, in real time, from a thread paced at the rate.
 */
#include "PatternCamera.h"

#include "V4l2Device.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace fw::media {

namespace {

// The bar code fills the bottom 8 rows with 16 bars; the moving square is 48 pixels on a side.
constexpr int kBarRows = 8;
constexpr int kBarBits = 16;
constexpr int kSquare = 48;

/// Width of one bar: a multiple of 4, so block coders (Microsoft Video 1) keep the edges.
int barWidth(int width) { return (width / kBarBits) & ~3; }

// Integer bit mixing by xor-shifts and multiplies; it makes the noise depend only on seed, frame,
// row and byte, so equal inputs give equal pictures.
std::uint32_t hash(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

/// The still scene: soft gradients with a few flat shapes, easy on the coders.
QImage stillScene(QSize size)
{
    QImage img(size, QImage::Format_BGR888);
    for (int y = 0; y < size.height(); ++y) {
        std::uint8_t* row = img.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            // Vertical blue and horizontal green/red gradients; for a height of 240, row 120 gets
            // blue 64 + 128 * 120 / 240 = 128. The max(1, ...) keeps a zero size from dividing by
            // zero.
            row[3 * x + 0] = std::uint8_t(64 + 128 * y / std::max(1, size.height()));  // blue
            row[3 * x + 1] = std::uint8_t(96 + 64 * x / std::max(1, size.width()));   // green
            row[3 * x + 2] = std::uint8_t(160 - 96 * x / std::max(1, size.width()));  // red
        }
    }
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 200, 60));
    p.drawEllipse(QRect(size.width() / 8, size.height() / 6, size.width() / 5, size.width() / 5));
    p.setBrush(QColor(40, 60, 110));
    p.drawRect(QRect(size.width() * 5 / 8, size.height() / 3, size.width() / 4, size.height() / 3));
    return img;
}

void drawBarCode(QImage& img, std::uint64_t number)
{
    // For width 320 a bar is 320 / 16 = 20 pixels; for width 100 it is 6 & ~3 = 4. Nothing is
    // drawn when bars would be zero wide or the image is under 16 rows.
    const int bw = barWidth(img.width());
    if (bw <= 0 || img.height() < kBarRows * 2)
        return;
    for (int y = img.height() - kBarRows; y < img.height(); ++y) {
        std::uint8_t* row = img.scanLine(y);
        // Each row is cleared to black, then each set bit paints its bar white, bit 0 at the left;
        // bits above 15 are not drawn.
        std::fill(row, row + 3 * img.width(), std::uint8_t(0));
        for (int bit = 0; bit < kBarBits; ++bit)
            if ((number >> bit) & 1)
                std::fill(row + 3 * bit * bw, row + 3 * (bit + 1) * bw, std::uint8_t(255));
    }
}

} // namespace

QImage renderPatternFrame(const PatternScript& script, std::uint64_t number)
{
    // Find the scene the frame falls in and the frame's place inside it.
    std::uint64_t first = 0;
    // Defaults to the last scene, so the scenes must not be empty. With frames {10, -1}, frame 12
    // skips the first scene (first becomes 10) and lands in the second with inScene 2. Past the
    // end of all finite scenes, the last scene is kept and inScene counts on from its end.
    const PatternScene* scene = &script.scenes.back();
    for (const PatternScene& s : script.scenes) {
        if (s.frames < 0 || number < first + std::uint64_t(s.frames)) {
            scene = &s;
            break;
        }
        first += std::uint64_t(s.frames);
    }
    const std::uint64_t inScene = number - std::min(first, number);
    if (scene->kind == PatternScene::Kind::NoPixels || script.size.isEmpty())
        return {};
    // The scene is the same for every frame of a size: made once per thread.
    thread_local QImage scene0;
    if (scene0.size() != script.size)
        scene0 = stillScene(script.size);
    QImage img = scene0.copy();
    switch (scene->kind) {
    case PatternScene::Kind::MovingSquare: {
        const int span = std::max(1, img.width() + kSquare);
        // The square enters from x = -48 and moves 8 pixels a frame; with width 320 the span is
        // 368, so inScene 50 gives 400 % 368 - 48 = -16, partly off the left edge.
        const int x = int((inScene * 8) % std::uint64_t(span)) - kSquare;
        const int y = img.height() / 2 - kSquare / 2;
        QPainter p(&img);
        p.fillRect(QRect(x, y, kSquare, kSquare), QColor(250, 250, 250));
        break;
    }
    case PatternScene::Kind::StillNoise:
        if (scene->noise > 0) {
            // For noise 3 the span is 7, so h % 7 - 3 adds -3 to +3 to every byte, clamped to
            // 0..255.
            const int span = 2 * scene->noise + 1;
            for (int y = 0; y < img.height(); ++y) {
                std::uint8_t* row = img.scanLine(y);
                for (int i = 0; i < 3 * img.width(); ++i) {
                    const std::uint32_t h = hash(scene->seed * 0x9e3779b9U ^ std::uint32_t(number) * 0x85ebca6bU
                                                 ^ std::uint32_t(y) * 0xc2b2ae35U ^ std::uint32_t(i));
                    row[i] = std::uint8_t(std::clamp(int(row[i]) + int(h % std::uint32_t(span)) - scene->noise, 0, 255));
                }
            }
        }
        break;
    case PatternScene::Kind::BrightnessStep:
        // A negative stepAt counts as 0; the step applies from that frame of the scene on.
        if (inScene >= std::uint64_t(std::max(0, scene->stepAt)) && scene->delta != 0) {
            for (int y = 0; y < img.height(); ++y) {
                std::uint8_t* row = img.scanLine(y);
                for (int i = 0; i < 3 * img.width(); ++i)
                    row[i] = std::uint8_t(std::clamp(int(row[i]) + scene->delta, 0, 255));
            }
        }
        break;
    case PatternScene::Kind::NoPixels:
        break;
    }
    // Drawn after the scene's change, so noise or brightness never alter the bars.
    if (scene->barCode)
        drawBarCode(img, number);
    return img;
}

int patternFrameNumber(const QImage& picture)
{
    if (picture.isNull())
        return -1;
    // Converted to 3 bytes per pixel; the bars are sampled at their middles in a row four above
    // the bottom. An average level of 96..159 means grey, not a bar; 160 and above reads as a 1
    // bit.
    const QImage img = picture.convertToFormat(QImage::Format_RGB888);
    const int bw = barWidth(img.width());
    if (bw <= 0 || img.height() < kBarRows * 2)
        return -1;
    const int y = img.height() - kBarRows / 2;
    int number = 0;
    for (int bit = 0; bit < kBarBits; ++bit) {
        const std::uint8_t* px = img.constScanLine(y) + 3 * (bit * bw + bw / 2);
        const int level = (px[0] + px[1] + px[2]) / 3;
        if (level >= 96 && level < 160)
            return -1; // neither black nor white: not a bar code
        if (level >= 160)
            number |= 1 << bit;
    }
    return number;
}

/// State shared with the producing thread.
struct PatternCamera::Runner {
    // Guards every field but stopping and thread; produced counts frames since start() and is also
    // the next frame's number.
    std::mutex mutex;
    PatternScript script;
    std::function<void(const CameraFrame&)> tap;
    CameraFrame newest;
    std::uint64_t produced = 0;
    int loseAfter = -1;
    bool running = false;
    // Read by the producing thread without the mutex, once per loop.
    std::atomic<bool> stopping{false};
    std::thread thread;
};

PatternCamera::PatternCamera(std::vector<Device> devices, QObject* parent)
    : CameraSource(parent), devices_(std::move(devices)), clock_(steadyMicroseconds), runner_(std::make_unique<Runner>())
{
}

PatternCamera::~PatternCamera() { close(); }

std::vector<PatternCamera::Device> PatternCamera::singleDevice(const PatternScript& script)
{
    Device d;
    d.info = {QStringLiteral("pattern:0"), QStringLiteral("Framewell test pattern"), QStringLiteral("1.0")};
    d.script = script;
    return {d};
}

void PatternCamera::setDevices(std::vector<Device> devices) { devices_ = std::move(devices); }
void PatternCamera::setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
void PatternCamera::setRealTime(bool on) { realTime_ = on; }

std::vector<CameraDevice> PatternCamera::devices()
{
    std::vector<CameraDevice> out;
    for (const Device& d : devices_)
        out.push_back(d.info);
    return out;
}

bool PatternCamera::open(const CameraDevice& device)
{
    // Closing first joins any running thread before open_ changes; the device is matched by id
    // only.
    close();
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].info.id != device.id)
            continue;
        if (!devices_[i].openError.isEmpty()) {
            error_ = QStringLiteral("Cannot use the camera \"%1\": %2.").arg(device.name, devices_[i].openError);
            return false;
        }
        open_ = int(i);
        input_ = 0;
        size_ = devices_[i].script.size;
        rate_ = devices_[i].script.rate;
        return true;
    }
    error_ = QStringLiteral("Cannot use the camera \"%1\": it is not connected.").arg(device.name);
    return false;
}

void PatternCamera::close()
{
    stop();
    open_ = -1;
}

CameraDevice PatternCamera::device() const { return open_ >= 0 ? devices_[std::size_t(open_)].info : CameraDevice{}; }

std::vector<CameraFormat> PatternCamera::formats() const
{
    if (open_ < 0)
        return {};
    CameraFormat f;
    f.name = QStringLiteral("24-bit RGB");
    f.fourcc = QStringLiteral("RGB3");
    const QSize own = devices_[std::size_t(open_)].script.size;
    // Standard sizes plus the script's own size when it is not among them, sorted by pixel count;
    // each is offered at 30 and 15 frames per second.
    std::vector<QSize> sizes{{160, 120}, {320, 240}, {640, 480}, {1280, 720}, {1920, 1080}};
    if (std::find(sizes.begin(), sizes.end(), own) == sizes.end())
        sizes.push_back(own);
    std::sort(sizes.begin(), sizes.end(),
              [](QSize a, QSize b) { return qint64(a.width()) * a.height() < qint64(b.width()) * b.height(); });
    for (QSize s : sizes)
        f.sizes.push_back({s, {30.0, 15.0}});
    f.minimum = sizes.front();
    f.maximum = sizes.back();
    return {f};
}

QStringList PatternCamera::inputs() const { return open_ >= 0 ? devices_[std::size_t(open_)].inputs : QStringList(); }

bool PatternCamera::setInput(int index)
{
    // Bounds are checked against the open device's input list.
    if (open_ < 0 || index < 0 || index >= inputs().size()) {
        error_ = QStringLiteral("The pattern has no input %1.").arg(index);
        return false;
    }
    input_ = index;
    return true;
}

bool PatternCamera::setControl(std::uint32_t, int)
{
    error_ = QStringLiteral("The pattern has no controls.");
    return false;
}

CaptureMode PatternCamera::captureMode() const
{
    if (open_ < 0)
        return {};
    return {QStringLiteral("RGB3"), QStringLiteral("24-bit RGB"), size_, rate_};
}

bool PatternCamera::setCaptureSize(QSize size)
{
    if (open_ < 0)
        return false;
    const std::vector<CameraFormat> f = formats();
    CaptureMode mode = captureMode();
    // Goes through setCaptureMode, so a running capture is restarted at the new size.
    mode.size = nearestSize(f.front(), size);
    return setCaptureMode(mode);
}

bool PatternCamera::setCaptureMode(const CaptureMode& mode)
{
    if (open_ < 0)
        return false;
    // The change needs the producer stopped; an invalid size or a rate of zero or less leaves the
    // current value.
    const bool wasRunning = isRunning();
    stop();
    if (mode.size.isValid())
        size_ = mode.size;
    if (mode.rate > 0)
        rate_ = mode.rate;
    return wasRunning ? start() : true;
}

bool PatternCamera::start()
{
    if (open_ < 0) {
        error_ = QStringLiteral("No camera is open.");
        return false;
    }
    // Joins any previous thread before the Runner is reset; a restart begins again at frame 0.
    stop();
    ++starts_;
    const Device& dev = devices_[std::size_t(open_)];
    {
        std::lock_guard lock(runner_->mutex);
        runner_->script = dev.script;
        runner_->script.size = size_;
        runner_->script.rate = rate_;
        runner_->produced = 0;
        runner_->newest = {};
        runner_->loseAfter = dev.loseAfterFrames;
        runner_->running = true;
    }
    // Without real time no thread is made and frames come only from deliver(). For rate 30 the
    // step is 33333 µs; sleeping until an accumulated due time keeps the pace from drifting by the
    // time spent rendering. Rates below 1 are treated as 1.
    if (realTime_) {
        runner_->stopping.store(false);
        runner_->thread = std::thread([this] {
            const auto step = std::chrono::microseconds(std::int64_t(1e6 / std::max(1.0, rate_)));
            auto due = std::chrono::steady_clock::now();
            while (!runner_->stopping.load()) {
                if (!produce())
                    return;
                due += step;
                std::this_thread::sleep_until(due);
            }
        });
    }
    return true;
}

void PatternCamera::stop()
{
    // The thread sees stopping only at its next loop check, so join can wait up to one step.
    if (runner_->thread.joinable()) {
        runner_->stopping.store(true);
        runner_->thread.join();
    }
    std::lock_guard lock(runner_->mutex);
    runner_->running = false;
}

bool PatternCamera::isRunning() const
{
    std::lock_guard lock(runner_->mutex);
    return runner_->running;
}

bool PatternCamera::produce()
{
    CameraFrame f;
    PatternScript script;
    {
        std::lock_guard lock(runner_->mutex);
        if (!runner_->running)
            return false;
        // With loseAfter 3, frames 0, 1 and 2 are made and the fourth call reports the loss,
        // ending the real-time loop.
        if (runner_->loseAfter >= 0 && runner_->produced >= std::uint64_t(runner_->loseAfter)) {
            runner_->running = false;
            postDeviceLost(QStringLiteral("Cannot use the camera \"%1\": the device was disconnected.")
                               .arg(devices_[std::size_t(open_)].info.name));
            return false;
        }
        f.sequence = runner_->produced;
        script = runner_->script;
    }
    // Drawn outside the lock, so frame() never waits for a picture being made.
    f.image = renderPatternFrame(script, f.sequence);
    f.timeUs = clock_();
    {
        std::lock_guard lock(runner_->mutex);
        // Checked again because stop() may have run while the picture was drawn; that frame is
        // then dropped uncounted.
        if (!runner_->running)
            return false;
        ++runner_->produced;
        runner_->newest = f;
        // The tap runs under the mutex on the producing thread, and not for null pictures,
        // although newest is still replaced by them.
        if (runner_->tap && !f.image.isNull())
            runner_->tap(f);
    }
    postNewFrame();
    return true;
}

int PatternCamera::deliver(int count)
{
    int made = 0;
    // Nothing is made in real time mode; delivery stops at the first failure, such as a lost
    // device.
    for (int i = 0; i < count && !realTime_; ++i) {
        if (!produce())
            break;
        ++made;
    }
    return made;
}

std::uint64_t PatternCamera::framesProduced() const
{
    std::lock_guard lock(runner_->mutex);
    return runner_->produced;
}

CameraFrame PatternCamera::frame()
{
    std::lock_guard lock(runner_->mutex);
    return runner_->newest;
}

QImage PatternCamera::preview(QSize box)
{
    const QImage full = frame().image;
    // Only shrinks: a picture that already fits, or an empty box, returns the full frame.
    if (full.isNull() || box.isEmpty() || (full.width() <= box.width() && full.height() <= box.height()))
        return full;
    return full.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
}

void PatternCamera::setFrameTap(std::function<void(const CameraFrame&)> tap)
{
    std::lock_guard lock(runner_->mutex);
    runner_->tap = std::move(tap);
}

} // namespace fw::media
