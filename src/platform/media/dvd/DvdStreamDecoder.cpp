/*
 * Feeds the navigator's blocks to libavformat's MPEG program-stream demuxer through a custom read
 * callback, and decodes MPEG-2 video, one chosen subpicture stream and one chosen audio stream.
 * Navigation packs seen while reading record video unit times in a deque of eras. Each era's
 * offset maps raw 90 kHz timestamps onto one timeline that continues across segments and timestamp
 * jumps. Video packets are retimed and decoded into pictures with times that never go back.
 * Subpictures are stored in the owner, and audio is resampled to 48 kHz stereo and handed to a
 * sink. Callers open each segment with beginSegment before next(), drain after End, and drop on a
 * jump.
 */
#include "DvdStreamDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace fw::media {

namespace {

// Stream timestamps and timeline ticks both count at this rate, and every opened codec gets
// 1/kTicksPerSecond as its packet time base, so decoded frame timestamps also come out in ticks.
constexpr std::int64_t kTicksPerSecond = 90000;
/// Video units whose start lies this close to the previous unit's end count as continuous.
constexpr std::int64_t kJoinTolerance = 4500;
/// How far a packet's timestamp may lie outside its stretch's video units (reordering, sound
/// read ahead of the pictures).
constexpr std::int64_t kEraSlack = 45000;
/// Default picture duration (NTSC) until the stream tells its rate.
constexpr std::int64_t kDefaultFrameTicks = 3003;
/// Undecodable packets tolerated in a row before a segment counts as broken.
constexpr int kMaxErrors = 500;

// Converts ticks to media time at ten million units per second (1000/9 units per tick),
// truncating: 3003 ticks give 3003000 / 9 = 333666.
MediaTime ticksToMedia(std::int64_t ticks) { return ticks * 1000 / 9; }

// Lets unique_ptr release the packet through av_packet_free.
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// True when a demuxer stream id lies in one of four ranges of eight ids and its place in that
// range equals the physical audio stream: id 0x8a matches physical 2 (0x8a − 0x88) but not
// physical 3.
bool isAudioId(int id, int physical)
{
    return (id >= 0x80 && id <= 0x87 && id - 0x80 == physical) || (id >= 0x88 && id <= 0x8f && id - 0x88 == physical)
        || (id >= 0xa0 && id <= 0xa7 && id - 0xa0 == physical) || (id >= 0x1c0 && id <= 0x1c7 && id - 0x1c0 == physical);
}

} // namespace

// The decoder's whole state; owner points back to the public object so picture times and
// subpictures are written into its fields.
struct DvdStreamDecoder::Impl {
    DvdStreamDecoder* owner = nullptr;
    Reader read;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    // The reader's latest block; readPacket passes it to the demuxer in pieces, blockUsed of
    // blockBytes already given.
    std::uint8_t block[kDvdBlockSize];
    int blockBytes = 0;
    int blockUsed = 0;
    std::int64_t fed = 0; ///< bytes handed to the demuxer in this segment
    // Set when the reader returned a negative count, so next() reports Error instead of End.
    bool readError = false;
    bool segmentEnded = false;

    AVCodecContext* video = nullptr;
    AVCodecContext* spu = nullptr;
    AVCodecContext* audio = nullptr;
    // Built from the first decoded audio frame's layout, format and rate, and freed whenever the
    // audio codec is replaced.
    SwrContext* resampler = nullptr;
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameDeleter> picture{av_frame_alloc()};
    std::unique_ptr<AVFrame, FrameDeleter> sound{av_frame_alloc()};
    // Interleaved output reused across frames, resized to each frame's capacity times the channel
    // count.
    std::vector<std::int16_t> soundBuffer;
    std::function<void(const AudioChunk&)> audioSink;
    int audioPhysical = 0;
    int spuPhysical = 0;
    std::array<std::uint32_t, 16> clut{};
    bool clutSet = false;

