/*
 * Drives libavformat's AVI muxer on one output file. The calls run open, then addVideo and/or
 * addAudio, then writeHeader, then writeVideo/writeAudio, then finish or abandon. All of them
 * share m_context, which holds the format context and its output I/O. freeContext clears the
 * stream indices and the header flag, so the object can be opened again afterwards. Each failure
 * sets `reason` to libavformat's error text in lower case.
 */
#include "AviMuxer.h"
#include "platform/media/player/VideoDecoder.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace fw::media {

namespace {

QString reasonOf(int rc)
{
    return ffmpegErrorText(rc).toLower();
}

} // namespace

// A muxer destroyed without finish() leaves the file as written so far, with no trailer or index.
AviMuxer::~AviMuxer()
{
    abandon();
}

void AviMuxer::freeContext()
{
    if (!m_context)
        return;
    // The output I/O is closed first because freeing the format context alone does not close pb.
    avio_closep(&m_context->pb);
    avformat_free_context(m_context);
    m_context = nullptr;
    m_videoStream = m_audioStream = -1;
    m_headerWritten = false;
}

bool AviMuxer::open(const QString& path, QString& reason)
{
    // Opening again drops any earlier file without finishing it.
    freeContext();
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    if (!avi) {
        reason = QStringLiteral("this system's libavformat has no AVI muxer");
        return false;
    }
    // "file:" keeps a name with a colon from being taken for another protocol.
    const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
    int rc = avformat_alloc_output_context2(&m_context, avi, nullptr, url.constData());
    if (rc < 0 || !m_context) {
        reason = reasonOf(rc);
        // Resetting to null keeps isOpen() false after a failed allocation.
        m_context = nullptr;
        return false;
    }
    rc = avio_open(&m_context->pb, url.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        reason = reasonOf(rc);
        freeContext();
        return false;
    }
    // Raw RGB rows are handed over bottom-up, as a DIB holds them, so the stream header keeps
    // a positive height and every AVI reader shows the picture upright.
    av_opt_set_int(m_context->priv_data, "flipped_raw_rgb", 1, 0);
    return true;
}

bool AviMuxer::addVideo(const AviVideoEncoder& encoder, int framesPerSecond, QString& reason)
{
    AVStream* st = avformat_new_stream(m_context, nullptr);
    if (!st || !encoder.copyParameters(st->codecpar)) {
        reason = QStringLiteral("out of memory");
        return false;
    }
    // Video pts count frames. At 25 fps, frame 10 lands at 10/25 s.
    st->time_base = AVRational{1, framesPerSecond};
    st->avg_frame_rate = st->r_frame_rate = AVRational{framesPerSecond, 1};
    st->sample_aspect_ratio = AVRational{1, 1};
    m_videoStream = st->index;
    m_framesPerSecond = framesPerSecond;
    return true;
}

bool AviMuxer::addAudio(int sampleRate, int channels, QString& reason)
{
    AVStream* st = avformat_new_stream(m_context, nullptr);
    if (!st) {
        reason = QStringLiteral("out of memory");
        return false;
    }
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_PCM_S16LE;
    par->sample_rate = sampleRate;
    av_channel_layout_default(&par->ch_layout, channels);
    par->bits_per_coded_sample = 16;
    // Two bytes per sample per channel. Stereo gives a block_align of 4, and 44100 Hz stereo gives
    // a bit_rate of 1411200.
    par->block_align = 2 * channels;
    par->bit_rate = std::int64_t(sampleRate) * channels * 16;
    par->format = AV_SAMPLE_FMT_S16;
    st->time_base = AVRational{1, sampleRate};
    m_audioStream = st->index;
    m_sampleRate = sampleRate;
    return true;
}

bool AviMuxer::writeHeader(QString& reason)
{
    const int rc = avformat_write_header(m_context, nullptr);
    if (rc < 0) {
        reason = reasonOf(rc);
        return false;
    }
    m_headerWritten = true;
    return true;
}

bool AviMuxer::write(AviPacket packet, int stream, int units, QString& reason)
{
    AVPacket* p = packet.get();
    p->stream_index = stream;
    // Timestamps arrive in units of 1/units (frames or sample frames). They are rescaled to the
    // stream's time base, since writeHeader may have changed it.
    av_packet_rescale_ts(p, AVRational{1, units}, m_context->streams[stream]->time_base);
    // The muxer takes the packet's reference; the empty shell is freed by `packet`.
    const int rc = av_interleaved_write_frame(m_context, p);
    if (rc < 0) {
        reason = reasonOf(rc);
        return false;
    }
    return true;
}

bool AviMuxer::writeVideo(AviPacket packet, QString& reason)
{
    // m_framesPerSecond is the unit for video pts, matching the 1/framesPerSecond time base set in
    // addVideo.
    return write(std::move(packet), m_videoStream, m_framesPerSecond, reason);
}

bool AviMuxer::writeAudio(AviPacket packet, QString& reason)
{
    return write(std::move(packet), m_audioStream, m_sampleRate, reason);
}

bool AviMuxer::finish(QString& reason)
{
    if (!m_context)
        return true;
    bool ok = true;
    // The trailer is written only after a header. Otherwise the function skips to closing the
    // file.
    if (m_headerWritten) {
        const int rc = av_write_trailer(m_context);
        if (rc < 0) {
            reason = reasonOf(rc);
            ok = false;
        }
    }
    if (m_context->pb) {
        avio_flush(m_context->pb);
        // The ok checks keep the first failure's reason; later errors do not overwrite it.
        if (ok && m_context->pb->error < 0) {
            reason = reasonOf(m_context->pb->error);
            ok = false;
        }
        // Closing here nulls pb, so the avio_closep in freeContext does nothing.
        const int rc = avio_closep(&m_context->pb);
        if (ok && rc < 0) {
            reason = reasonOf(rc);
            ok = false;
        }
    }
    freeContext();
    return ok;
}

void AviMuxer::abandon()
{
    freeContext();
}

} // namespace fw::media
