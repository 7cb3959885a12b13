#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/FrameStats.h"

using app::FrameStats;

namespace {

FrameStats Of(std::initializer_list<double> samples) {
    FrameStats s;
    for (double v : samples) {
        s.Add(v);
    }
    return s;
}

TEST(FrameStats, MedianAndPercentileOfKnownLists) {
    // Unsorted on purpose: the order of arrival must not matter.
    FrameStats odd = Of({9, 1, 5, 3, 7});
    EXPECT_DOUBLE_EQ(odd.Median(), 5);
    EXPECT_DOUBLE_EQ(odd.Percentile(99), 9);
    EXPECT_DOUBLE_EQ(odd.Percentile(0), 1);

    FrameStats even = Of({4, 1, 3, 2});
    EXPECT_DOUBLE_EQ(even.Median(), 2.5);

    // One spike in 101 frames is under 1%: the 99th percentile is still a normal frame.
    FrameStats spike;
    for (int i = 0; i < 100; ++i) {
        spike.Add(16);
    }
    spike.Add(250);
    EXPECT_DOUBLE_EQ(spike.Median(), 16);
    EXPECT_DOUBLE_EQ(spike.Percentile(99), 16);
    // Two spikes in 101 frames are more than 1%: p99 shows them.
    spike.Add(300);
    EXPECT_DOUBLE_EQ(spike.Percentile(99), 250);
    EXPECT_DOUBLE_EQ(spike.Percentile(100), 300);
}

TEST(FrameStats, EmptyListSummarisesAsZero) {
    FrameStats none;
    EXPECT_DOUBLE_EQ(none.Median(), 0);
    EXPECT_DOUBLE_EQ(none.Percentile(99), 0);
    EXPECT_EQ(none.Summary(), "frames: 0, median: 0.00 ms, p99: 0.00 ms");
    EXPECT_EQ(Of({16.5, 17, 40}).Summary(), "frames: 3, median: 17.00 ms, p99: 40.00 ms");
}

TEST(FrameStats, WritesEverySampleInOrderOfArrival) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("frame-times-" + std::to_string(::getpid()) + ".txt");
    // The measurement tools cut a script's last frames from the list: the order must hold.
    ASSERT_TRUE(Of({16.5, 9.25, 40}).Write(path.string()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "16.500\n9.250\n40.000\n");
    std::filesystem::remove(path);

    const auto refused = Of({1}).Write((path / "no-such-folder" / "t.txt").string());
    EXPECT_FALSE(refused);
}

}  // namespace
