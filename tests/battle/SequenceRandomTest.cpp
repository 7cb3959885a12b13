#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/SequenceRandom.h"
#include "engine/Log.h"
#include "engine/Random.h"

namespace battle {
namespace {

std::vector<int> Draw(SequenceRandom& sequence, int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(sequence.getSequenceRandom());
    }
    return values;
}

std::vector<int> Sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Every cycle of n draws is a permutation of 0..n-1, and a new cycle starts by itself.
TEST(SequenceRandom, EachCycleIsAPermutation) {
    for (int length : {1, 2, 3, 7}) {
        engine::Random::Seed(static_cast<uint64_t>(100 + length));
        SequenceRandom sequence;
        sequence.InitilizeRandom(length);
        std::vector<int> all;
        for (int i = 0; i < length; ++i) {
            all.push_back(i);
        }
        for (int cycle = 0; cycle < 5; ++cycle) {
            EXPECT_EQ(Sorted(Draw(sequence, length)), all)
                << "length " << length << ", cycle " << cycle;
            EXPECT_TRUE(sequence.Rand.empty());
        }
    }
}

// After InitilizeRandom(3) three draws give 0, 1, 2; the fourth refills and leaves two.
TEST(SequenceRandom, FourthDrawStartsASecondCycle) {
    engine::Random::Seed(9);
    SequenceRandom sequence;
    sequence.InitilizeRandom(3);
    EXPECT_EQ(sequence.Rand, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Sorted(Draw(sequence, 3)), (std::vector<int>{0, 1, 2}));
    int fourth = sequence.getSequenceRandom();
    EXPECT_GE(fourth, 0);
    EXPECT_LE(fourth, 2);
    EXPECT_EQ(sequence.Rand.size(), 2u);
    EXPECT_EQ(std::count(sequence.Rand.begin(), sequence.Rand.end(), fourth), 0);
}

// Orders must vary between cycles, and one seed always gives the same sequence.
TEST(SequenceRandom, ShuffledAndRepeatableForASeed) {
    auto run = [](uint64_t seed) {
        engine::Random::Seed(seed);
        SequenceRandom sequence;
        sequence.InitilizeRandom(4);
        return Draw(sequence, 40);
    };
    std::vector<int> first = run(5);
    EXPECT_EQ(first, run(5));
    bool varied = false;
    for (size_t cycle = 1; cycle < 10; ++cycle) {
        varied |= !std::equal(first.begin(), first.begin() + 4, first.begin() + 4 * cycle);
    }
    EXPECT_TRUE(varied) << "every cycle came out in the same order";
}

// With nothing to draw from, a draw reports the fault and returns -1 every time.
TEST(SequenceRandom, EmptySequenceHasNoValue) {
    engine::LogCapture log;
    for (int length : {0, -3}) {
        engine::Log::ClearCaptured();
        SequenceRandom sequence;
        sequence.InitilizeRandom(length);
        EXPECT_TRUE(sequence.Rand.empty());
        EXPECT_EQ(sequence.getSequenceRandom(), -1);
        EXPECT_EQ(sequence.getSequenceRandom(), -1);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "SequenceRandom")) << length;
    }
    SequenceRandom fresh;
    EXPECT_EQ(fresh.initlength, 0);
    EXPECT_EQ(fresh.getSequenceRandom(), -1);
}

}  // namespace
}  // namespace battle
