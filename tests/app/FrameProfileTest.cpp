#include "app/FrameProfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::FrameProfile;

// A frame: logic (with physics inside), render, and logic once more in the same frame, as a
// window frame that caught up two steps.
void CatchUpFrame(FrameProfile& p, double scale = 1.0) {
    p.AddZone("physics", 1, 1.0 * scale);
    p.AddZone("logic", 0, 3.0 * scale);
    p.AddZone("render", 0, 5.0 * scale);
    p.AddZone("logic", 0, 2.0 * scale);
    p.EndFrame();
}

TEST(FrameProfileTest, AFrameSumsItsZonesAndItsOutermostZones) {
    FrameProfile p;
    CatchUpFrame(p);
    ASSERT_EQ(p.FrameCount(), 1u);
    // Nested time is inside its parent's: the frame is 3 + 5 + 2, not + 1.
    EXPECT_DOUBLE_EQ(p.FrameMs(0), 10.0);
    EXPECT_DOUBLE_EQ(p.ZoneMs(p.ZoneIndex("logic"), 0), 5.0);
    EXPECT_DOUBLE_EQ(p.ZoneMs(p.ZoneIndex("physics"), 0), 1.0);
    EXPECT_DOUBLE_EQ(p.ZoneMs(p.ZoneIndex("render"), 0), 5.0);
    EXPECT_EQ(p.ZoneIndex("swap"), -1);
    // A frame without a zone has it at 0, not at the last frame's value.
    p.AddZone("logic", 0, 4.0);
    p.EndFrame();
    EXPECT_DOUBLE_EQ(p.ZoneMs(p.ZoneIndex("render"), 0), 0.0);
    EXPECT_DOUBLE_EQ(p.ZoneMs(p.ZoneIndex("render"), 1), 5.0);
    EXPECT_DOUBLE_EQ(p.MeanFrameMs(2), 7.0);
    EXPECT_DOUBLE_EQ(p.MeanFrameMs(100), 7.0);  // only what there is
    EXPECT_DOUBLE_EQ(p.FrameMs(5), 0.0);
}

TEST(FrameProfileTest, RecentFramesRollOver) {
    FrameProfile p;
    for (size_t i = 0; i < FrameProfile::RecentFrames + 10; ++i) {
        p.AddZone("logic", 0, static_cast<double>(i));
        p.EndFrame();
    }
    const double last = static_cast<double>(FrameProfile::RecentFrames + 9);
    EXPECT_DOUBLE_EQ(p.FrameMs(0), last);
    EXPECT_DOUBLE_EQ(p.FrameMs(FrameProfile::RecentFrames - 1),
                     last - static_cast<double>(FrameProfile::RecentFrames - 1));
    EXPECT_DOUBLE_EQ(p.FrameMs(FrameProfile::RecentFrames), 0.0);  // no longer kept
    EXPECT_TRUE(p.Summarize().empty());  // the run is kept only on request
}

TEST(FrameProfileTest, TheRunSummaryCountsFramesWithoutAZoneAsZero) {
    FrameProfile p(true);
    for (int i = 1; i <= 100; ++i) {
        p.AddZone("logic", 0, i);
        // Physics appears from the 51st frame on: 50 frames of 0 before it.
        if (i > 50) {
            p.AddZone("physics", 1, 2.0);
        }
        p.EndFrame();
    }
    auto summary = p.Summarize();
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[0].name, "frame");
    EXPECT_EQ(summary[1].name, "logic");
    EXPECT_EQ(summary[2].name, "physics");
    EXPECT_DOUBLE_EQ(summary[0].median, 50.5);
    EXPECT_DOUBLE_EQ(summary[0].p99, 99.0);
    EXPECT_DOUBLE_EQ(summary[0].max, 100.0);
    EXPECT_DOUBLE_EQ(summary[2].median, 1.0);  // half the frames at 0, half at 2
    EXPECT_DOUBLE_EQ(summary[2].max, 2.0);
}

// More names than it has room for: the frame's time still counts them, the table does not
// grow past its bound.
TEST(FrameProfileTest, NamesPastTheBoundStillCountInTheFrame) {
    FrameProfile p;
    static const std::string names[] = {"z0",  "z1",  "z2",  "z3",  "z4",  "z5",
                                        "z6",  "z7",  "z8",  "z9",  "z10", "z11",
                                        "z12", "z13", "z14", "z15", "z16", "z17"};
    for (const std::string& n : names) {
        p.AddZone(n.c_str(), 0, 1.0);
    }
    p.EndFrame();
    EXPECT_EQ(p.ZoneCount(), FrameProfile::MaxZones);
    EXPECT_EQ(p.ZoneIndex("z16"), -1);
    EXPECT_DOUBLE_EQ(p.FrameMs(0), 18.0);
}

}  // namespace
