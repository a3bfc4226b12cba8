#pragma once

#include "MediaTime.h"

#include <cstdint>
#include <map>

struct AVFrame;

namespace fw::media {

/// Pictures already decoded, kept in their decoded form (references to the decoder's buffers,
/// not converted), each with the display interval it covers: from its own time up to the time
/// of the picture that followed it when it was decoded. A time inside an interval is shown by
/// that picture, so a step back, a goto or a ruler drag onto it needs no decoding.
///
/// Bounded by memory: when an insertion passes the bound, the pictures farthest in time from
/// the position being reached go first (the new one too, when it is the farthest), so the
/// pictures around the position stay whichever way the user steps.
class DecodedFrameCache {
public:
    /// 512 MiB: about 170 pictures of 1920x1080 in 4:2:0.
    static constexpr std::int64_t kDefaultLimitBytes = std::int64_t(512) << 20;

    struct Entry {
        MediaTime start = 0; ///< time of the picture
        MediaTime end = 0;   ///< time of the picture after it (exclusive)
        AVFrame* frame = nullptr;
        std::int64_t bytes = 0;
    };

    explicit DecodedFrameCache(std::int64_t limitBytes = kDefaultLimitBytes);
    ~DecodedFrameCache();
    DecodedFrameCache(const DecodedFrameCache&) = delete;
    DecodedFrameCache& operator=(const DecodedFrameCache&) = delete;

    /// A negative limit counts as 0 (nothing is kept); lowering it drops pictures at once,
    /// farthest from `focus` first.
    void setLimit(std::int64_t bytes, MediaTime focus = 0);
    std::int64_t limit() const { return limit_; }
    void clear();

    /// Keeps a reference to `frame` for the times [start, end). False when it is not kept: an
    /// empty interval, a picture alone larger than the bound, or one farther from `focus` than
    /// everything kept while the bound is reached. A picture already kept at `start` stays.
    bool insert(const AVFrame* frame, MediaTime start, MediaTime end, MediaTime focus);
    /// The picture whose interval holds t, or null.
    const Entry* find(MediaTime t) const;

    std::int64_t bytes() const { return bytes_; }
    std::size_t size() const { return entries_.size(); }

    /// Memory held by a decoded picture's buffers.
    static std::int64_t frameBytes(const AVFrame* frame);

private:
    /// Distance in time from the interval to `focus` (0 when it holds it).
    static MediaTime distance(const Entry& e, MediaTime focus);
    /// Drops the entry farthest from `focus`; false when empty.
    bool dropFarthest(MediaTime focus);
    void release(Entry& e);

    std::int64_t limit_;
    std::int64_t bytes_ = 0;
    std::map<MediaTime, Entry> entries_; ///< keyed by start
};

} // namespace fw::media
