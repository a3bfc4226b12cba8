/*
 * Keeps cloned decoded frames keyed by start time within a byte budget, measured from each frame's
 * buffers. When over budget, the entry at whichever end of the time order lies farther from a
 * focus time is dropped. insert refuses a frame farther from the focus than everything it would
 * have to evict. find returns the entry whose [start, end) holds a time.
 */
#include "DecodedFrameCache.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <iterator>

namespace fw::media {

DecodedFrameCache::DecodedFrameCache(std::int64_t limitBytes) : limit_(std::max<std::int64_t>(limitBytes, 0)) {}

DecodedFrameCache::~DecodedFrameCache() { clear(); }

void DecodedFrameCache::release(Entry& e)
{
    av_frame_free(&e.frame);
    bytes_ -= e.bytes;
}

void DecodedFrameCache::clear()
{
    for (auto& [start, e] : entries_)
        release(e);
    entries_.clear();
    bytes_ = 0;
}

void DecodedFrameCache::setLimit(std::int64_t bytes, MediaTime focus)
{
    limit_ = std::max<std::int64_t>(bytes, 0);
    while (bytes_ > limit_ && dropFarthest(focus)) {
    }
}

std::int64_t DecodedFrameCache::frameBytes(const AVFrame* frame)
{
    std::int64_t total = 0;
    for (const AVBufferRef* b : frame->buf)
        if (b)
            total += std::int64_t(b->size);
    for (int i = 0; i < frame->nb_extended_buf; ++i)
        total += std::int64_t(frame->extended_buf[i]->size);
    return total;
}

// The +1 makes a focus at end exactly count as outside: start 10, end 20, focus 20 gives 1.
MediaTime DecodedFrameCache::distance(const Entry& e, MediaTime focus)
{
    if (focus < e.start)
        return e.start - focus;
    if (focus >= e.end)
        return focus - e.end + 1;
    return 0;
}

bool DecodedFrameCache::dropFarthest(MediaTime focus)
{
    if (entries_.empty())
        return false;
    auto first = entries_.begin();
    auto last = std::prev(entries_.end());
    // On a tie the earliest entry goes.
    auto victim = distance(first->second, focus) >= distance(last->second, focus) ? first : last;
    release(victim->second);
    entries_.erase(victim);
    return true;
}

bool DecodedFrameCache::insert(const AVFrame* frame, MediaTime start, MediaTime end, MediaTime focus)
{
    if (!frame || end <= start || limit_ <= 0)
        return false;
    // An existing start counts as stored, without replacing its frame.
    if (entries_.count(start))
        return true;
    const std::int64_t size = frameBytes(frame);
    if (size <= 0 || size > limit_)
        return false;
    const Entry candidate{start, end, nullptr, size};
    while (bytes_ + size > limit_) {
        // Entries are ordered by time, so the farthest from the focus is the first or the last.
        const Entry& first = entries_.begin()->second;
        const Entry& last = std::prev(entries_.end())->second;
        const MediaTime farthest = std::max(distance(first, focus), distance(last, focus));
        // Only entries farther than the candidate are evicted; otherwise the cache stays as is and
        // the frame is refused.
        if (distance(candidate, focus) >= farthest)
            return false;
        dropFarthest(focus);
    }
    AVFrame* ref = av_frame_clone(frame);
    if (!ref)
        return false;
    entries_.emplace(start, Entry{start, end, ref, size});
    bytes_ += size;
    return true;
}

const DecodedFrameCache::Entry* DecodedFrameCache::find(MediaTime t) const
{
    // The last entry starting at or before t holds it only if t < end.
    auto it = entries_.upper_bound(t);
    if (it == entries_.begin())
        return nullptr;
    --it;
    return t < it->second.end ? &it->second : nullptr;
}

} // namespace fw::media