    // Timeline: a packet's time is its timestamp plus the offset of the last join before it.
    bool baseKnown = false;
    /// A stretch of continuous timestamps: where it starts in the bytes, the offset that lays
    /// it on the timeline, and the timestamps its video units cover.
    struct Era {
        std::int64_t at = 0;
        std::int64_t offset = 0;
        std::int64_t low = INT64_MAX;
        std::int64_t high = INT64_MIN;
        // An era with no video unit yet (low > high) holds nothing; otherwise low 1000 and high
        // 9000 hold every ts from −44000 to 54000.
        bool holds(std::int64_t ts) const { return low <= high && ts >= low - kEraSlack && ts <= high + kEraSlack; }
    };
    // Oldest first and capped at 64 eras by noteUnit; packets positioned before every kept era
    // fall back to the oldest.
    std::deque<Era> joins;
    bool haveUnit = false;
    std::uint32_t lastUnitEnd = 0;
    std::int64_t nextTicks = 0; ///< where the timeline continues
    // Timeline ticks of the last picture handed out, −1 until the first; later pictures are forced
    // after it.
    std::int64_t lastTicks = -1;
    std::int64_t frameTicks = kDefaultFrameTicks;
    // True once a null packet has put the video decoder into draining; it must be flushed before
    // it accepts packets again.
    bool videoDrained = false;

    ~Impl()
    {
        closeDemuxer();
        avcodec_free_context(&video);
        avcodec_free_context(&spu);
        avcodec_free_context(&audio);
        swr_free(&resampler);
    }

    // Serves the current block piecewise and asks the reader for a new one only when it is used
    // up, so a navigation pack's unit times are recorded at `fed`, the segment byte offset where
    // that block starts, in the same count as the demuxer's packet positions.
    static int readPacket(void* opaque, std::uint8_t* out, int size)
    {
        auto* self = static_cast<Impl*>(opaque);
        if (self->blockUsed >= self->blockBytes) {
            // The end of a segment is final: the demuxer retries reads after an end of file,
            // and must not read past a still or a jump into what follows.
            if (self->segmentEnded)
                return AVERROR_EOF;
            const DvdBlock b = self->read(self->block);
            // A negative count marks an error; zero or negative both end the segment for good.
            if (b.bytes < 0)
                self->readError = true;
            if (b.bytes <= 0) {
                self->segmentEnded = true;
                return AVERROR_EOF;
            }
            if (b.navPack)
                self->noteUnit(self->fed, b.unitStart, b.unitEnd);
            self->blockBytes = std::min(b.bytes, kDvdBlockSize);
            self->blockUsed = 0;
        }
        // If 300 bytes of the block remain and the demuxer asks for 1000, only 300 are given and
        // the next call fetches a block.
        const int n = std::min(size, self->blockBytes - self->blockUsed);
        std::memcpy(out, self->block + self->blockUsed, size_t(n));
        self->blockUsed += n;
        self->fed += n;
        return n;
    }

    // When a unit's start lies more than kJoinTolerance from the previous unit's end, a new era
    // starts at byte pos with offset previous offset + (last end − start): offset 0, last end
    // 900000 and start 1000 give 899000, mapping 1000 to 900000. Joins wait until toTimeline has
    // fixed the base.
    void noteUnit(std::int64_t pos, std::uint32_t start, std::uint32_t end)
    {
        if (haveUnit && baseKnown && !joins.empty()) {
            const std::int64_t gap = std::int64_t(lastUnitEnd) - std::int64_t(start);
            if (std::abs(gap) > kJoinTolerance) {
                joins.push_back({pos, joins.back().offset + gap});
                if (joins.size() > 64)
                    joins.pop_front();
            }
        }
        if (joins.empty())
            joins.push_back({}); // until the first timestamp fixes its offset
        {
            // Widens the newest era to cover this unit's timestamps, which later decide which era
            // a packet belongs to.
            Era& era = joins.back();
            era.low = std::min<std::int64_t>(era.low, start);
            era.high = std::max<std::int64_t>(era.high, end);
        }
        haveUnit = true;
        lastUnitEnd = end;
    }

    /// The offset for a packet: the newest stretch begun at or before its position whose
    /// timestamps hold it. A parser can hand out a frame that began before a join with the
    /// position of a pack after it; its timestamp still tells where it belongs.
    std::int64_t offsetFor(std::int64_t ts, std::int64_t pos) const
    {
        if (joins.empty())
            return 0;
        auto newest = joins.rend();
        // Walks newest to oldest, skipping eras begun after pos (an unknown pos, below 0, skips
        // none); failing a holder, the newest eligible era is used, else the oldest.
        for (auto it = joins.rbegin(); it != joins.rend(); ++it) {
            if (pos >= 0 && it->at > pos)
                continue;
            if (newest == joins.rend())
                newest = it;
            if (it->holds(ts))
                return it->offset;
        }
        return newest != joins.rend() ? newest->offset : joins.front().offset;
    }

