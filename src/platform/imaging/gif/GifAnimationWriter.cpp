/*
 * Streams an animated GIF through giflib into a QSaveFile using three stages. The owner thread
 * queues frames as numbered jobs, worker threads turn each into palette indices with
 * quantizeGifFrame in any order, and one writer thread takes the coded frames back in sequence
 * order and emits them. One mutex guards the job deque, the map of coded frames, the counters and
 * the sticky error, and three condition variables pass control between the stages. create() must
 * come before appendFrame(). close() sets finishing and joins the threads before the trailer and
 * commit, while discard() sets stopping and cancels the file.
 */
#include "GifAnimationWriter.h"

#include "GifFrameQuantizer.h"

#include <QDir>
#include <QSaveFile>
#include <QThread>

#include <gif_lib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace fw::imaging {

namespace {

// Upper bound for a delay, which the graphic control extension stores in two bytes; appendFrame
// and writeImage clamp to it.
constexpr int kMaxDelay = 65535;
constexpr int kMaxSide = 65535;

// Falls back to a numbered message when GifErrorString has no text for the code.
QString gifErrorText(int code)
{
    const char* text = GifErrorString(code);
    return text ? QString::fromUtf8(text) : QStringLiteral("GIF encoder error %1").arg(code);
}

// A frame waiting for a worker; sequence is its place in appendFrame's order, which the writer
// uses to restore order after workers finish out of order.
struct Job {
    int sequence;
    QImage frame;
    QImage previous; ///< with optimize: the frame before; else null
    int delay;
};

// A quantized frame waiting in the coded map for the writer thread, with the delay it carries.
struct Coded {
    GifFramePixels pixels;
    int delay;
};

} // namespace

struct GifAnimationWriter::Impl {
    QString path;
    QSize screen;
    GifWriterSettings settings;
    std::unique_ptr<QSaveFile> file;
    GifFileType* gif = nullptr;
    int threads = 1;
    // Most frames that may be appended but not yet written; create sets it to 2 * threads + 1, so
    // 4 threads allow 9 frames in flight.
    int capacity = 3;

    std::thread writer;
    std::vector<std::thread> workers;
    mutable std::mutex mutex;
    std::condition_variable jobReady;   // workers wait for jobs
    std::condition_variable codedReady; // the writer waits for the next frame in order
    std::condition_variable roomReady;  // appendFrame waits for room
    std::deque<Job> jobs;
    // Keyed by sequence so the writer can look up exactly the next number while later ones wait.
    std::map<int, Coded> coded;
    int appended = 0;   // frames handed in
    int written = 0;    // frames taken up by the file (written or merged)
    int images = 0;     // images in the file
    // Set by close(): workers still drain the deque, and the writer stops only once it has taken
    // every appended frame.
    bool finishing = false;
    // Set on error or discard: every loop and a waiting appendFrame return at the next wake-up
    // without draining.
    bool stopping = false;
    QString error;      // sticky

    QImage lastFrame; // owner thread: the frame before, for optimize

    // Writer thread only.
    bool loopWritten = false;
    // With optimize, the frame held back so that following unchanged frames can add their delay to
    // it; pending means something only while hasPending is set.
    bool hasPending = false;
    Coded pending;

    QString cannotWrite(const QString& reason) const
    {
        return QStringLiteral("Cannot write \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason);
    }

    // Keeps only the first reason, then sets stopping and wakes all three waits so workers, the
    // writer and a blocked appendFrame all return.
    void setError(const QString& reason)
    {
        std::lock_guard lock(mutex);
        if (error.isEmpty())
            error = cannotWrite(reason);
        stopping = true;
        jobReady.notify_all();
        codedReady.notify_all();
        roomReady.notify_all();
    }

    QString gifFailure() const
    {
        // A failed output call leaves the file's own reason, which says more than giflib's.
        if (file && file->error() != QFileDevice::NoError)
            return file->errorString();
        return gifErrorText(gif ? gif->Error : 0);
    }

    // giflib's output callback. UserData is the Impl given to EGifOpen, and a failed write returns
    // 0, so giflib sees fewer bytes than it asked for.
    static int output(GifFileType* gif, const GifByteType* bytes, int length)
    {
        auto* self = static_cast<Impl*>(gif->UserData);
        if (!self)
            return length; // discarding: nothing more reaches the file
        const qint64 n = self->file->write(reinterpret_cast<const char*>(bytes), length);
        return n < 0 ? 0 : int(n);
    }

    // Quantizing runs outside the lock, so several workers and the writer proceed at once.
    void workerLoop()
    {
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex);
                jobReady.wait(lock, [&] { return stopping || !jobs.empty() || finishing; });
                // While finishing, remaining jobs are still taken; only an empty deque ends the
                // loop then.
                if (stopping || jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Coded result{quantizeGifFrame(job.frame, job.previous), job.delay};
            const int sequence = job.sequence;
            job = Job{}; // let the pictures go before waiting for the lock
            std::lock_guard lock(mutex);
            // notify_all because the writer waits for one particular sequence number and must
            // check whether this is it.
            coded.emplace(sequence, std::move(result));
            codedReady.notify_all();
        }
    }

