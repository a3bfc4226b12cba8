#include "AviVideoEncoder.h"
#include "platform/media/player/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace fw::media {

void AviPacketDeleter::operator()(AVPacket* p) const
{
    av_packet_free(&p);
}

namespace {

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

/// Motion JPEG quantiser scale: 3 looks like the source at a third of the raw size. The
/// encoder's default aims at 200 kbit/s, which smears every picture into blocks.
constexpr int kMjpegQuality = 3;

std::uint32_t tag(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16
        | std::uint32_t(std::uint8_t(d)) << 24;
}

struct CodecSetup {
    AVPixelFormat pixelFormat;
    std::uint32_t codecTag;
    bool repeatPackets; ///< a repeated packet decodes to the same picture again
};

CodecSetup setupOf(AviCodec codec)
{
    switch (codec) {
    case AviCodec::Msvc:
        // Every block of a delta frame is either skipped or coded whole, so a delta packet
        // applied to the picture it made leaves that picture unchanged.
        return {AV_PIX_FMT_RGB555LE, tag('m', 's', 'v', 'c'), true};
    case AviCodec::Mjpeg:
        return {AV_PIX_FMT_YUVJ420P, tag('M', 'J', 'P', 'G'), true};
    case AviCodec::Ffv1:
        return {AV_PIX_FMT_BGR0, tag('F', 'F', 'V', '1'), false};
    case AviCodec::H264:
        return {AV_PIX_FMT_YUV420P, tag('H', '2', '6', '4'), false};
    case AviCodec::Uncompressed:
        break;
    }
    return {AV_PIX_FMT_BGR24, 0, true};
}

/// Rows of a 24-bit DIB are padded to whole 32-bit words.
int dibStride(int width)
{
    return (width * 3 + 3) & ~3;
}

} // namespace

const AVCodec* findAviEncoder(AviCodec codec)
{
    switch (codec) {
    case AviCodec::Msvc:
        return avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1);
    case AviCodec::Mjpeg:
        return avcodec_find_encoder_by_name("mjpeg");
    case AviCodec::Ffv1:
        return avcodec_find_encoder(AV_CODEC_ID_FFV1);
    case AviCodec::H264:
        // Software encoders only: hardware ones are listed even where no hardware is.
        for (const char* name : {"libx264", "libopenh264"})
            if (const AVCodec* c = avcodec_find_encoder_by_name(name))
                return c;
        return nullptr;
    case AviCodec::Uncompressed:
        break;
    }
    return nullptr;
}

int aviKeyFrameInterval(AviCodec codec)
{
    if (codec != AviCodec::Msvc)
        return 0;
    const AVCodec* encoder = findAviEncoder(codec);
    AVCodecContext* c = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    if (!c)
        return 0;
    // The encoder makes a key frame once keyint_min delta frames have followed the last one.
    const int interval = c->keyint_min + 1;
    avcodec_free_context(&c);
    return interval;
}