    void closeDemuxer()
    {
        // The custom I/O context is not freed by closing the input, so it is freed here;
        // io->buffer is freed rather than the buffer passed in, as the I/O layer may reallocate
        // it.
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Resets reading and per-segment timeline state but keeps nextTicks, lastTicks and the codecs,
    // so the new segment continues the timeline where pictures left off.
    bool openDemuxer(QString& error)
    {
        closeDemuxer();
        blockBytes = blockUsed = 0;
        fed = 0;
        readError = false;
        segmentEnded = false;
        baseKnown = false;
        joins.clear();
        haveUnit = false;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kDvdBlockSize));
        io = buffer ? avio_alloc_context(buffer, kDvdBlockSize, 0, this, &Impl::readPacket, nullptr, nullptr) : nullptr;
        format = avformat_alloc_context();
        if (!io || !format) {
            // avio_alloc_context owns the buffer only when it succeeded; if only format failed, io
            // and its buffer stay and are freed by the next closeDemuxer or the destructor.
            if (!io)
                av_free(buffer);
            error = QStringLiteral("out of memory");
            return false;
        }
        // The reader only moves forward, so the demuxer must not seek back while probing.
        io->seekable = 0;
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Asks for the MPEG program-stream demuxer directly instead of probing.
        const AVInputFormat* ps = av_find_input_format("mpeg");
        const int rc = avformat_open_input(&format, nullptr, ps, nullptr);
        if (rc < 0) {
            format = nullptr; // freed by the failed open
            error = QStringLiteral("the program stream cannot be read (%1)").arg(ffmpegErrorText(rc));
            return false;
        }
        return true;
    }

    // Returns an opened decoder, or null when none exists or allocation or opening fails
    // (avcodec_free_context nulls c).
    AVCodecContext* openCodec(AVCodecID id, AVDictionary** options = nullptr)
    {
        const AVCodec* codec = avcodec_find_decoder(id);
        AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!c)
            return nullptr;
        c->pkt_timebase = AVRational{1, int(kTicksPerSecond)};
        c->thread_count = 1; // standard definition decodes far faster than real time on one core
        if (avcodec_open2(c, codec, options) < 0)
            avcodec_free_context(&c);
        return c;
    }

    // Passes the colour table as the decoder's palette option, sixteen six-digit hex RGB values
    // joined by commas; with no table set, the decoder's default palette applies.
    void openSubpictureDecoder()
    {
        avcodec_free_context(&spu);
        AVDictionary* options = nullptr;
        if (clutSet) {
            QString palette;
            for (std::uint32_t entry : clut) {
                const QRgb rgb = dvdColourToRgb(entry);
                palette += QStringLiteral("%1,").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0'));
            }
            palette.chop(1);
            av_dict_set(&options, "palette", palette.toLatin1().constData(), 0);
        }
        spu = openCodec(AV_CODEC_ID_DVD_SUBTITLE, &options);
        av_dict_free(&options);
    }

    /// Timeline ticks of a packet timestamp, fixing the segment's base at its first one.
    std::int64_t toTimeline(std::int64_t ts, std::int64_t pos)
    {
        if (!baseKnown) {
            // The segment's first timestamp continues the timeline; the video units read so far
            // belong to this stretch.
            const std::int64_t low = joins.empty() ? INT64_MAX : joins.front().low;
            const std::int64_t high = joins.empty() ? INT64_MIN : joins.front().high;
            joins.assign(1, Era{0, nextTicks - ts, low, high});
            baseKnown = true;
        }
        return ts + offsetFor(ts, pos);
    }

    void retime(AVPacket* p)
    {
        // One delta, taken from pts or else dts, shifts both stamps so their spacing and
        // reordering are kept; a packet with neither stays as is.
        const std::int64_t base = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        if (base == AV_NOPTS_VALUE)
            return;
        const std::int64_t shifted = toTimeline(base, p->pos);
        const std::int64_t delta = shifted - base;
        if (p->pts != AV_NOPTS_VALUE)
            p->pts += delta;
        if (p->dts != AV_NOPTS_VALUE)
            p->dts += delta;
    }

    void decodeAudio(AVPacket* p)
    {
        if (!audio || avcodec_send_packet(audio, p) < 0)
            return;
        while (avcodec_receive_frame(audio, sound.get()) >= 0) {
            AVFrame* f = sound.get();
            if (!resampler) {
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &f->ch_layout,
                                        AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0
                    || swr_init(resampler) < 0) {
                    swr_free(&resampler);
                    av_frame_unref(f);
                    return;
                }
            }
            // Room for this frame plus what the resampler still holds; frames without a timestamp
            // or with no room give no chunk.
            const int capacity = swr_get_out_samples(resampler, f->nb_samples);
            if (capacity > 0 && f->best_effort_timestamp != AV_NOPTS_VALUE) {
                soundBuffer.resize(size_t(capacity) * kAudioChannels);
                auto* out = reinterpret_cast<std::uint8_t*>(soundBuffer.data());
                const int got = swr_convert(resampler, &out, capacity, const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
                // got counts samples per channel, each chunk timed by its frame's timestamp.
                if (got > 0 && audioSink)
                    audioSink(AudioChunk{ticksToMedia(f->best_effort_timestamp), soundBuffer.data(), got});
            }
            av_frame_unref(f);
        }
    }

    void decodeSubpicture(AVPacket* p)
    {
        if (!spu)
            openSubpictureDecoder();
        if (!spu)
            return;
        AVSubtitle sub{};
        int got = 0;
        if (avcodec_decode_subtitle2(spu, &sub, &got, p) < 0 || !got) {
            if (got)
                avsubtitle_free(&sub);
            return;
        }
        DvdSubpicture out;
        // Display times count milliseconds from pts; ×10000 gives media units, so pts 90000 with
        // start 0 and end 5000 gives start 10000000 and end 60000000.
        const std::int64_t pts = p->pts != AV_NOPTS_VALUE ? p->pts : nextTicks;
        out.start = ticksToMedia(pts) + MediaTime(sub.start_display_time) * 10000;
        // An end not after the start, or of an hour or more, leaves out.end at its default.
        if (sub.end_display_time > sub.start_display_time && sub.end_display_time < 3600u * 1000u)
            out.end = ticksToMedia(pts) + MediaTime(sub.end_display_time) * 10000;
        bool have = false;
        // Keeps the first usable bitmap; rects wider or taller than 4096 or without data are
        // skipped.
        for (unsigned i = 0; i < sub.num_rects && !have; ++i) {
            const AVSubtitleRect* r = sub.rects[i];
            if (r->type != SUBTITLE_BITMAP || r->w <= 0 || r->h <= 0 || r->w > 4096 || r->h > 4096 || !r->data[0])
                continue;
            out.rect = QRect(r->x, r->y, r->w, r->h);
            out.codes.resize(size_t(r->w) * size_t(r->h));
            // Copies row by row so the codes are packed w × h without the decoder's line padding.
            for (int y = 0; y < r->h; ++y)
                std::memcpy(out.codes.data() + size_t(y) * size_t(r->w), r->data[0] + size_t(y) * size_t(r->linesize[0]), size_t(r->w));
            const auto* palette = reinterpret_cast<const std::uint32_t*>(r->data[1]);
            for (int k = 0; k < 4; ++k)
                out.colours[size_t(k)] = palette && k < r->nb_colors ? QRgb(palette[k]) : 0u;
            out.forced = r->flags & AV_SUBTITLE_FLAG_FORCED;
            have = true;
        }
        if (have)
            owner->subpicture_ = std::move(out);
        else if (sub.num_rects == 0)
            owner->subpicture_.reset(); // an empty subpicture clears the screen
        avsubtitle_free(&sub);
    }

    /// Takes a decoded picture if the decoder has one.
    bool receivePicture()
    {
        // A picture gets its own timestamp when it lies after the last one, else last + frameTicks
        // (nextTicks for the first): last 1000, frameTicks 3003, stamp 900 gives 4003. nextTicks
        // then points one picture beyond.
        if (!video || avcodec_receive_frame(video, picture.get()) < 0)
            return false;
        if (video->framerate.num > 0 && video->framerate.den > 0)
            frameTicks = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(video->framerate), AVRational{1, int(kTicksPerSecond)}));
        std::int64_t t = picture->best_effort_timestamp;
        if (t == AV_NOPTS_VALUE || (lastTicks >= 0 && t <= lastTicks))
            t = lastTicks < 0 ? nextTicks : lastTicks + frameTicks;
        lastTicks = t;
        nextTicks = t + frameTicks;
        owner->frameTime_ = ticksToMedia(t);
        return true;
    }

    Result next()
    {
        // A picture the decoder already holds is returned before any more is read.
        if (receivePicture())
            return Result::Frame;
        int errors = 0;
        while (true) {
            const int rc = av_read_frame(format, packet.get());
            if (rc < 0) {
                if (readError)
                    return Result::Error;
                // EAGAIN and failed video sends share one counter; any other read error ends the
                // segment.
                if (rc == AVERROR(EAGAIN) && ++errors < kMaxErrors)
                    continue;
                return Result::End;
            }
            AVPacket* p = packet.get();
            const AVStream* st = p->stream_index >= 0 && unsigned(p->stream_index) < format->nb_streams ? format->streams[p->stream_index] : nullptr;
            if (!st) {
                av_packet_unref(p);
                continue;
            }
            const int id = st->id;
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && st->codecpar->codec_id == AV_CODEC_ID_MPEG2VIDEO) {
                if (!video)
                    video = openCodec(AV_CODEC_ID_MPEG2VIDEO);
                retime(p);
                // Without a video decoder packets are discarded; more than kMaxErrors failures end
                // the segment.
                if (video && avcodec_send_packet(video, p) < 0 && ++errors > kMaxErrors) {
                    av_packet_unref(p);
                    return Result::End;
                }
                av_packet_unref(p);
                if (receivePicture())
                    return Result::Frame;
            } else if (id >= 0x20 && id <= 0x3f && st->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE) {
                // A negative spuPhysical never matches, since id − 0x20 is 0 to 31.
                if (id - 0x20 == spuPhysical) {
                    retime(p);
                    decodeSubpicture(p);
                }
                av_packet_unref(p);
            } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && audioSink && isAudioId(id, audioPhysical)) {
                retime(p);
                // A new codec on the chosen audio stream replaces the decoder and rebuilds the
                // resampler.
                if (!audio || audio->codec_id != st->codecpar->codec_id) {
                    avcodec_free_context(&audio);
                    swr_free(&resampler);
                    audio = openCodec(st->codecpar->codec_id);
                }
                decodeAudio(p);
                av_packet_unref(p);
            } else {
                av_packet_unref(p);
            }
        }
    }
};

