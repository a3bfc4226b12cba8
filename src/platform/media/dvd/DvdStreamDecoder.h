#pragma once

#include "DvdPicture.h"
#include "platform/media/player/MediaTime.h"
#include "platform/media/player/VideoDecoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct AVFrame;

namespace fw::media {

/// One block from the navigator as the stream decoder reads it.
struct DvdBlock {
    int bytes = 0;        ///< kDvdBlockSize, 0 at the end of a segment, negative on an error
    bool navPack = false; ///< a navigation pack: its video unit's start and end follow
    std::uint32_t unitStart = 0;
    std::uint32_t unitEnd = 0;
};

/// Turns the navigator's blocks into pictures, subpictures and sound: libavformat's MPEG
/// program-stream demuxer reads the blocks through a custom I/O context, libavcodec decodes.
///
/// The blocks come in segments: a segment ends where the navigator reports a still, a wait, a
/// jump or the end, and the next begins with beginSegment(). Timestamps on a disc restart at
/// every jump and at seamless joins of video units; the decoder lays every segment and unit
/// end to end on one timeline, so pictures and sound keep their spacing and never go back.
///
/// Not thread-safe: the player's worker thread makes every call, and `read` is called from
/// inside them.
class DvdStreamDecoder {
public:
    using Reader = std::function<DvdBlock(std::uint8_t* block)>;

    explicit DvdStreamDecoder(Reader read);
    ~DvdStreamDecoder();
    DvdStreamDecoder(const DvdStreamDecoder&) = delete;
    DvdStreamDecoder& operator=(const DvdStreamDecoder&) = delete;

    /// Starts reading a segment. False (with `error`) when the demuxer cannot be set up.
    bool beginSegment(QString& error);

    enum class Result { Frame, End, Error };
    /// Reads and decodes until a picture is ready (then frame() and frameTime() give it) or the
    /// segment ends. Error when the reader reported one.
    Result next();
    /// After End: the pictures the decoder still holds, one per call; false when none is left.
    bool drain();
    /// Drops what the decoders hold (a jump: the pictures before it are not wanted).
    void drop();

    const AVFrame* frame() const;
    MediaTime frameTime() const { return frameTime_; }
    /// Nominal duration of one picture.
    MediaTime frameDuration() const;

    /// Physical subpicture stream to decode (-1: none) and the colour table its colours use.
    void setSubpictureStream(int physical);
    void setColourTable(const std::array<std::uint32_t, 16>& clut);
    /// The latest subpicture, when it shows at `t`.
    const DvdSubpicture* subpictureAt(MediaTime t) const;
    void clearSubpicture() { subpicture_.reset(); }

    /// Physical audio stream to decode, and where its sound goes (48 kHz stereo, null: none).
    void setAudio(int physical, std::function<void(const AudioChunk&)> sink);
    static constexpr int kAudioRate = 48000;
    static constexpr int kAudioChannels = 2;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    MediaTime frameTime_ = 0;
    std::optional<DvdSubpicture> subpicture_;
    friend struct Impl;
};

} // namespace fw::media
