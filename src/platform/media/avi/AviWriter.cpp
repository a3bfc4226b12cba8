#include "AviWriter.h"
#include "AviEncodePipeline.h"
#include "AviMuxer.h"
#include "AviVideoEncoder.h"

#include <QDir>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace fw::media {

namespace {

constexpr int kMaxFramesPerSecond = 1000;
constexpr int kMaxChannels = 8;
/// Frame periods one appendFrame() call may cover: the repeats are made at once.
constexpr int kMaxRepeat = 10000;
/// Memory the queued pictures may take before appendFrame() waits.
constexpr std::int64_t kQueueBudget = 256ll << 20;
/// Frames queued for a single encoder: enough to ride out a slow disk write.
constexpr int kSingleEncoderQueue = 8;
/// The picture size a file describes when it got neither a frame nor a size (the muxer needs
/// one): the smallest every codec takes.
constexpr int kEmptyFileSide = 4;

int coreCount()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

struct AviWriter::Impl {
    QString path;
    AviWriterSettings settings;
    QSize size;
    bool open = false;
    bool madeFile = false; ///< the file at `path` is ours to remove
    QString error;
    std::int64_t written = 0;
    std::int64_t framesAppended = 0;
    std::int64_t samplesAppended = 0;
    int capacity = 0;
    AviMuxer muxer;
    std::unique_ptr<AviEncodePipeline> pipeline;
    std::deque<AviPacket> heldAudio; ///< sound appended before the first frame