    // next counts up from 0, and the writer sleeps until that exact number is in coded. Example:
    // with 1 and 2 coded and 0 still on a worker, nothing is written until 0 arrives, then 0, 1
    // and 2 go out in turn.
    void writerLoop()
    {
        for (int next = 0;; ++next) {
            Coded frame;
            {
                std::unique_lock lock(mutex);
                codedReady.wait(lock, [&] {
                    // Finishing alone does not end the wait: next must also have reached appended,
                    // so frames still on workers are awaited.
                    return stopping || coded.count(next) || (finishing && next >= appended);
                });
                if (stopping)
                    return;
                if (!coded.count(next))
                    break; // finishing and everything is written
                frame = std::move(coded.at(next));
                coded.erase(next);
            }
            if (!take(std::move(frame)))
                return;
            std::lock_guard lock(mutex);
            // written also counts frames merged into pending, so each frame handed in frees one
            // slot for appendFrame.
            ++written;
            roomReady.notify_all();
        }
        // After the last frame, the frame held back by optimize still has to be written.
        if (hasPending && !writeImage(pending))
            return;
        hasPending = false;
    }

    /// Writes a frame, or with optimize holds it back until the next one shows whether it
    /// only adds time.
    bool take(Coded frame)
    {
        if (!settings.optimize)
            return writeImage(frame);
        // An empty rect means the frame matched the one before. Example: pending delay 65000 plus
        // 1000 exceeds 65535, so this frame becomes a 1x1 image at (0,0) whose only pixel is the
        // transparent entry, showing nothing new but carrying its own delay.
        if (frame.pixels.rect.isEmpty() && hasPending) {
            if (pending.delay + frame.delay <= kMaxDelay) {
                pending.delay += frame.delay;
                return true;
            }
            // Too long for one delay: one transparent pixel carries the rest.
            frame.pixels.rect = QRect(0, 0, 1, 1);
            frame.pixels.transparentIndex = 255;
            frame.pixels.indices.assign(1, 255);
        }
        // Any other frame first releases the held one, which keeps file order, and is then held
        // itself.
        if (hasPending && !writeImage(pending))
            return false;
        pending = std::move(frame);
        hasPending = true;
        return true;
    }

