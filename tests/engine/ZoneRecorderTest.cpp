#include "engine/ZoneRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/World.h"
#include "engine/Zone.h"

namespace {

using engine::Zone;
using engine::ZoneRecorder;

std::vector<ZoneRecorder::Record> Records(const ZoneRecorder& r) {
    std::vector<ZoneRecorder::Record> out;
    for (uint64_t n = r.Oldest(); n < r.Written(); ++n) {
        out.push_back(r.At(n));
    }
    return out;
}

TEST(ZoneRecorderTest, NestedZonesCloseInnerFirstInsideTheirParent) {
    ZoneRecorder recorder(64);
    recorder.Attach();
    {
        Zone frame("frame");
        { Zone a("a"); }
        {
            Zone b("b");
            Zone c("c");
        }
    }
    recorder.Detach();
    auto r = Records(recorder);
    ASSERT_EQ(r.size(), 4u);
    const char* order[] = {"a", "c", "b", "frame"};
    const uint32_t depth[] = {1, 2, 1, 0};
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_STREQ(r[i].name, order[i]);
        EXPECT_EQ(r[i].depth, depth[i]) << order[i];
        EXPECT_LE(r[i].begin, r[i].end) << order[i];
    }
    // Children lie inside their parents, siblings one after the other.
    EXPECT_LE(r[3].begin, r[0].begin);
    EXPECT_LE(r[0].end, r[2].begin);
    EXPECT_LE(r[2].begin, r[1].begin);
    EXPECT_LE(r[1].end, r[2].end);
    EXPECT_LE(r[2].end, r[3].end);
}

// Nothing is recorded without a recorder, and a recorder hears only its own thread: two
// worlds on two threads profile apart.
TEST(ZoneRecorderTest, RecordsOnlyTheAttachedThread) {
    { Zone idle("idle"); }
    ZoneRecorder main(64);
    ZoneRecorder other(64);
    main.Attach();
    std::thread t([&] {
        EXPECT_EQ(ZoneRecorder::Current(), nullptr);
        other.Attach();
        Zone z("worker");
    });
    { Zone z("main"); }
    t.join();
    main.Detach();
    { Zone after("after"); }
    ASSERT_EQ(main.Written(), 1u);
    EXPECT_STREQ(main.At(0).name, "main");
    ASSERT_EQ(other.Written(), 1u);
    EXPECT_STREQ(other.At(0).name, "worker");
}

// A zone holds on to the recorder it began with, so attaching or detaching inside it never
// leaves an end without its begin.
TEST(ZoneRecorderTest, AttachingInsideAZoneKeepsPairsMatched) {
    ZoneRecorder recorder(64);
    {
        Zone before("before");  // began with no recorder: ends with none
        recorder.Attach();
        Zone inside("inside");
    }
    EXPECT_EQ(recorder.Depth(), 0u);
    ASSERT_EQ(recorder.Written(), 1u);
    EXPECT_STREQ(recorder.At(0).name, "inside");
    EXPECT_EQ(recorder.At(0).depth, 0u);

    recorder.End();  // unmatched: ignored
    EXPECT_EQ(recorder.Written(), 1u);
    {
        Zone open("open");
        recorder.Detach();
    }
    EXPECT_EQ(recorder.Depth(), 0u);
    EXPECT_EQ(recorder.Written(), 2u);
}

TEST(ZoneRecorderTest, TheRingKeepsTheLatestRecords) {
    ZoneRecorder recorder(5);  // rounds up to 8
    ASSERT_EQ(recorder.Capacity(), 8u);
    recorder.Attach();
    static const char* names[] = {"z0", "z1", "z2", "z3", "z4",  "z5",
                                  "z6", "z7", "z8", "z9", "z10", "z11"};
    for (const char* name : names) {
        Zone z(name);
    }
    recorder.Detach();
    EXPECT_EQ(recorder.Written(), 12u);
    EXPECT_EQ(recorder.Oldest(), 4u);
    for (uint64_t n = recorder.Oldest(); n < recorder.Written(); ++n) {
        EXPECT_STREQ(recorder.At(n).name, names[n]);
    }
}

// Past the depth limit zones go unrecorded, and the ones around them still close right.
TEST(ZoneRecorderTest, ZonesBeyondTheDepthLimitAreSkipped) {
    ZoneRecorder recorder(256);
    recorder.Attach();
    const uint32_t levels = ZoneRecorder::MaxDepth + 3;
    for (uint32_t i = 0; i < levels; ++i) {
        recorder.Begin(i == 0 ? "outer" : "inner");
    }
    for (uint32_t i = 0; i < levels; ++i) {
        recorder.End();
    }
    recorder.Detach();
    EXPECT_EQ(recorder.Written(), ZoneRecorder::MaxDepth);
    const auto& last = recorder.At(recorder.Written() - 1);
    EXPECT_STREQ(last.name, "outer");
    EXPECT_EQ(last.depth, 0u);
}

// Ticks convert to real time: a unit slip (ticks taken for nanoseconds, micro for milli) would
// put a 20 ms sleep far outside these bounds.
TEST(ZoneRecorderTest, DurationsAreInRealTime) {
    ZoneRecorder recorder(8);
    recorder.Attach();
    {
        Zone z("sleep");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    recorder.Detach();
    const auto& r = recorder.At(0);
    const double ms = recorder.Milliseconds(r.end - r.begin);
    EXPECT_GE(ms, 19.0);
    EXPECT_LT(ms, 2000.0);
    EXPECT_GE(recorder.MicrosecondsSinceStart(r.end) - recorder.MicrosecondsSinceStart(r.begin),
              19000.0);
}

TEST(ZoneRecorderTest, AWorldFrameIsLogicWithItsFixedStepsInside) {
    engine::World world;
    ZoneRecorder recorder(64);
    recorder.Attach();
    world.Step(0.05f);  // owes two fixed steps of 0.02 s
    recorder.Detach();
    auto r = Records(recorder);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_STREQ(r[0].name, "physics");
    EXPECT_EQ(r[0].depth, 1u);
    EXPECT_STREQ(r[1].name, "logic");
    EXPECT_EQ(r[1].depth, 0u);
}

}  // namespace
