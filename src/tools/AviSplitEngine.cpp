/*
 * Splits an AVI: its first video stream is copied unchanged, packet by packet, into a new AVI, and
 * its first audio stream into a WAVE file. `build` replaces the whole `Impl` and opens the source
 * and both outputs through `open`, `openVideoOutput` and `openAudioOutput`. `run` starts one
 * worker that runs `stream`; `pause` and `stop` steer it through a mutex and a condition variable.
 * `finish` writes the AVI trailer and the WAVE header once, and `closeAll` releases everything.
 * The progress is an atomic readable from any thread. The end or an error is posted as a
 * `SplitEvent` to a queue drained by `takeEvent`, and the notify callback is called on the
 * worker's thread.
 */
#include "AviSplitEngine.h"

#include "ByteSink.h"
#include "WavWriter.h"
#include "platform/media/avi/AviHeader.h"
#include "platform/media/player/VideoDecoder.h"

#include <QDir>

extern "C" {
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace fw::tools {

using media::MediaTime;

namespace {

// A time base of one media unit lets `av_rescale_q` turn source ticks into `MediaTime`.
constexpr AVRational kMediaTimeBase{1, int(media::kUnitsPerSecond)};

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString readError(const QString& path, const QString& why)
{
    return QStringLiteral("Cannot read %1: %2").arg(shown(path), why);
}

QString writeError(const QString& path, const QString& why)
{
    return QStringLiteral("Cannot write %1: %2").arg(shown(path), why);
}

// One decimal place, so 2.54 seconds shows as "2.5".
QString seconds(MediaTime t) { return QString::number(double(t) / double(media::kUnitsPerSecond), 'f', 1); }

/// The codec tag the copy keeps: the source's when AVI files know it for this codec or know
/// no tag for the codec at all (as a stream copy by the ffmpeg program decides).
unsigned sourceTagKept(const AVOutputFormat* avi, const AVCodecParameters* source)
{
    unsigned tag = 0;
    // The source tag is kept when the AVI tag table maps it back to the same codec, or when the
    // table holds no tag for that codec (`av_codec_get_tag2` then returns 0).
    if (av_codec_get_id(avi->codec_tag, source->codec_tag) == source->codec_id
        || !av_codec_get_tag2(avi->codec_tag, source->codec_id, &tag))
        return source->codec_tag;
    return 0; // the muxer picks the usual tag
}

/// The video file, written through a large buffer: a stream copy is mostly big writes, and at
/// libavformat's usual 32 KB a system call each, the kernel's share of a split doubles.
class OutputFile {
public:
    // The buffer is 1 MB.
    static constexpr int kBufferSize = 1 << 20;

    ~OutputFile() { close(); }

    /// Creates or empties the file; 0 or an FFmpeg error code.
    int open(const QByteArray& name)
    {
        // `O_TRUNC` empties an existing file; the mode 0666 is further reduced by the umask.
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            return AVERROR(errno);
        // The buffer comes from `av_malloc` because the IO context takes it over. If the context
        // cannot be made, the buffer is freed here; `fd_` stays open until `close()` or the
        // destructor.
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        io_ = buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &OutputFile::write, &OutputFile::seek) : nullptr;
        if (!io_) {
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
        return 0;
    }
    AVIOContext* context() const { return io_; }

    /// Writes out the buffer and closes; 0 or the first error met.
    int close()
    {
        int result = 0;
        if (io_) {
            // Flushing pushes the buffered bytes through `write`, and `io_->error` keeps the first
            // error that `write` returned.
            avio_flush(io_);
            result = io_->error;
            // The buffer is freed through `io_->buffer`, because the context may have replaced the
            // one given to it.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        // An error from `::close` is reported only when no earlier error was met.
        if (fd_ >= 0 && ::close(fd_) != 0 && result == 0)
            result = AVERROR(errno);
        fd_ = -1;
        return result;
    }

private:
    static int write(void* opaque, uint8_t* data, int size)
    {
        const int fd = static_cast<OutputFile*>(opaque)->fd_;
        // The loop finishes short writes and retries after `EINTR`. A write of zero bytes counts
        // as `EIO`, so the loop cannot spin.
        for (int done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return AVERROR(n < 0 ? errno : EIO);
            done += int(n);
        }
        return size;
    }
    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        const int fd = static_cast<OutputFile*>(opaque)->fd_;
        // `AVSEEK_SIZE` asks for the file's size, not a move; `AVSEEK_FORCE` is masked off before
        // `lseek`.
        if (whence == AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }

    int fd_ = -1;
    AVIOContext* io_ = nullptr;
};

} // namespace

struct AviSplitEngine::Impl {
    SplitPaths paths;
    AVFormatContext* in = nullptr;
    AVFormatContext* out = nullptr;
    int videoIn = -1;
    int audioIn = -1;
    AVRational inTimeBase{0, 1};
    MediaTime length = 0; ///< the video stream's length from its header

    OutputFile videoFile;
    std::unique_ptr<FileByteSink> audioSink;
    std::unique_ptr<WavWriter> wav;

    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    // `paused` and `stopRequested` are guarded by `mutex` and waited on through `wake`.
    bool paused = false;
    bool stopRequested = false;
    bool videoOpen = false; ///< the video AVI's header is written
    // Starting at true makes `finish` do nothing until `openVideoOutput` has written a header.
    bool finished = true;   ///< nothing open, or the files have been finished
    // Written by the worker and read by `position()` from any thread.
    std::atomic<MediaTime> position{0};

    std::mutex eventMutex;
    std::deque<SplitEvent> events;
    std::function<void()> notify;

    ~Impl() { closeAll(); }

    void closeAll()
    {
        if (out) {
            // The IO context belongs to `videoFile`, which frees it in its own `close()`; it is
            // detached before the context is freed.
            out->pb = nullptr; // videoFile's
            avformat_free_context(out);
            out = nullptr;
        }
        videoFile.close();
        avformat_close_input(&in);
        if (audioSink)
            audioSink->close();
        audioSink.reset();
        wav.reset();
    }

    void post(SplitEvent event)
    {
        {
            std::lock_guard lock(eventMutex);
            // `notify` is copied under the lock and called outside it. This way `setNotify` can
            // replace it meanwhile, and the callback can call `takeEvent`, which locks
            // `eventMutex`, without a deadlock.
            events.push_back(std::move(event));
        }
        std::function<void()> call;
        {
            std::lock_guard lock(eventMutex);
            call = notify;
        }
        if (call)
            call();
    }

    SplitBuild open(const SplitPaths& p);
    SplitBuild openVideoOutput();
    QString openAudioOutput(const QByteArray& format);
    void stream();
    /// Writes the AVI index and headers and the WAVE header; returns the first error.
    QString finish();
};

SplitBuild AviSplitEngine::Impl::open(const SplitPaths& p)
{
    paths = p;
    SplitBuild result;
    // The header is read first, so a file that is not an AVI is refused before libavformat opens
    // it; the header also supplies the lengths and the format block used below.
    const media::AviHeaderInfo header = media::readAviHeader(p.source);
    if (!header.isAvi) {
        result.error = QStringLiteral("%1 is not an AVI file.").arg(shown(p.source));
        return result;
    }

    in = avformat_alloc_context();
    // No parsers: packets are the file's chunks, copied as they are.
    in->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
    const QByteArray name = QFile::encodeName(p.source);
    if (const int ret = avformat_open_input(&in, name.constData(), av_find_input_format("avi"), nullptr); ret < 0) {
        result.error = readError(p.source, media::ffmpegErrorText(ret));
        return result;
    }
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVMediaType type = in->streams[i]->codecpar->codec_type;
        // Only the first video stream and the first audio stream are taken.
        if (type == AVMEDIA_TYPE_VIDEO && videoIn < 0)
            videoIn = int(i);
        if (type == AVMEDIA_TYPE_AUDIO && audioIn < 0)
            audioIn = int(i);
    }
    if (videoIn < 0) {
        result.outcome = SplitBuild::NoVideo;
        return result;
    }
    inTimeBase = in->streams[videoIn]->time_base;

    // libavformat numbers the streams in header order, leaving out padding streams.
    std::vector<media::AviStreamHeader> streams;
    for (const auto& s : header.streams)
        if (s.type != "pads")
            streams.push_back(s);
    // The length the header gives (libavformat guesses another for a file without an index).
    if (size_t(videoIn) < streams.size() && streams[size_t(videoIn)].isVideo()) {
        const media::AviStreamHeader& v = streams[size_t(videoIn)];
        if (v.rate > 0)
            length = av_rescale(std::int64_t(v.length) * v.scale, media::kUnitsPerSecond, v.rate);
    }
    // The sound's format block as the file holds it.
    QByteArray format;
    if (audioIn >= 0 && size_t(audioIn) < streams.size() && streams[size_t(audioIn)].isAudio())
        format = streams[size_t(audioIn)].format;
    // The format block counts as present only when it has at least `kMinWaveFormat` bytes.
    WavMediaType type{format.size() >= kMinWaveFormat, format};
    if (!WavWriter::CheckInputType(type) || p.audio.isEmpty())
        audioIn = -1; // sound without a usable format block counts as none

    // On a failure here, `build` closes whatever was opened.
    if (result = openVideoOutput(); result.outcome != SplitBuild::Built)
        return result;
    if (audioIn >= 0) {
        if (const QString error = openAudioOutput(format); !error.isEmpty()) {
            result.outcome = SplitBuild::Failed;
            result.error = error;
            return result;
        }
        result.audio = true;
    }
    return result;
}

SplitBuild AviSplitEngine::Impl::openVideoOutput()
{
    SplitBuild result;
    const QByteArray name = QFile::encodeName(paths.video);
    // The AVI muxer by name: the output is an AVI whatever its extension.
    if (const int ret = avformat_alloc_output_context2(&out, nullptr, "avi", name.constData()); ret < 0) {
        result.error = writeError(paths.video, media::ffmpegErrorText(ret));
        return result;
    }
    const AVStream* source = in->streams[videoIn];
    AVStream* copy = avformat_new_stream(out, nullptr);
    // A failure to add or copy the stream is reported as a memory error.
    if (!copy || avcodec_parameters_copy(copy->codecpar, source->codecpar) < 0) {
        result.error = writeError(paths.video, media::ffmpegErrorText(AVERROR(ENOMEM)));
        return result;
    }
    copy->codecpar->codec_tag = sourceTagKept(out->oformat, source->codecpar);
    // The stream's timing is copied as well, so the packets keep their spacing.
    copy->time_base = source->time_base;
    copy->avg_frame_rate = source->avg_frame_rate;
    copy->r_frame_rate = source->r_frame_rate;
    copy->sample_aspect_ratio = source->sample_aspect_ratio;
    // The file is opened only after the stream is set up, and `avformat_write_header` writes
    // through this custom IO context.
    if (const int ret = videoFile.open(name); ret < 0) {
        result.error = writeError(paths.video, media::ffmpegErrorText(ret));
        return result;
    }
    out->pb = videoFile.context();
    if (const int ret = avformat_write_header(out, nullptr); ret < 0) {
        result.error = writeError(paths.video, media::ffmpegErrorText(ret));
        return result;
    }
    // `videoOpen` tells `finish` that a trailer is due, and clearing `finished` arms `finish` for
    // this one split.
    videoOpen = true;
    finished = false;
    result.outcome = SplitBuild::Built;
    return result;
}

QString AviSplitEngine::Impl::openAudioOutput(const QByteArray& format)
{
    audioSink = std::make_unique<FileByteSink>(paths.audio);
    if (!audioSink->open())
        return writeError(paths.audio, audioSink->errorString());
    wav = std::make_unique<WavWriter>(audioSink.get());
    wav->SetInputType({true, format});
    return {};
}

void AviSplitEngine::Impl::stream()
{
    QString failure;
    // If the WAVE stream cannot start, the loop is skipped, but `finish` still runs below.
    if (wav && wav->StartStreaming() != WavResult::Ok)
        failure = writeError(paths.audio, wav->errorString());
    AVPacket* packet = av_packet_alloc();
    // This is read after `avformat_write_header`, because the muxer may change the stream's time
    // base there.
    const AVRational outTimeBase = out->streams[0]->time_base;
    std::int64_t videoEnd = 0; // in source ticks
    bool userStop = false;
    bool ended = false;
    while (failure.isEmpty()) {
        {
            std::unique_lock lock(mutex);
            // The worker sleeps while paused; a stop wakes it and ends the loop before the next
            // read.
            wake.wait(lock, [this] { return !paused || stopRequested; });
            if (stopRequested) {
                userStop = true;
                break;
            }
        }
        const int ret = av_read_frame(in, packet);
        if (ret == AVERROR_EOF) {
            ended = true;
            break;
        }
        if (ret < 0) {
            failure = readError(paths.source, media::ffmpegErrorText(ret));
            break;
        }
        if (packet->stream_index == videoIn) {
            // A packet without a dts is placed at the previous end, and a duration of at least 1
            // makes the end advance. For example, dts 40 with duration 0 gives an end of 41.
            const std::int64_t start = packet->dts != AV_NOPTS_VALUE ? packet->dts : videoEnd;
            const std::int64_t end = start + std::max<std::int64_t>(packet->duration, 1);
            if (packet->pts == AV_NOPTS_VALUE)
                packet->pts = packet->dts; // AVI stores no presentation times
            // The output holds only one stream, which has index 0.
            packet->stream_index = 0;
            // The byte position in the source means nothing in the new file.
            packet->pos = -1;
            av_packet_rescale_ts(packet, inTimeBase, outTimeBase);
            const int written = av_write_frame(out, packet);
            // Because writes are buffered, a failure may show only in `pb->error`.
            if (written < 0 || out->pb->error < 0) {
                failure = writeError(paths.video, media::ffmpegErrorText(written < 0 ? written : out->pb->error));
            } else {
                videoEnd = std::max(videoEnd, end);
                // The progress is the end of the video copied so far, in media units.
                position.store(av_rescale_q(videoEnd, inTimeBase, kMediaTimeBase));
            }
        } else if (packet->stream_index == audioIn && wav) {
            // Audio packets go into the WAVE file as their raw bytes.
            const WavResult r = wav->Receive(reinterpret_cast<const char*>(packet->data), std::uint32_t(packet->size));
            if (r == WavResult::Overflow)
                failure = writeError(paths.audio, QStringLiteral("the sound passes the 4 GB limit of a WAVE file"));
            else if (r != WavResult::Ok)
                failure = writeError(paths.audio, wav->errorString());
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);

    // `finish` runs after every loop, so the files get their headers even after a failure. Its own
    // error is reported only when there was no earlier one.
    const QString closing = finish();
    if (failure.isEmpty())
        failure = closing;
    // A stop asked for by the user that ends without an error posts no event.
    if (userStop && failure.isEmpty())
        return;
    SplitEvent event;
    if (!failure.isEmpty()) {
        event.code = SplitEvent::kErrorAbort;
        event.reason = failure;
    } else {
        event.code = SplitEvent::kComplete;
        // A source that ends before its header's length still completes, with a reason that gives
        // both times.
        if (ended && position.load() < length)
            event.reason = QStringLiteral("%1 ends early: it was split up to %2 s of %3 s.")
                               .arg(shown(paths.source), seconds(position.load()), seconds(length));
    }
    post(event);
}

QString AviSplitEngine::Impl::finish()
{
    // This guard makes a second call (for example from `stop` after the worker has finished) do
    // nothing.
    if (finished)
        return {};
    finished = true;
    QString error;
    if (out && videoOpen) {
        int ret = av_write_trailer(out);
        // The trailer may succeed while an earlier buffered write has failed.
        if (ret >= 0 && out->pb->error < 0)
            ret = out->pb->error;
        // The IO context is detached before `videoFile` frees it, so `closeAll` does not free it
        // again.
        out->pb = nullptr;
        const int closed = videoFile.close();
        if (ret >= 0)
            ret = closed;
        if (ret < 0)
            error = writeError(paths.video, media::ffmpegErrorText(ret));
    }
    if (wav && audioSink) {
        const bool headerWritten = wav->StopStreaming() == WavResult::Ok;
        // A WAVE header failure reports the writer's text, and a close failure the sink's; either
        // is reported only if the video had no error.
        const QString why = wav->errorString();
        const bool closed = audioSink->close();
        if (error.isEmpty() && (!headerWritten || !closed))
            error = writeError(paths.audio, headerWritten ? audioSink->errorString() : why);
    }
    closeAll();
    return error;
}

AviSplitEngine::AviSplitEngine() : d(std::make_unique<Impl>()) {}

AviSplitEngine::~AviSplitEngine() { stop(); }

SplitBuild AviSplitEngine::build(const SplitPaths& paths)
{
    // `stop` joins any earlier worker and finishes its files before the `Impl` is replaced; the
    // notify callback carries over to the new one.
    stop();
    std::function<void()> notify = std::move(d->notify);
    d = std::make_unique<Impl>();
    d->notify = std::move(notify);
    SplitBuild result = d->open(paths);
    if (result.outcome != SplitBuild::Built) {
        // Whatever was opened is closed again; a video file already begun gets a valid header.
        d->finish();
        // `finish` returns at once when no video header was written (`finished` still true), so
        // this call is what closes the input.
        d->closeAll();
    }
    return result;
}

void AviSplitEngine::run()
{
    std::lock_guard lock(d->mutex);
    d->paused = false;
    // The worker starts only once, only after a successful build and only if no stop came first;
    // later calls only unpause it.
    if (!d->worker.joinable() && !d->finished && !d->stopRequested)
        d->worker = std::thread([this] { d->stream(); });
    d->wake.notify_all();
}

void AviSplitEngine::pause()
{
    std::lock_guard lock(d->mutex);
    // The pause takes effect before the next packet is read.
    d->paused = true;
}

void AviSplitEngine::stop()
{
    {
        std::lock_guard lock(d->mutex);
        // `stopRequested` stays set, so a later `run` cannot start a worker again.
        d->stopRequested = true;
        d->wake.notify_all();
    }
    if (d->worker.joinable())
        d->worker.join();
    else
        d->finish(); // built but never run: both files still get their headers
}

bool AviSplitEngine::takeEvent(SplitEvent& event)
{
    std::lock_guard lock(d->eventMutex);
    if (d->events.empty())
        return false;
    event = std::move(d->events.front());
    d->events.pop_front();
    return true;
}

void AviSplitEngine::setNotify(std::function<void()> notify)
{
    std::lock_guard lock(d->eventMutex);
    d->notify = std::move(notify);
}

media::MediaTime AviSplitEngine::position() const { return d->position.load(); }

// This is the length from the header, or 0 when the header gives no rate.
media::MediaTime AviSplitEngine::duration() const { return d->length; }

} // namespace fw::tools