DvdStreamDecoder::DvdStreamDecoder(Reader read) : d(std::make_unique<Impl>())
{
    d->owner = this;
    d->read = std::move(read);
}

DvdStreamDecoder::~DvdStreamDecoder() = default;

// Codecs persist across segments; a video decoder drained at the previous segment's end must be
// flushed first.
bool DvdStreamDecoder::beginSegment(QString& error)
{
    // Damaged or cut streams make the libraries log every concealed error; the player reports
    // what matters, so keep the console quiet.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    if (d->video && d->videoDrained) {
        avcodec_flush_buffers(d->video);
        d->videoDrained = false;
    }
    return d->openDemuxer(error);
}

// Before any successful beginSegment this reports End.
DvdStreamDecoder::Result DvdStreamDecoder::next() { return d->format ? d->next() : Result::End; }

bool DvdStreamDecoder::drain()
{
    if (!d->video)
        return false;
    // The end-of-stream null packet is sent once; each later call takes one remaining picture.
    if (!d->videoDrained) {
        avcodec_send_packet(d->video, nullptr);
        d->videoDrained = true;
    }
    return d->receivePicture();
}

// Timeline state is kept, so the next segment still continues after the last picture handed out.
void DvdStreamDecoder::drop()
{
    if (d->video)
        avcodec_flush_buffers(d->video);
    d->videoDrained = false;
    if (d->audio)
        avcodec_flush_buffers(d->audio);
    if (d->spu)
        avcodec_flush_buffers(d->spu);
    subpicture_.reset();
}

