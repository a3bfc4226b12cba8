#pragma once

#include "AviCodecs.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodec;
struct AVCodecParameters;
struct AVPacket;

namespace fw::media {

struct AviPacketDeleter {
    void operator()(AVPacket* p) const;
};
/// An encoded chunk on its way to the muxer; pts and duration count frame periods.
using AviPacket = std::unique_ptr<AVPacket, AviPacketDeleter>;

/// The libavcodec encoder used for `codec`; null for Uncompressed (no encoder) and when this
/// libavcodec has none. Thread-safe.
const AVCodec* findAviEncoder(AviCodec codec);

/// Frames from one key frame to the next when the encoder is left to its defaults (msvc: 26);
/// 0 when the codec has no fixed interval worth splitting on.
int aviKeyFrameInterval(AviCodec codec);

/// One encoder instance of the AVI writer's video stream: takes 24-bit pictures, converts them
/// with libswscale to what the codec takes and hands out one packet per frame period, in
/// order. Not thread-safe: one thread uses an instance at a time; instances are independent,
/// so several can encode different stretches of one stream at once.
class AviVideoEncoder {
public:
    AviVideoEncoder();
    ~AviVideoEncoder();
    AviVideoEncoder(const AviVideoEncoder&) = delete;
    AviVideoEncoder& operator=(const AviVideoEncoder&) = delete;

    /// Opens the encoder for pictures of `size` at `framesPerSecond`; `threads` is the
    /// encoder's own thread count (0: one per core, 1: none). False with the reason in `error`
    /// (for msvc a size that is not a multiple of 4 gives "width and height must be multiples
    /// of 4").
    bool open(AviCodec codec, QSize size, int framesPerSecond, int threads, QString& error);

    /// Describes a stream of `codec` at `size` without opening an encoder, for a file that
    /// gets no frames: copyParameters() then works, encode() does not.
    void describe(AviCodec codec, QSize size);

    /// Fills the muxer's stream parameters: codec, four-character code, size, extradata.
    bool copyParameters(AVCodecParameters* par) const;

    /// Encodes `frame` (of the opened size, any QImage format) shown for `count` frame periods
    /// from frame number `pts`, and appends the packets that came out to `out` (an encoder with
    /// delay may give them later). A repeated frame costs no second encoding when the codec's
    /// packets can simply be repeated (msvc, Motion JPEG, uncompressed).
    bool encode(const QImage& frame, std::int64_t pts, int count, std::vector<AviPacket>& out, QString& error);

    /// Drains the encoder at the end of its stretch.
    bool flush(std::vector<AviPacket>& out, QString& error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fw::media
