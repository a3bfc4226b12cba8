/*
 * Tests FrameRequests, three pending flags (copy still, capture, save) that a single incoming
 * frame serves through four callbacks. Recorder plays the owner: it keeps the current still image,
 * logs each callback with the frame's "n" text, and can run extra code inside the save callback.
 * The checks fix the order of the callbacks and show that a frozen view captures and saves the
 * stored still rather than the new frame. They also show that serve does nothing while a save is
 * in progress or when the frame is empty, and that flags raised meanwhile stay set.
 */
#include "camera/FrameRequests.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace fw::camera;

namespace {

struct Recorder {
    FrameRequests requests;
    QImage still;
    QStringList log;
    std::function<void()> duringSave;

    // The callbacks, in order: store a frame as the still, return the current still, capture a
    // picture, save the still.
    FrameRequests::Actions actions()
    {
        return {[this](const QImage& f) {
                    still = f;
                    log << QStringLiteral("still %1").arg(f.text(QStringLiteral("n")));
                },
                [this] { return still; },
                [this](const QImage& p) { log << QStringLiteral("capture %1").arg(p.text(QStringLiteral("n"))); },
                [this] {
                    // Saving logs the still's number, which shows which frame the save used.
                    log << QStringLiteral("save %1").arg(still.text(QStringLiteral("n")));
                    // duringSave stands in for a modal question opened by the save, and lets the
                    // test call serve again from inside it.
                    if (duringSave)
                        duringSave();
                }};
    }
};

QImage numbered(int n)
{
    QImage img(4, 4, QImage::Format_BGR888);
    img.fill(Qt::gray);
    // The "n" text tags each frame, so the log shows which frame reached each callback.
    img.setText(QStringLiteral("n"), QString::number(n));
    return img;
}

} // namespace

TEST(FrameRequests, OneFrameServesStillCaptureAndSaveInThatOrder)
{
    struct Case {
        bool copy, capture, save, frozen;
        QStringList expected;
    };
    // Not frozen: frame 5 is copied before capture when asked, and a save stores frame 5 as the
    // still again first. Frozen: capture and save use the current still, which is frame 1 unless a
    // copy just made it frame 5.
    const Case cases[] = {
        {true, true, true, false, {"still 5", "capture 5", "still 5", "save 5"}},
        {false, true, true, false, {"capture 5", "still 5", "save 5"}},
        {false, true, true, true, {"capture 1", "save 1"}}, // frozen: the still image (frame 1) both times
        {true, true, false, true, {"still 5", "capture 5"}},
        {false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.still = numbered(1);
        r.requests.CopyStillPending = c.copy;
        r.requests.CapturePending = c.capture;
        r.requests.SavePending = c.save;
        // Frame 5 arrives while the still holds frame 1.
        r.requests.serve(numbered(5), c.frozen, r.actions());
        EXPECT_EQ(r.log, c.expected);
        EXPECT_FALSE(r.requests.any()) << "each request served once";
    }
}

TEST(FrameRequests, AFrameArrivingWhileAQuestionIsOpenServesNothing)
{
    Recorder r;
    r.requests.SavePending = true;
    int inner = 0;
    r.duringSave = [&] {
        // While SaveStill's question is open: an interval raises new requests and frames arrive.
        r.requests.SavePending = true;
        r.requests.CapturePending = true;
        // serving() stays true inside the callbacks until the outer serve returns.
        EXPECT_TRUE(r.requests.serving());
        r.requests.serve(numbered(6), false, r.actions());
        r.requests.serve(numbered(7), false, r.actions());
        ++inner;
    };
    r.requests.serve(numbered(5), false, r.actions());
    EXPECT_EQ(inner, 1);
    // Both inner serve calls returned at once, so only the outer frame 5 was logged.
    EXPECT_EQ(r.log, (QStringList{"still 5", "save 5"})) << "nothing served inside the question";
    EXPECT_TRUE(r.requests.SavePending) << "requests raised meanwhile stay set";
    EXPECT_TRUE(r.requests.CapturePending);
    r.duringSave = nullptr;
    r.requests.serve(numbered(8), false, r.actions());
    // The next frame serves the flags raised inside: capture 8, then still 8 and save 8.
    EXPECT_EQ(r.log.mid(2), (QStringList{"capture 8", "still 8", "save 8"}));
    // An empty frame serves nothing, and the log keeps its 5 entries.
    r.requests.serve(QImage(), false, r.actions()); // a frame without pixels serves nothing
    EXPECT_EQ(r.log.size(), 5);
}