    // Any giflib failure records its reason and returns false, which ends the writer loop.
    bool writeImage(const Coded& frame)
    {
        const GifFramePixels& p = frame.pixels;
        if (!loopWritten) {
            // "NETSCAPE2.0" with loop count 0 (repeat forever), before the first image only.
            static const GifByteType id[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
            static const GifByteType loop[] = {1, 0, 0};
            if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
                || EGifPutExtensionBlock(gif, sizeof id, id) == GIF_ERROR
                || EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR
                || EGifPutExtensionTrailer(gif) == GIF_ERROR)
                return fail();
            loopWritten = true;
        }
        // Graphic control extension: disposal (0, or 1 "do not dispose" when frames build on
        // the one before), the delay, and the transparent entry when there is one.
        const int delay = std::clamp(frame.delay, 0, kMaxDelay);
        const int disposal = settings.optimize ? DISPOSE_DO_NOT : DISPOSAL_UNSPECIFIED;
        // Packed byte: disposal in bits 2-4, bit 0 set when there is a transparent index; then the
        // delay low byte first, then the index, 0 when there is none.
        const GifByteType extension[4] = {GifByteType(disposal << 2 | (p.transparentIndex >= 0 ? 1 : 0)),
                                          GifByteType(delay & 0xff), GifByteType(delay >> 8),
                                          GifByteType(std::max(p.transparentIndex, 0))};
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, const_cast<GifByteType*>(extension)) == GIF_ERROR)
            return fail();

        GifColorType colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = {GifByteType(qRed(p.palette[std::size_t(i)])), GifByteType(qGreen(p.palette[std::size_t(i)])),
                          GifByteType(qBlue(p.palette[std::size_t(i)]))};
        ColorMapObject* map = GifMakeMapObject(256, colours);
        if (!map)
            return failWith(QStringLiteral("out of memory"));
        const QRect& r = p.rect;
        const int ok = EGifPutImageDesc(gif, r.left(), r.top(), r.width(), r.height(), false, map);
        GifFreeMapObject(map);
        if (ok == GIF_ERROR)
            return fail();
        // Rows are rect.width() indices long, so row y starts at y times the width.
        auto* pixels = const_cast<GifPixelType*>(p.indices.data());
        for (int y = 0; y < r.height(); ++y)
            if (EGifPutLine(gif, pixels + std::size_t(y) * std::size_t(r.width()), r.width()) == GIF_ERROR)
                return fail();
        // imagesWritten() reads images on the owner thread, so it is counted under the lock.
        std::lock_guard lock(mutex);
        ++images;
        return true;
    }

    bool fail()
    {
        setError(gifFailure());
        return false;
    }
    bool failWith(const QString& reason)
    {
        setError(reason);
        return false;
    }

    // Sets stopping rather than finishing, so queued jobs and coded frames are dropped instead of
    // written.
    void stopThreads()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        jobReady.notify_all();
        codedReady.notify_all();
        roomReady.notify_all();
        joinThreads();
    }
    // The caller must already have set finishing or stopping, or the workers would wait forever
    // and the joins with them.
    void joinThreads()
    {
        for (std::thread& t : workers)
            if (t.joinable())
                t.join();
        workers.clear();
        if (writer.joinable())
            writer.join();
    }

    /// Closes giflib's handle (writing the trailer when `finish`) and the file.
    void closeFile(bool finish)
    {
        if (gif) {
            int code = 0;
            if (!finish)
                gif->UserData = nullptr; // the trailer goes nowhere
            // A close failure is recorded only when the trailer was meant to reach the file; the
            // file's own error is preferred, as in gifFailure.
            if (EGifCloseFile(gif, &code) == GIF_ERROR && finish) {
                std::lock_guard lock(mutex);
                if (error.isEmpty())
                    error = cannotWrite(file->error() != QFileDevice::NoError ? file->errorString() : gifErrorText(code));
            }
            gif = nullptr;
        }
    }

    // Runs from create after discard has joined the threads, so it takes no lock.
    void reset()
    {
        jobs.clear();
        coded.clear();
        appended = written = images = 0;
        finishing = stopping = false;
        loopWritten = hasPending = false;
        pending = Coded{};
        lastFrame = QImage();
        error.clear();
    }
};

GifAnimationWriter::GifAnimationWriter() : d(std::make_unique<Impl>()) {}

GifAnimationWriter::~GifAnimationWriter() { discard(); }

bool GifAnimationWriter::create(const QString& path, QSize screen, const GifWriterSettings& settings)
{
    // Any file still open is abandoned first, so create can be called again on the same writer.
    discard();
    d->reset();
    d->path = path;
    d->screen = screen;
    d->settings = settings;
    // A refusal stores the error and drops the file; no threads have started yet.
    auto refuse = [&](const QString& reason) {
        d->error = d->cannotWrite(reason);
        d->file.reset();
        return false;
    };
    if (path.isEmpty())
        return refuse(QStringLiteral("no file name"));
    if (screen.width() < 1 || screen.height() < 1 || screen.width() > kMaxSide || screen.height() > kMaxSide)
        return refuse(QStringLiteral("a GIF picture is 1 to %1 pixels wide and high, not %2 x %3")
                          .arg(kMaxSide)
                          .arg(screen.width())
                          .arg(screen.height()));
    d->file = std::make_unique<QSaveFile>(path);
    if (!d->file->open(QIODevice::WriteOnly))
        return refuse(d->file->errorString());
    int code = 0;
    // d.get() becomes giflib's UserData, which output() reads back.
    d->gif = EGifOpen(d.get(), &Impl::output, &code);
    if (!d->gif)
        return refuse(gifErrorText(code));
    EGifSetGifVersion(d->gif, true);
    // No global colour table is written: each image brings its own.
    if (EGifPutScreenDesc(d->gif, screen.width(), screen.height(), 8, 0, nullptr) == GIF_ERROR) {
        const QString reason = d->gifFailure();
        // The handle is closed without a trailer and the temporary file cancelled before refusing.
        d->closeFile(false);
        d->file->cancelWriting();
        return refuse(reason);
    }
    d->threads = settings.threads > 0 ? settings.threads : std::max(1, QThread::idealThreadCount());
    d->capacity = 2 * d->threads + 1;
    for (int i = 0; i < d->threads; ++i)
        d->workers.emplace_back([this] { d->workerLoop(); });
    d->writer = std::thread([this] { d->writerLoop(); });
    return true;
}