struct AviVideoEncoder::Impl {
    AviCodec codec = AviCodec::Msvc;
    CodecSetup setup{};
    QSize size;
    AVCodecContext* context = nullptr; ///< null for uncompressed video
    SwsContext* scaler = nullptr;
    std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};

    ~Impl()
    {
        sws_freeContext(scaler);
        avcodec_free_context(&context);
    }

    static QImage as24Bit(const QImage& image)
    {
        return image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
    }

    bool receive(std::vector<AviPacket>& out, QString& error)
    {
        for (;;) {
            AviPacket packet(av_packet_alloc());
            const int rc = avcodec_receive_packet(context, packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0) {
                error = QStringLiteral("the %1 encoder failed (%2)")
                            .arg(QString::fromUtf8(context->codec->name), ffmpegErrorText(rc));
                return false;
            }
            packet->dts = packet->pts;
            packet->duration = 1;
            out.push_back(std::move(packet));
        }
    }

    bool send(std::int64_t pts, std::vector<AviPacket>& out, QString& error)
    {
        frame->pts = pts;
        const int rc = avcodec_send_frame(context, frame.get());
        if (rc < 0) {
            error = QStringLiteral("the %1 encoder failed (%2)").arg(QString::fromUtf8(context->codec->name), ffmpegErrorText(rc));
            return false;
        }
        return receive(out, error);
    }

    /// The picture bottom-up with DIB row padding, as uncompressed AVI video stores it.
    AviPacket dibPacket(const QImage& image, std::int64_t pts) const
    {
        const int stride = dibStride(size.width());
        AviPacket packet(av_packet_alloc());
        if (av_new_packet(packet.get(), stride * size.height()) < 0)
            return {};
        const int rowBytes = size.width() * 3;
        for (int y = 0; y < size.height(); ++y) {
            std::uint8_t* row = packet->data + std::ptrdiff_t(size.height() - 1 - y) * stride;
            std::memcpy(row, image.constScanLine(y), rowBytes);
            std::memset(row + rowBytes, 0, stride - rowBytes);
        }
        packet->pts = packet->dts = pts;
        packet->duration = 1;
        packet->flags |= AV_PKT_FLAG_KEY;
        return packet;
    }
};

AviVideoEncoder::AviVideoEncoder()
    : d(std::make_unique<Impl>())
{
}

AviVideoEncoder::~AviVideoEncoder() = default;

bool AviVideoEncoder::open(AviCodec codec, QSize size, int framesPerSecond, int threads, QString& error)
{
    d->codec = codec;
    d->setup = setupOf(codec);
    d->size = size;
    if (size.width() <= 0 || size.height() <= 0) {
        error = QStringLiteral("the frame size %1x%2 is empty").arg(size.width()).arg(size.height());
        return false;
    }
    const AviCodecInfo info = aviCodecInfo(codec);
    if (size.width() % info.sizeMultiple || size.height() % info.sizeMultiple) {
        error = info.sizeMultiple == 4 ? QStringLiteral("width and height must be multiples of 4")
                                       : QStringLiteral("width and height must be multiples of %1").arg(info.sizeMultiple);
        error += QStringLiteral(" (the frames are %1x%2)").arg(size.width()).arg(size.height());
        return false;
    }
    if (codec == AviCodec::Uncompressed)
        return true;

    const AVCodec* encoder = findAviEncoder(codec);
    if (!encoder) {
        error = QStringLiteral("this system's libavcodec has no %1 encoder").arg(info.label);
        return false;
    }
    d->context = avcodec_alloc_context3(encoder);
    if (!d->context) {
        error = QStringLiteral("out of memory");
        return false;
    }
    AVCodecContext* c = d->context;
    c->width = size.width();
    c->height = size.height();
    c->pix_fmt = d->setup.pixelFormat;
    c->time_base = AVRational{1, framesPerSecond};
    c->framerate = AVRational{framesPerSecond, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    c->thread_count = threads;
    c->codec_tag = d->setup.codecTag;
    if (codec == AviCodec::Mjpeg) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * kMjpegQuality;
        c->color_range = AVCOL_RANGE_JPEG;
    }
    if (codec == AviCodec::H264) {
        // AVI keeps no timestamps, so frames stay in display order.
        c->max_b_frames = 0;
        c->colorspace = AVCOL_SPC_SMPTE170M;
        c->color_range = AVCOL_RANGE_MPEG;
    }
    const int rc = avcodec_open2(c, encoder, nullptr);
    if (rc < 0) {
        error = codec == AviCodec::Msvc && rc == -1
            ? QStringLiteral("the msvideo1 encoder refused %1x%2").arg(size.width()).arg(size.height())
            : QStringLiteral("cannot open the %1 encoder (%2)").arg(QString::fromUtf8(encoder->name), ffmpegErrorText(rc));
        return false;
    }

    // Nothing is scaled. Between RGB formats SWS_POINT selects libswscale's direct converter
    // (BGR24 to RGB555 keeps each channel's top five bits; the default filter would dither,
    // at four times the cost); towards YUV the default filter averages the chroma.
    const bool rgb = d->setup.pixelFormat == AV_PIX_FMT_RGB555LE || d->setup.pixelFormat == AV_PIX_FMT_BGR0;
    d->scaler = sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGR24, size.width(), size.height(),
                               d->setup.pixelFormat, rgb ? SWS_POINT : SWS_BICUBIC, nullptr, nullptr, nullptr);
    AVFrame* f = d->frame.get();
    f->format = d->setup.pixelFormat;
    f->width = size.width();
    f->height = size.height();
    if (!d->scaler || !f || av_frame_get_buffer(f, 0) < 0) {
        error = QStringLiteral("out of memory");
        return false;
    }
    return true;
}