const AVFrame* DvdStreamDecoder::frame() const { return d->picture.get(); }

MediaTime DvdStreamDecoder::frameDuration() const { return ticksToMedia(d->frameTicks); }

void DvdStreamDecoder::setSubpictureStream(int physical)
{
    // Masks to 0 to 31, the range of the subtitle ids 0x20 to 0x3f; negative disables. A change
    // clears the shown subpicture.
    physical = physical < 0 ? -1 : physical & 0x1f;
    if (physical != d->spuPhysical)
        subpicture_.reset();
    d->spuPhysical = physical;
}

void DvdStreamDecoder::setColourTable(const std::array<std::uint32_t, 16>& clut)
{
    // An unchanged table keeps the decoder; a new one frees it for reopening with the new palette.
    if (d->clutSet && clut == d->clut)
        return;
    d->clut = clut;
    d->clutSet = true;
    avcodec_free_context(&d->spu); // reopened with the new colours at the next subpicture
}

const DvdSubpicture* DvdStreamDecoder::subpictureAt(MediaTime t) const
{
    return subpicture_ && subpicture_->showsAt(t) ? &*subpicture_ : nullptr;
}

void DvdStreamDecoder::setAudio(int physical, std::function<void(const AudioChunk&)> sink)
{
    // Keeps 0 to 7, the place within each audio id range.
    d->audioPhysical = physical & 7;
    d->audioSink = std::move(sink);
}

} // namespace fw::media