bool GifAnimationWriter::appendFrame(const QImage& frame, int delayCentiseconds)
{
    if (!isOpen()) {
        if (d->error.isEmpty())
            d->error = QStringLiteral("No GIF file is open.");
        return false;
    }
    {
        // A failure on a worker or the writer shows up here on the next call.
        std::lock_guard lock(d->mutex);
        if (!d->error.isEmpty())
            return false;
    }
    if (frame.size() != d->screen) {
        d->setError(QStringLiteral("the frame is %1 x %2 but the picture is %3 x %4")
                        .arg(frame.width())
                        .arg(frame.height())
                        .arg(d->screen.width())
                        .arg(d->screen.height()));
        return false;
    }
    // The real sequence is assigned under the lock below; the previous frame is taken before
    // lastFrame moves on.
    Job job{0, frame, d->settings.optimize ? d->lastFrame : QImage(), std::clamp(delayCentiseconds, 0, kMaxDelay)};
    if (d->settings.optimize)
        d->lastFrame = frame;
    std::unique_lock lock(d->mutex);
    // Example: capacity 9, appended 12, written 3: waits until the writer takes one more frame.
    d->roomReady.wait(lock, [&] { return d->stopping || d->appended - d->written < d->capacity; });
    if (d->stopping)
        return false;
    job.sequence = d->appended++;
    d->jobs.push_back(std::move(job));
    d->jobReady.notify_one();
    return true;
}

bool GifAnimationWriter::close()
{
    if (!isOpen())
        return false;
    {
        std::lock_guard lock(d->mutex);
        d->finishing = true;
    }
    d->jobReady.notify_all();
    d->codedReady.notify_all();
    // After the join no other thread touches the state, so error is read below without the lock.
    d->joinThreads();
    bool ok;
    {
        std::lock_guard lock(d->mutex);
        ok = d->error.isEmpty();
    }
    // The trailer is written only when no thread failed; closeFile may itself set error, which the
    // next line checks.
    d->closeFile(ok);
    ok = ok && d->error.isEmpty();
    // commit puts the temporary file in place of the target.
    if (ok && !d->file->commit()) {
        d->error = d->cannotWrite(d->file->errorString());
        ok = false;
    }
    if (!ok)
        d->file->cancelWriting();
    d->file.reset();
    d->lastFrame = QImage();
    return ok;
}

void GifAnimationWriter::discard()
{
    // Nothing to do when no file is open, which also makes destruction after close() do nothing.
    if (!d->file)
        return;
    d->stopThreads();
    d->closeFile(false);
    d->file->cancelWriting();
    d->file.reset();
    d->lastFrame = QImage();
}

bool GifAnimationWriter::isOpen() const { return d->file != nullptr; }

QString GifAnimationWriter::path() const { return d->path; }

QString GifAnimationWriter::lastError() const
{
    std::lock_guard lock(d->mutex);
    return d->error;
}

int GifAnimationWriter::pendingFrames() const
{
    std::lock_guard lock(d->mutex);
    return d->appended - d->written;
}

int GifAnimationWriter::queueCapacity() const { return d->capacity; }

int GifAnimationWriter::imagesWritten() const
{
    std::lock_guard lock(d->mutex);
    return d->images;
}

} // namespace fw::imaging
