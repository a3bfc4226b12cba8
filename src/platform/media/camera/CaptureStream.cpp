/*
 * Runs an FFmpeg input, a device or any URL, on a capture thread and hands its decoded pictures to
 * the owner. start() opens the input and decoder on the calling thread; run() then reads packets,
 * decodes them and publishes each good frame into the mutex-guarded newest slot, calling the tap
 * there and frameReady after it. The owner's frame() and preview() take a reference to that frame
 * under the lock and convert it outside the lock with scalers of their own, and frame() caches its
 * result per sequence number. stop() raises the stopping flag, which also breaks blocking FFmpeg
 * reads through the interrupt callback, joins the thread and clears all state.
 */
#include "CaptureStream.h"

#include "platform/media/player/FrameConversion.h"
#include "platform/media/player/VideoDecoder.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace fw::media {

namespace {

// Lets unique_ptr own AVFrames; av_frame_free also drops the buffers the frame references.
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

struct ScalerDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

/// Read errors tolerated in a row (EAGAIN from a device that has nothing yet is not one).
constexpr int kMaxReadErrors = 50;

/// Converts a decoded picture to Format_BGR888 of `size` (point sampling at its own size).
QImage convertFrame(const AVFrame* f, SwsContext*& scaler, QSize size)
{
    // Point sampling when the target matches the source size, so only the pixel format changes;
    // bilinear when scaling, as for a preview box.
    const bool own = f && size == QSize(f->width, f->height);
    return convertVideoFrame(f, size, QImage::Format_BGR888, own ? SWS_POINT : SWS_BILINEAR, scaler);
}

QSize fitInto(QSize picture, QSize box)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    // Only shrinks: 640x480 into a 320x320 box gives 320x240, while a picture already inside the
    // box keeps its size.
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    QSize s = picture.scaled(box, Qt::KeepAspectRatio);
    // Keeps at least 1x1 when a very thin picture would scale to a zero side.
    return s.expandedTo(QSize(1, 1));
}

} // namespace