    QString named(const QString& reason) const
    {
        return QStringLiteral("Cannot write \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason);
    }

    /// A call on a writer that is not open keeps the error that closed it, if any.
    bool notOpen()
    {
        if (error.isEmpty())
            error = QStringLiteral("No AVI file is open.");
        return false;
    }

    bool failWith(const QString& reason)
    {
        error = named(reason);
        return false;
    }

    /// Sets up the streams for frames of `frameSize` (empty: a file that gets no frames),
    /// writes the header and starts the workers.
    /// A size the codec refuses leaves the writer as it was; a failure after that closes it.
    bool start(QSize frameSize, QString& reason)
    {
        auto encoder = std::make_unique<AviVideoEncoder>();
        const int threads = settings.threads > 0 ? settings.threads : coreCount();
        const int keyInterval = aviKeyFrameInterval(settings.codec);
        const bool segmented = keyInterval > 0 && threads > 1;
        if (frameSize.isEmpty())
            encoder->describe(settings.codec, QSize(kEmptyFileSide, kEmptyFileSide));
        else if (!encoder->open(settings.codec, frameSize, settings.framesPerSecond, segmented ? 1 : threads, reason))
            return false;
        if (!muxer.addVideo(*encoder, settings.framesPerSecond, reason)
            || (settings.audio.channels > 0 && !muxer.addAudio(settings.audio.sampleRate, settings.audio.channels, reason))
            || !muxer.writeHeader(reason)) {
            end(false);
            return false;
        }
        size = frameSize;

        AviEncodePipeline::Config config;
        config.codec = settings.codec;
        config.size = frameSize;
        config.framesPerSecond = settings.framesPerSecond;
        config.workers = segmented ? threads : 1;
        config.segmentLength = segmented ? keyInterval : 0;
        config.encoderThreads = segmented ? 1 : threads;
        const std::int64_t frameBytes = std::max<std::int64_t>(1, std::int64_t(frameSize.width()) * frameSize.height() * 3);
        // Segments only run side by side when the queue reaches into the next ones.
        const int wanted = segmented ? keyInterval * config.workers + 2 : kSingleEncoderQueue;
        config.capacity = int(std::clamp<std::int64_t>(kQueueBudget / frameBytes, 2, wanted));
        capacity = config.capacity;
        pipeline = std::make_unique<AviEncodePipeline>(muxer, config, frameSize.isEmpty() ? nullptr : std::move(encoder));
        pipeline->start();
        while (!heldAudio.empty()) {
            pipeline->pushAudio(std::move(heldAudio.front()));
            heldAudio.pop_front();
        }
        return true;
    }

    /// Stops the workers and closes the file; `finish` writes the index and headers first.
    bool end(bool finish)
    {
        bool ok = true;
        if (pipeline) {
            if (finish) {
                ok = pipeline->finish();
            } else {
                pipeline->abort();
            }
            if (!ok)
                error = named(pipeline->failure());
            written = pipeline->framesWritten();
            pipeline.reset();
        }
        QString reason;
        // After a failure the index is still written where possible: what reached the file
        // stays readable.
        if (finish && !muxer.finish(reason) && ok) {
            error = named(reason);
            ok = false;
        }
        muxer.abandon();
        heldAudio.clear();
        open = false;
        return ok;
    }
};

AviWriter::AviWriter()
    : d(std::make_unique<Impl>())
{
}

AviWriter::~AviWriter()
{
    if (d->open)
        close();
}

bool AviWriter::create(const QString& path, int framesPerSecond, AviCodec codec)
{
    AviWriterSettings settings;
    settings.framesPerSecond = framesPerSecond;
    settings.codec = codec;
    return create(path, settings);
}

bool AviWriter::create(const QString& path, const AviWriterSettings& settings)
{
    // Encoders log their statistics and swscale its choices; every failure that matters
    // comes back through lastError(), so keep the console quiet as the player does.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    if (d->open)
        close();
    d->path = path;
    d->settings = settings;
    d->size = QSize();
    d->error.clear();
    d->madeFile = false;
    d->written = 0;
    d->framesAppended = 0;
    d->samplesAppended = 0;
    d->capacity = 0;
    d->heldAudio.clear();

    auto refuse = [&](const QString& reason) {
        d->error = QStringLiteral("unable to create AVI file \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    if (path.isEmpty())
        return refuse(QStringLiteral("no file name"));
    if (settings.framesPerSecond < 1 || settings.framesPerSecond > kMaxFramesPerSecond)
        return refuse(QStringLiteral("the frame rate %1 is not a whole number from 1 to %2")
                          .arg(settings.framesPerSecond)
                          .arg(kMaxFramesPerSecond));
    if (!aviCodecAvailable(settings.codec))
        return refuse(QStringLiteral("this system's libavcodec has no %1 encoder").arg(aviCodecInfo(settings.codec).label));
    const AviAudioFormat& audio = settings.audio;
    if (audio.channels < 0 || audio.channels > kMaxChannels || (audio.channels > 0 && audio.sampleRate <= 0))
        return refuse(QStringLiteral("unsupported sound format (%1 channels at %2 Hz)").arg(audio.channels).arg(audio.sampleRate));

    QString reason;
    if (!d->muxer.open(path, reason))
        return refuse(reason);
    d->open = true;
    d->madeFile = true;
    if (!settings.frameSize.isEmpty() && !d->start(settings.frameSize, reason)) {
        discard();
        return refuse(reason);
    }
    return true;
}

bool AviWriter::appendFrame(const QImage& frame, int count)
{
    if (!d->open)
        return d->notOpen();
    if (frame.isNull())
        return d->failWith(QStringLiteral("the frame is empty"));
    if (count < 1 || count > kMaxRepeat)
        return d->failWith(QStringLiteral("a frame is shown 1 to %1 times per call, not %2").arg(kMaxRepeat).arg(count));
    QString reason;
    if (!d->pipeline && !d->start(frame.size(), reason))
        return d->failWith(reason);
    if (frame.size() != d->size)
        return d->failWith(QStringLiteral("the frame is %1x%2 but the video is %3x%4")
                               .arg(frame.width())
                               .arg(frame.height())
                               .arg(d->size.width())
                               .arg(d->size.height()));
    if (!d->pipeline->push(frame, d->framesAppended, count))
        return d->failWith(d->pipeline->failure());
    d->framesAppended += count;
    return true;
}

bool AviWriter::appendAudio(const std::int16_t* samples, int frames)
{
    if (!d->open)
        return d->notOpen();
    const int channels = d->settings.audio.channels;
    if (channels <= 0)
        return d->failWith(QStringLiteral("the file was created without sound"));
    if (frames <= 0)
        return true;
    if (!samples)
        return d->failWith(QStringLiteral("no sound given"));
    if (d->pipeline && d->pipeline->failed())
        return d->failWith(d->pipeline->failure());
    AviPacket packet(av_packet_alloc());
    const int bytes = frames * channels * int(sizeof(std::int16_t));
    if (!packet || av_new_packet(packet.get(), bytes) < 0)
        return d->failWith(QStringLiteral("out of memory"));
    std::memcpy(packet->data, samples, bytes);
    packet->pts = packet->dts = d->samplesAppended;
    packet->duration = frames;
    packet->flags |= AV_PKT_FLAG_KEY;
    d->samplesAppended += frames;
    if (!d->pipeline) {
        d->heldAudio.push_back(std::move(packet));
        return true;
    }
    if (!d->pipeline->pushAudio(std::move(packet)))
        return d->failWith(d->pipeline->failure());
    return true;
}

bool AviWriter::wouldBlock() const
{
    return d->pipeline && d->pipeline->wouldBlock();
}

int AviWriter::pendingFrames() const
{
    return d->pipeline ? d->pipeline->pending() : 0;
}

int AviWriter::queueCapacity() const
{
    return d->capacity;
}

bool AviWriter::close()
{
    if (!d->open)
        return d->error.isEmpty();
    QString reason;
    // A file that got no frames still gets its streams and headers, so it is a valid AVI.
    if (!d->pipeline && !d->start(QSize(), reason))
        return d->failWith(reason);
    return d->end(true);
}

void AviWriter::discard()
{
    if (d->open)
        d->end(false);
    if (d->madeFile)
        QFile::remove(d->path);
    d->madeFile = false;
}

bool AviWriter::isOpen() const
{
    return d->open;
}

QString AviWriter::path() const
{
    return d->path;
}

QString AviWriter::lastError() const
{
    return d->error;
}

QSize AviWriter::frameSize() const
{
    return d->size;
}

std::int64_t AviWriter::framesAppended() const
{
    return d->framesAppended;
}

std::int64_t AviWriter::framesWritten() const
{
    return d->pipeline ? d->pipeline->framesWritten() : d->written;
}

} // namespace fw::media
