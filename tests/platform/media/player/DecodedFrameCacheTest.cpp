#include "platform/media/player/DecodedFrameCache.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <memory>
#include <vector>

using namespace fw::media;

namespace {

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

/// A small grey picture whose first byte tells it apart.
FramePtr picture(int tag)
{
    FramePtr f(av_frame_alloc());
    f->width = 32;
    f->height = 16;
    f->format = AV_PIX_FMT_GRAY8;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    f->data[0][0] = std::uint8_t(tag);
    return f;
}

int tagOf(const DecodedFrameCache::Entry* e) { return e ? e->frame->data[0][0] : -1; }

} // namespace

TEST(DecodedFrameCache, ATimeFindsThePictureWhoseIntervalHoldsIt)
{
    DecodedFrameCache cache;
    // Pictures at 0, 40, 80 (each up to the next) and one at 200 up to 240; 120..200 unknown.
    const struct {
        MediaTime start, end;
        int tag;
    } kept[] = {{40, 80, 2}, {0, 40, 1}, {80, 120, 3}, {200, 240, 5}};
    for (const auto& k : kept) {
        FramePtr f = picture(k.tag);
        ASSERT_TRUE(cache.insert(f.get(), k.start, k.end, 0));
    }
    EXPECT_EQ(cache.size(), 4u);
    const struct {
        MediaTime t;
        int tag;
    } cases[] = {{-1, -1}, {0, 1}, {39, 1}, {40, 2}, {79, 2}, {80, 3}, {119, 3}, {120, -1}, {199, -1}, {200, 5}, {239, 5}, {240, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(tagOf(cache.find(c.t)), c.tag) << "t " << c.t;

    // The cache holds its own reference: the decoder's picture may go.
    FramePtr late = picture(9);
    ASSERT_TRUE(cache.insert(late.get(), 300, 340, 0));
    late.reset();
    EXPECT_EQ(tagOf(cache.find(310)), 9);

    // An empty interval is refused; a second picture at a kept time leaves the first.
    FramePtr other = picture(7);
    EXPECT_FALSE(cache.insert(other.get(), 500, 500, 0));
    EXPECT_TRUE(cache.insert(other.get(), 40, 80, 0));
    EXPECT_EQ(tagOf(cache.find(50)), 2);

    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0);
    EXPECT_EQ(cache.find(50), nullptr);
}

TEST(DecodedFrameCache, StaysWithinItsBoundDroppingThePicturesFarthestFromTheFocus)
{
    FramePtr probe = picture(0);
    const std::int64_t one = DecodedFrameCache::frameBytes(probe.get());
    ASSERT_GT(one, 32 * 16 - 1);

    // Room for 5 pictures; 10 inserted walking back from 9 to 0, the focus on each.
    DecodedFrameCache cache(5 * one);
    for (int i = 9; i >= 0; --i) {
        FramePtr f = picture(i);
        EXPECT_TRUE(cache.insert(f.get(), i * 40, i * 40 + 40, i * 40));
        EXPECT_LE(cache.bytes(), cache.limit());
    }
    EXPECT_EQ(cache.size(), 5u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tagOf(cache.find(i * 40 + 1)), i < 5 ? i : -1) << "picture " << i;

    // With the focus at 0, a picture at 400 is farther than everything kept: not kept.
    FramePtr far = picture(10);
    EXPECT_FALSE(cache.insert(far.get(), 400, 440, 0));
    // With the focus at 170 (inside picture 4), picture 5 goes in and picture 0 goes out.
    FramePtr near = picture(5);
    EXPECT_TRUE(cache.insert(near.get(), 200, 240, 170));
    EXPECT_EQ(tagOf(cache.find(1)), -1);
    EXPECT_EQ(tagOf(cache.find(201)), 5);
    EXPECT_EQ(cache.bytes(), 5 * one);

    // Lowering the bound drops the farthest at once; a picture larger than it is refused.
    cache.setLimit(2 * one, 200);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(tagOf(cache.find(201)), 5);
    EXPECT_EQ(tagOf(cache.find(161)), 4);
    cache.setLimit(one - 1, 0);
    EXPECT_EQ(cache.size(), 0u);
    FramePtr any = picture(1);
    EXPECT_FALSE(cache.insert(any.get(), 0, 40, 0));

    // A bound of 0 (or below) keeps nothing.
    cache.setLimit(-5);
    EXPECT_EQ(cache.limit(), 0);
    EXPECT_FALSE(cache.insert(any.get(), 0, 40, 0));
    EXPECT_EQ(cache.bytes(), 0);
}