std::int64_t steadyMicroseconds()
{
    // Counted from the steady clock's epoch, so only differences between two values mean anything.
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Maps a capture fourcc to the name FFmpeg uses for that encoding, a decoder or a raw pixel
// format; the match is case sensitive and includes trailing blanks as in "Y16 ", and an unknown
// code gives an empty string.
QString ffmpegInputFormatFor(const QString& fourcc)
{
    static const std::pair<const char*, const char*> table[] = {
        {"MJPG", "mjpeg"},   {"JPEG", "mjpeg"},  {"H264", "h264"},      {"YUYV", "yuyv422"}, {"UYVY", "uyvy422"},
        {"YVYU", "yvyu422"}, {"NV12", "nv12"},   {"NV21", "nv21"},      {"YU12", "yuv420p"}, {"YV12", "yuv420p"},
        {"422P", "yuv422p"}, {"RGB3", "rgb24"},  {"BGR3", "bgr24"},     {"GREY", "gray"},    {"Y16 ", "gray16le"},
        {"RGBP", "rgb565le"}, {"RGBO", "rgb555le"}, {"BA24", "argb"}, {"XR24", "bgr0"},  {"AR24", "bgra"},
    };
    for (const auto& [code, name] : table)
        if (fourcc == QLatin1String(code))
            return QString::fromLatin1(name);
    return {};
}

struct CaptureStream::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    int streamIndex = -1;
    QSize codedSize;
    QString codec;
    double frameRate = 0;
    // When set, run() holds each packet until its timestamp, measured from the first packet that
    // has one, is due on the steady clock.
    bool pace = false;

    std::thread thread;
    std::atomic<bool> stopping{false};
    // True from start() until run() leaves its loop or stop() ends it.
    std::atomic<bool> running{false};

    std::mutex mutex; // guards newest, newestTime, sequence, callbacks.tap
    FramePtr newest{av_frame_alloc()};
    // False until the first frame is published and again after stop(); newest then holds no
    // picture.
    bool haveNewest = false;
    std::int64_t newestTime = 0;
    std::uint64_t sequence = 0; ///< frames decoded so far
    Callbacks callbacks;

    // Owner-thread conversions.
    std::unique_ptr<SwsContext, ScalerDeleter> fullScaler;
    std::unique_ptr<SwsContext, ScalerDeleter> previewScaler;
    CameraFrame converted; ///< full-size conversion of frame `convertedSeq`
    std::uint64_t convertedSeq = 0;
    bool convertedValid = false;

    // Packets the decoder refused plus decoded frames dropped as damaged; atomic so
    // packetsSkipped() reads it without the lock.
    std::atomic<std::uint64_t> skipped{0};

    ~Impl() { stop(); }

    // FFmpeg polls this during blocking calls on the context; returning 1 makes a blocked read
    // fail, so stop() does not wait for the next packet.
    static int interrupt(void* opaque) { return static_cast<Impl*>(opaque)->stopping.load() ? 1 : 0; }

    void closeInput()
    {
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        streamIndex = -1;
    }

    bool open(const Options& options, QString& error)
    {
        // Device inputs are registered and logging is silenced once per process, by whichever
        // stream opens first.
        static std::once_flag once;
        std::call_once(once, [] {
            avdevice_register_all();
            av_log_set_level(AV_LOG_FATAL);
        });
        const AVInputFormat* input = nullptr;
        if (!options.inputFormat.isEmpty()) {
            input = av_find_input_format(options.inputFormat.toUtf8().constData());
            if (!input) {
                error = QStringLiteral("this system's FFmpeg has no \"%1\" input").arg(options.inputFormat);
                return false;
            }
        }
        format = avformat_alloc_context();
        if (!format) {
            error = QStringLiteral("out of memory");
            return false;
        }
        // Set before opening so every FFmpeg call on this context, including the reads on the
        // capture thread, polls stopping.
        format->interrupt_callback = {&Impl::interrupt, this};
        AVDictionary* dict = nullptr;
        for (const auto& [key, value] : options.options)
            av_dict_set(&dict, key.toUtf8().constData(), value.toUtf8().constData(), 0);
        // With a named input format the url is a device string passed as UTF-8; otherwise it is a
        // file path, encoded the way the platform's file system expects.
        const QByteArray url = options.inputFormat.isEmpty() ? QFile::encodeName(options.url) : options.url.toUtf8();
        int rc = avformat_open_input(&format, url.constData(), input, &dict);
        av_dict_free(&dict);
        if (rc < 0) {
            error = ffmpegErrorText(rc).toLower();
            format = nullptr; // freed by avformat_open_input on failure
            return false;
        }
        rc = avformat_find_stream_info(format, nullptr);
        if (rc < 0) {
            error = ffmpegErrorText(rc).toLower();
            closeInput();
            return false;
        }
        const AVCodec* codecFound = nullptr;
        // av_find_best_stream also reports the decoder it chose in codecFound; a negative index is
        // an error code that tells a missing video stream from one without a decoder.
        streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codecFound, 0);
        if (streamIndex < 0 || !codecFound) {
            error = streamIndex == AVERROR_STREAM_NOT_FOUND ? QStringLiteral("it delivers no video")
                                                            : QStringLiteral("no decoder for its video");
            closeInput();
            return false;
        }
        AVStream* stream = format->streams[streamIndex];
        // Other streams are discarded so the demuxer can drop their packets early; run() still
        // skips any that arrive.
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (int(i) != streamIndex)
                format->streams[i]->discard = AVDISCARD_ALL;
        decoder = avcodec_alloc_context3(codecFound);
        if (!decoder || avcodec_parameters_to_context(decoder, stream->codecpar) < 0) {
            error = QStringLiteral("cannot set up the %1 decoder").arg(QString::fromUtf8(codecFound->name));
            closeInput();
            return false;
        }
        decoder->pkt_timebase = stream->time_base;
        decoder->flags |= AV_CODEC_FLAG_LOW_DELAY; // a live picture: no frames held back
        // thread_count 0 lets FFmpeg choose the count; slice threads are used because frame
        // threading holds back a frame per thread.
        decoder->thread_count = 0;
        decoder->thread_type = FF_THREAD_SLICE;
        rc = avcodec_open2(decoder, codecFound, nullptr);
        if (rc < 0) {
            error = QStringLiteral("cannot open the %1 decoder (%2)")
                        .arg(QString::fromUtf8(codecFound->name), ffmpegErrorText(rc));
            closeInput();
            return false;
        }
        // The size as opened; each decoded frame carries its own size, and that size is what the
        // conversions use.
        codedSize = QSize(decoder->width, decoder->height);
        codec = QString::fromUtf8(codecFound->name);
        const AVRational r = av_guess_frame_rate(format, stream, nullptr);
        // 0 when no rate can be guessed, such as a result of 0/1.
        frameRate = r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0;
        return true;
    }

    /// Publishes one decoded frame: it becomes the newest, the tap sees it, the owner is told.
    void publish(AVFrame* decoded, std::int64_t when, SwsContext*& tapScaler)
    {
        std::function<void(const CameraFrame&)> tap;
        std::uint64_t seq = 0;
        {
            std::lock_guard lock(mutex);
            // Replaces the previous newest frame; the move leaves decoded empty, ready for the
            // next receive.
            av_frame_unref(newest.get());
            av_frame_move_ref(newest.get(), decoded);
            haveNewest = true;
            newestTime = when;
            // Sequence numbers start at 0 in each run: publishing frame n leaves sequence at n +
            // 1, which frame() turns back into n as sequence - 1.
            seq = sequence++;
            tap = callbacks.tap;
            if (tap) {
                CameraFrame f;
                // tapScaler belongs to the capture thread, so it needs no sharing with the owner's
                // scalers.
                f.image = convertFrame(newest.get(), tapScaler, QSize(newest->width, newest->height));
                f.timeUs = when;
                f.sequence = seq;
                if (!f.image.isNull()) {
                    // Called outside the lock would let the owner replace the tap meanwhile;
                    // inside it, the owner's accessors wait for at most one conversion.
                    tap(f);
                }
            }
        }
        // Called after the lock is released, so the owner can call frame() at once without waiting
        // on this thread.
        if (callbacks.frameReady)
            callbacks.frameReady();
    }

    void run()
    {
        AVPacket* packet = av_packet_alloc();
        FramePtr decoded{av_frame_alloc()};
        SwsContext* tapScaler = nullptr;
        const AVStream* stream = format->streams[streamIndex];
        std::int64_t firstPts = AV_NOPTS_VALUE;
        // The pacing clock starts with the thread: the first packet with a timestamp is due at
        // once.
        const auto paceStart = std::chrono::steady_clock::now();
        int errors = 0;
        QString reason;
        while (!stopping.load()) {
            const int rc = av_read_frame(format, packet);
            // EAGAIN means the device has nothing yet: a short sleep, not counted as an error.
            if (rc == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            if (rc < 0) {
                if (stopping.load())
                    break;
                if (rc == AVERROR_EOF) {
                    reason = QStringLiteral("the stream ended");
                    break;
                }
                // Counts errors in a row: the 51st in a row ends the stream with its message, and
                // any successful read resets the count.
                if (++errors > kMaxReadErrors) {
                    reason = ffmpegErrorText(rc).toLower();
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            errors = 0;
            if (packet->stream_index != streamIndex) {
                av_packet_unref(packet);
                continue;
            }
            if (pace && packet->pts != AV_NOPTS_VALUE) {
                if (firstPts == AV_NOPTS_VALUE)
                    firstPts = packet->pts;
                // A pts 90000 ticks past the first in a 1/90000 time base is due one second after
                // paceStart.
                const auto due = paceStart + std::chrono::microseconds(
                                                 av_rescale_q(packet->pts - firstPts, stream->time_base, AVRational{1, 1000000}));
                // Sleeps in slices of at most 20 ms so a stop request is seen quickly.
                while (!stopping.load() && std::chrono::steady_clock::now() < due)
                    std::this_thread::sleep_until(std::min(due, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
            }
            // Frames are stamped with the time their packet was read, after pacing, not with the
            // stream's own timestamps.
            const std::int64_t when = steadyMicroseconds();
            if (avcodec_send_packet(decoder, packet) < 0)
                skipped.fetch_add(1); // a damaged frame: the next one comes soon
            av_packet_unref(packet);
            // One packet may yield no frame or several; the loop ends when the decoder wants more
            // input or reports an error.
            while (true) {
                const int got = avcodec_receive_frame(decoder, decoded.get());
                if (got < 0)
                    break;
                // Frames the decoder marks damaged, or that have no size, are counted and dropped
                // so newest only ever holds a whole picture.
                if (decoded->decode_error_flags || (decoded->flags & AV_FRAME_FLAG_CORRUPT) || decoded->width <= 0
                    || decoded->height <= 0) {
                    skipped.fetch_add(1);
                    av_frame_unref(decoded.get());
                    continue;
                }
                publish(decoded.get(), when, tapScaler);
            }
        }
        // tapScaler lives only in this thread, so it is freed here.
        sws_freeContext(tapScaler);
        av_packet_free(&packet);
        // running is cleared before ended is called, so the callback already sees isRunning()
        // false.
        running.store(false);
        // ended fires only when the stream broke on its own; a loop left because stop() asked ends
        // silently.
        if (!stopping.load() && callbacks.ended)
            callbacks.ended(reason.isEmpty() ? QStringLiteral("the stream stopped") : reason);
    }

    void stop()
    {
        // Joining first means no capture thread touches format, decoder or newest while they are
        // freed below.
        if (thread.joinable()) {
            stopping.store(true);
            thread.join();
        }
        running.store(false);
        // Reset so the next start() begins with a loop that runs.
        stopping.store(false);
        closeInput();
        std::lock_guard lock(mutex);
        av_frame_unref(newest.get());
        haveNewest = false;
        sequence = 0;
        convertedValid = false;
        // The cache goes with the frame it came from: sequence restarts at 0 in the next run, so
        // an old cached number could otherwise match a new frame.
        converted = {};
    }
};

CaptureStream::CaptureStream() : d(std::make_unique<Impl>()) {}
CaptureStream::~CaptureStream() = default;

bool CaptureStream::start(const Options& options, Callbacks callbacks, QString& error)
{
    // A running stream is stopped and closed first, so start() also serves to restart with new
    // options.
    stop();
    if (!d->open(options, error))
        return false;
    d->pace = options.paceToRealTime;
    d->callbacks = std::move(callbacks);
    // Set before the thread exists, so isRunning() is true as soon as start() returns.
    d->running.store(true);
    // The thread runs Impl::run(); stop() joins it before the input, decoder or frames it uses are
    // freed.
    d->thread = std::thread([this] { d->run(); });
    return true;
}

void CaptureStream::stop() { d->stop(); }
bool CaptureStream::isRunning() const { return d->running.load(); }
QSize CaptureStream::size() const { return d->codedSize; }
QString CaptureStream::codecName() const { return d->codec; }
double CaptureStream::rate() const { return d->frameRate; }
std::uint64_t CaptureStream::framesDecoded() const
{
    // Read under the lock because publish() increments it on the capture thread.
    std::lock_guard lock(d->mutex);
    return d->sequence;
}
std::uint64_t CaptureStream::packetsSkipped() const { return d->skipped.load(); }

void CaptureStream::setTap(std::function<void(const CameraFrame&)> tap)
{
    std::lock_guard lock(d->mutex);
    d->callbacks.tap = std::move(tap);
}

CameraFrame CaptureStream::frame()
{
    // A new reference to the newest frame's buffers lets the conversion below run outside the lock
    // while the capture thread goes on publishing.
    FramePtr local{av_frame_alloc()};
    std::int64_t when = 0;
    std::uint64_t seq = 0;
    {
        std::lock_guard lock(d->mutex);
        if (!d->haveNewest)
            return {};
        seq = d->sequence - 1;
        // The same frame asked for again returns the cached conversion without converting.
        if (d->convertedValid && d->convertedSeq == seq)
            return d->converted;
        if (av_frame_ref(local.get(), d->newest.get()) < 0)
            return {};
        when = d->newestTime;
    }
    // convertFrame takes the scaler as a pointer reference; releasing and then resetting lets it
    // update the owned pointer.
    SwsContext* scaler = d->fullScaler.release();
    CameraFrame f;
    f.image = convertFrame(local.get(), scaler, QSize(local->width, local->height));
    d->fullScaler.reset(scaler);
    f.timeUs = when;
    f.sequence = seq;
    d->converted = f;
    d->convertedSeq = seq;
    // A failed conversion is not cached, so the next call tries again.
    d->convertedValid = !f.image.isNull();
    return f;
}

QImage CaptureStream::preview(QSize box)
{
    FramePtr local{av_frame_alloc()};
    {
        std::lock_guard lock(d->mutex);
        if (!d->haveNewest || av_frame_ref(local.get(), d->newest.get()) < 0)
            return {};
    }
    // A 1920x1080 frame in a 480x480 box converts to 480x270, taking the bilinear path because the
    // size differs.
    const QSize size = fitInto(QSize(local->width, local->height), box);
    // Preview and full-size conversions keep separate scalers because their target sizes differ.
    SwsContext* scaler = d->previewScaler.release();
    QImage out = convertFrame(local.get(), scaler, size);
    d->previewScaler.reset(scaler);
    return out;
}

} // namespace fw::media
