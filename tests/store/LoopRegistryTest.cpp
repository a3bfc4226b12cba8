#include "store/LoopRegistry.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

using fw::store::LoopRegistry;

TEST(LoopRegistry, RunsWhileAGuardLivesAndTellsTheFirstStartAndTheLastEnd)
{
    LoopRegistry loops;
    QSignalSpy changes(&loops, &LoopRegistry::runningChanged);
    EXPECT_FALSE(loops.running());
    {
        const auto outer = loops.start();
        EXPECT_TRUE(loops.running());
        {
            const auto inner = loops.start();
            EXPECT_TRUE(loops.running());
        }
        EXPECT_TRUE(loops.running()) << "the outer loop still runs";
    }
    EXPECT_FALSE(loops.running());
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes[0].first().toBool());
    EXPECT_FALSE(changes[1].first().toBool());

    // A moved guard registers once and ends once.
    {
        std::optional<LoopRegistry::Guard> kept;
        {
            auto guard = loops.start();
            kept.emplace(std::move(guard));
        }
        EXPECT_TRUE(loops.running()) << "the moved-from guard ended nothing";
    }
    EXPECT_FALSE(loops.running());
    EXPECT_EQ(changes.size(), 4);
}

TEST(LoopRegistry, StopAllCallsEveryStopAndFlagsEveryGuard)
{
    LoopRegistry loops;
    int rangeStops = 0;
    const auto range = loops.start([&] { ++rangeStops; });
    const auto applyAll = loops.start(); // no Stop of its own: it watches its guard
    EXPECT_FALSE(range.stopRequested());
    EXPECT_FALSE(applyAll.stopRequested());
    loops.stopAll();
    EXPECT_EQ(rangeStops, 1);
    EXPECT_TRUE(range.stopRequested());
    EXPECT_TRUE(applyAll.stopRequested());
    EXPECT_TRUE(loops.running()) << "the loops end when control returns to them";
    // A loop that starts later is not stopped by an earlier stopAll.
    const auto later = loops.start();
    EXPECT_FALSE(later.stopRequested());
}

TEST(LoopRegistry, WhenIdleWaitsForTheLastLoopToReturn)
{
    LoopRegistry loops;
    QStringList order;
    loops.whenIdle([&] { order << QStringLiteral("at once"); });
    EXPECT_EQ(order, QStringList{QStringLiteral("at once")});
    order.clear();
    {
        const auto first = loops.start();
        {
            const auto second = loops.start();
            loops.whenIdle([&] { order << QStringLiteral("remove folder"); });
            loops.whenIdle([&] { order << QStringLiteral("then this"); });
            order << QStringLiteral("second ends");
        }
        EXPECT_TRUE(order.size() == 1) << "one loop still runs";
        order << QStringLiteral("first ends");
    }
    EXPECT_EQ(order, (QStringList{"second ends", "first ends", "remove folder", "then this"}));
}

TEST(LoopRegistry, AGuardThatOutlivesItsRegistryDoesNothing)
{
    auto loops = std::make_unique<LoopRegistry>();
    std::optional<LoopRegistry::Guard> guard(loops->start());
    loops.reset();
    EXPECT_FALSE(guard->stopRequested());
    guard.reset(); // no crash, nothing to tell
}
