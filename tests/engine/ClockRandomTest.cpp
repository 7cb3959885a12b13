/*
 * Checks that the engine clock keeps scaled, unscaled and fixed-step time apart, and that the
 * random generator repeats itself from a seed and stays within its bounds. The clock test is one
 * running story in which later figures count on the frames before them. The generator is used
 * through static calls on one shared state, so both random tests seed it first.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/Clock.h"
#include "engine/Random.h"

namespace {

TEST(Clock, ScaledAndUnscaledTimeAndFixedSteps) {
    engine::Clock clock;
    int steps = 0;
    for (int i = 0; i < 60; ++i) {
        clock.BeginFrame(1.0f / 60);
        steps += clock.TakeFixedSteps();
    }
    EXPECT_NEAR(clock.Time(), 1.0, 1e-5);
    EXPECT_EQ(steps, 50) << "one second holds fifty 0.02 s steps";
    clock.SetTimeScale(0);
    clock.BeginFrame(1.0f / 60);
    EXPECT_EQ(clock.DeltaTime(), 0.0f);
    EXPECT_EQ(clock.TakeFixedSteps(), 0);
    EXPECT_NEAR(clock.Time(), 1.0, 1e-5);
    EXPECT_NEAR(clock.UnscaledTime(), 61.0 / 60, 1e-5);
    clock.SetTimeScale(2);
    clock.BeginFrame(5.0f);  // a stall counts as a third of a second
    EXPECT_FLOAT_EQ(clock.UnscaledDeltaTime(), engine::Clock::MaxDeltaTime);
    // The cap comes before the scale: 5 s is cut to a third of a second, then doubled to two
    // thirds.
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 2 * engine::Clock::MaxDeltaTime);
    EXPECT_EQ(clock.FrameCount(), 62);
}

TEST(Random, SameSeedSameSequence) {
    engine::Random::Seed(42);
    std::vector<uint32_t> a;
    for (int i = 0; i < 16; ++i) {
        a.push_back(engine::Random::NextU32());
    }
    engine::Random::Seed(42);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(engine::Random::NextU32(), a[static_cast<size_t>(i)]);
    }
}

TEST(Random, RangesKeepTheirBounds) {
    engine::Random::Seed(7);
    std::set<int> seen;
    bool sawFloatLow = false;
    for (int i = 0; i < 20000; ++i) {
        int v = engine::Random::Range(2, 5);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5) << "upper bound is excluded";
        seen.insert(v);
        float f = engine::Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        // With even draws about one in 2000 falls this low, so 20000 draws should give some ten.
        sawFloatLow |= f < -0.999f;
        float u = engine::Random::Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        ASSERT_LE(engine::Random::InsideUnitSphere().SqrMagnitude(), 1.0f);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
    EXPECT_TRUE(sawFloatLow);
    EXPECT_EQ(engine::Random::Range(5, 5), 5);
    // Reversed bounds are no error: the first one comes back.
    EXPECT_EQ(engine::Random::Range(5, 2), 5);
    EXPECT_EQ(engine::Random::Range(3.0f, 3.0f), 3.0f);
}

}  // namespace
