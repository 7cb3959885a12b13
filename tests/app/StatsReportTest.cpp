/*
 * Covers the statistics text, the two snapshots that feed it, and the program option that prints
 * it. The first test formats hand-filled numbers, so exact strings can be expected. The next two
 * take counts from a small world and memory figures from the running process. The last runs the
 * program in a shell and keeps its two output streams apart.
 */
#include "app/StatsReport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/ProcessMemory.h"
#include "app/SceneCounts.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"

namespace {

using app::StatsReport;

TEST(StatsReportTest, ListsZonesCountsAndMemory) {
    app::FrameProfile frames(true);
    // Four equal frames make the zone's three columns agree at 2.000, whichever statistic each one
    // holds.
    for (int i = 0; i < 4; ++i) {
        frames.AddZone("logic", 0, 2.0);
        frames.EndFrame();
    }
    app::SceneCounts scene;
    scene.objects = 7;
    scene.activeObjects = 5;
    scene.bodies = 2;
    app::ProcessMemory memory;
    // Shifting by 20 gives whole megabytes; 1536 shifted by 10 is 1536 KB, printed as 1.5 MB.
    memory.residentBytes = 3ull << 20;
    memory.peakResidentBytes = 5ull << 20;
    memory.heapBytes = 1536ull << 10;
    const std::string headless = StatsReport::Format(frames, scene, memory, std::nullopt);
    for (const char* expected :
         {"stats: 4 frames", "frame", "logic         2.000    2.000    2.000",
          "7 objects (5 active), 2 bodies", "3.0 MB resident (peak 5.0 MB)", "1.5 MB heap"}) {
        EXPECT_NE(headless.find(expected), std::string::npos) << expected << " in\n" << headless;
    }
    // Draw calls only where something draws.
    EXPECT_EQ(headless.find("draw calls"), std::string::npos);
    EXPECT_NE(StatsReport::Format(frames, scene, memory, 88).find("draw calls: 88"),
              std::string::npos);
}

TEST(SceneCountsTest, CountsLiveAndActiveObjectsAndRunningTweens) {
    engine::World world;
    engine::SceneObject& a = world.Add(engine::SceneObject::Create("a"));
    auto child = engine::SceneObject::Create("child");
    child->SetActive(false);
    a.AddChild(std::move(child));
    world.Add(engine::SceneObject::Create("b"));
    engine::Tweens::Move(a.GetTransform(), {1, 2, 3}, 1.0f);
    world.Step(1.0f / 60);
    // a, child and b make 3 objects; the inactive child leaves 2 active. The one-second tween is
    // still running after a step of 1/60 s.
    app::SceneCounts c = app::SceneCounts::Of(world);
    EXPECT_EQ(c.objects, 3u);
    EXPECT_EQ(c.activeObjects, 2u);
    EXPECT_EQ(c.tweens, 1u);
    EXPECT_EQ(c.bodies, 0u);  // no physics in this world
}

TEST(ProcessMemoryTest, ResidentAndPeakAreReported) {
    app::ProcessMemory m = app::ProcessMemory::Now();
    EXPECT_GT(m.residentBytes, 1u << 20);
    EXPECT_GE(m.peakResidentBytes, m.residentBytes);
}

// The real program: --stats goes to standard error, so a script's standard output stays its
// dumps, one JSON document a line.
TEST(StatsReportTest, TheScriptRunnerPrintsStatsOnStandardError) {
    const std::string err = ::testing::TempDir() + "stats_err.txt";
    const std::string cmd =
        std::string(TOYFRONT_BINARY) +
        " script " TOYFRONT_SOURCE_DIR "/tests/scenarios/first_level.script --stats 2>" + err;
    // popen captures standard output alone, which is why the command sends standard error to a
    // file.
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) {
        out.append(buf.data(), n);
    }
    // pclose waits for the program and yields its wait status, which has to be unpacked before the
    // exit code can be compared.
    int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
    FILE* e = std::fopen(err.c_str(), "r");
    ASSERT_NE(e, nullptr);
    std::string stats;
    while (size_t n = fread(buf.data(), 1, buf.size(), e)) {
        stats.append(buf.data(), n);
    }
    std::fclose(e);
    // Removed before the checks below, since the text is already in memory.
    std::remove(err.c_str());
    for (const char* expected : {"stats: ", " frames", "logic", "physics", "scene: ", "memory: "}) {
        EXPECT_NE(stats.find(expected), std::string::npos) << expected << " in\n" << stats;
    }
}

}  // namespace