void AviVideoEncoder::describe(AviCodec codec, QSize size)
{
    d->codec = codec;
    d->setup = setupOf(codec);
    d->size = size;
}

bool AviVideoEncoder::copyParameters(AVCodecParameters* par) const
{
    if (d->context) {
        if (avcodec_parameters_from_context(par, d->context) < 0)
            return false;
    } else {
        const AVCodec* encoder = findAviEncoder(d->codec);
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = encoder ? encoder->id : AV_CODEC_ID_RAWVIDEO;
        par->format = d->setup.pixelFormat;
        par->width = d->size.width();
        par->height = d->size.height();
        par->bits_per_coded_sample = d->codec == AviCodec::Msvc ? 16 : 24;
    }
    par->codec_tag = d->setup.codecTag;
    return true;
}

bool AviVideoEncoder::encode(const QImage& frame, std::int64_t pts, int count, std::vector<AviPacket>& out,
                             QString& error)
{
    const QImage image = Impl::as24Bit(frame);
    if (image.isNull()) {
        error = QStringLiteral("out of memory");
        return false;
    }
    const std::size_t first = out.size();
    if (!d->context) {
        AviPacket packet = d->dibPacket(image, pts);
        if (!packet) {
            error = QStringLiteral("out of memory");
            return false;
        }
        out.push_back(std::move(packet));
    } else {
        AVFrame* f = d->frame.get();
        // An encoder with delay may still hold the buffer of the previous picture.
        if (av_frame_make_writable(f) < 0) {
            error = QStringLiteral("out of memory");
            return false;
        }
        const std::uint8_t* src[1] = {image.constBits()};
        const int srcStride[1] = {int(image.bytesPerLine())};
        sws_scale(d->scaler, src, srcStride, 0, image.height(), f->data, f->linesize);
        if (!d->send(pts, out, error))
            return false;
    }
    if (count <= 1)
        return true;
    // A codec whose packets can be repeated and that gave this frame's packet at once costs
    // one encoding for all periods; otherwise (an encoder running behind on its own threads)
    // the picture is encoded again for each.
    if (d->setup.repeatPackets && out.size() == first + 1 && out.back()->pts == pts) {
        const AVPacket* packet = out.back().get();
        for (int k = 1; k < count; ++k) {
            AviPacket copy(av_packet_clone(packet));
            if (!copy) {
                error = QStringLiteral("out of memory");
                return false;
            }
            copy->pts = copy->dts = pts + k;
            out.push_back(std::move(copy));
        }
        return true;
    }
    for (int k = 1; k < count; ++k)
        if (!d->send(pts + k, out, error))
            return false;
    return true;
}

bool AviVideoEncoder::flush(std::vector<AviPacket>& out, QString& error)
{
    if (!d->context)
        return true;
    const int rc = avcodec_send_frame(d->context, nullptr);
    if (rc < 0 && rc != AVERROR_EOF) {
        error = QStringLiteral("the %1 encoder failed (%2)").arg(QString::fromUtf8(d->context->codec->name), ffmpegErrorText(rc));
        return false;
    }
    return d->receive(out, error);
}

} // namespace fw::media
