/*
 * Checks how a device's memory, display and battery decide quality level, frame rate and
 * resolution, and what a low-memory warning does on top. Every scenario scripts a device, loads a
 * scene holding a handler and runs a frame, after which the handler's choices are read from its
 * getters and from the global quality and time settings. The device must be scripted before the
 * scene loads. The handler is reached through a single static instance, so one world has to quit
 * before the next can register its own. Pure calculations, such as tiers and buckets, are tested
 * without a world.
 */
#include "services/PerformanceHandler.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/HeadlessHost.h"
#include "engine/Memory.h"
#include "engine/QualitySettings.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "platform/AnalyticsRecorder.h"
#include "platform/ScriptedDeviceInfo.h"

namespace {

using platform::BatteryStatus;
using services::PerformanceHandler;
using Strings = std::vector<std::string>;

// Sets the target frame rate to the screen's at creation, as the level flow does at every load
// of the gameplay scene.
class LevelFlowStandIn : public engine::Cloneable<LevelFlowStandIn> {
public:
    // Runs while the scene loads, before the frame in which the handler sets itself up, so the
    // handler's frame rate must win over this one.
    void OnCreate() override { engine::Time::SetTargetFrameRate(engine::Screen::RefreshRate()); }
};

// A world of its own whose one scene holds a handler: one device per run. The device and the
// analytics are installed in that world.
struct DeviceRun {
    engine::World world;
    engine::HeadlessHost host{world};
    // Added before the scene loads, so that the handler finds it and hears the warnings reported
    // through it.
    engine::Memory& memory = world.AddSubsystem<engine::Memory>();

    // Both services are installed after the world exists and before the load, because the handler
    // consults them while it sets itself up. When the constructor returns, the first frame is done
    // and the profile is applied.
    DeviceRun(platform::DeviceInfo& device, platform::Analytics& analytics) {
        platform::DeviceInfo::SetCurrent(&device);
        platform::Analytics::SetCurrent(&analytics);
        world.SetBuildList({{"Gameplay", [](engine::Scene& scene) {
                                 auto root = engine::SceneObject::Create("PerformanceHandler");
                                 root->AddComponent<PerformanceHandler>();
                                 scene.AddRoot(std::move(root));
                             }}});
        world.LoadSceneNow(0);
        host.StepFrame();
    }
    // Quitting clears the handler's registration. Without it the next run in a loop would meet the
    // instance of the previous one.
    ~DeviceRun() { world.Quit(); }
    PerformanceHandler& Handler() { return *PerformanceHandler::Instance; }
};

// A world whose scene holds a handler and a level flow stand-in, on a scripted device.
struct PerformanceHandlerTest : ::testing::Test {
    platform::ScriptedDeviceInfo device;
    platform::AnalyticsRecorder analytics;
    engine::World world;
    engine::HeadlessHost host{world};
    engine::Memory& memory = world.AddSubsystem<engine::Memory>();
    int unloadsHeard = 0;

    void SetUp() override {
        platform::DeviceInfo::SetCurrent(&device);
        platform::Analytics::SetCurrent(&analytics);
        // Counts the requests to free unused assets, so a test can tell how many warnings led to
        // one.
        memory.unloadUnusedAssets.AddListener([this] { ++unloadsHeard; });
        world.SetBuildList({{"Gameplay", [](engine::Scene& scene) {
                                 auto root = engine::SceneObject::Create("PerformanceHandler");
                                 root->AddComponent<PerformanceHandler>();
                                 scene.AddRoot(std::move(root));
                                 auto flow = engine::SceneObject::Create("GameManager");
                                 flow->AddComponent<LevelFlowStandIn>();
                                 scene.AddRoot(std::move(flow));
                             }}});
    }
    void TearDown() override {
        // Quits while the scripted device and the recorder are still installed, and only then
        // detaches them, since both are members about to be destroyed. Tests that have already
        // quit the world come through here a second time.
        world.Quit();
        engine::QualitySettings::Reset();
        platform::DeviceInfo::SetCurrent(nullptr);
        platform::Analytics::SetCurrent(nullptr);
    }

    // Loads the scene and runs the first frame, where the handler sets itself up.
    PerformanceHandler& Start() {
        world.LoadSceneNow(0);
        host.StepFrame();
        return *PerformanceHandler::Instance;
    }
    int Handlers() {
        int n = 0;
        // Adds one for each live object that has a handler, including a duplicate that has not
        // been removed yet.
        world.ForEachLiveObject(
            [&](engine::SceneObject& o) { n += o.GetComponent<PerformanceHandler>() != nullptr; });
        return n;
    }
    // Keeps only the values of each event; its code is checked separately where it matters.
    std::vector<Strings> Events() {
        std::vector<Strings> out;
        for (const auto& e : analytics.Events()) {
            out.push_back(e.values);
        }
        return out;
    }
};

// Upper bounds are inclusive: 1024 MB is still tier 0 and 1025 MB is tier 1. Zero and negative
// readings fall into the lowest tier, and there is no upper limit to the highest.
TEST(PerformanceTiers, EachBoundBelongsToTheTierBelow) {
    struct Case {
        int megabytes;
        int tier;
    };
    const Case cases[] = {
        {-1, 0},   {0, 0},    {1024, 0}, {1025, 1}, {2048, 1}, {2049, 2},  {3072, 2},
        {3073, 3}, {4096, 3}, {4097, 4}, {6144, 4}, {6145, 5}, {16384, 5}, {INT_MAX, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PerformanceHandler::MemoryTier(c.megabytes), c.tier) << c.megabytes;
    }
    // Asserted, not just expected, because the next check indexes into the list.
    ASSERT_EQ(PerformanceHandler::Profiles().size(), 6u);
    // The last pair holds the resolution factors after and before a warning. They are equal for
    // this tier, so a warning leaves its resolution as it was.
    EXPECT_EQ(PerformanceHandler::Profiles()[2],
              services::PerformanceData(1, 20, false, {30, 60}, {0.8f, 0.8f}));
}

// The rate is cut to tenths, and the lower edge of a bucket belongs to the bucket below: 30.1 is
// Normal while 30.0 is Average.
TEST(PerformanceTiers, FrameRatesFallIntoTheirBuckets) {
    // Frame times giving exactly the wanted tenths: 10 / (fps * 10 + 0.5).
    auto frameTime = [](float fps) { return 10.0f / (fps * 10.0f + 0.5f); };
    struct Case {
        float frameTime;
        float fps;
        const char* bucket;
    };
    const Case cases[] = {
        {frameTime(45.0f), 45.0f, "Normal (FPS 30_60)"},
        {frameTime(30.1f), 30.1f, "Normal (FPS 30_60)"},
        {frameTime(30.0f), 30.0f, "Average (FPS 20_30)"},
        {frameTime(20.1f), 20.1f, "Average (FPS 20_30)"},
        {frameTime(20.0f), 20.0f, "Risky (FPS 10_20)"},
        {frameTime(10.0f), 10.0f, "Critical (FPS 0_10)"},
        {0.1f / 0.37f, 3.7f, "Critical (FPS 0_10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        float fps = PerformanceHandler::MeasuredFps(c.frameTime);
        EXPECT_FLOAT_EQ(fps, c.fps);
        EXPECT_EQ(PerformanceHandler::FpsBucket(fps), c.bucket);
    }
    // Frames too short to measure give the lowest figure instead of a conversion without
    // meaning, and so the lowest bucket.
    for (float t : {0.0f, -0.0f, 1e-30f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(t);
        float fps = PerformanceHandler::MeasuredFps(t);
        EXPECT_LT(fps, -1e8f);
        EXPECT_EQ(PerformanceHandler::FpsBucket(fps), "Critical (FPS 0_10)");
    }
}

// Memory picks the tier, and the display's refresh rate can raise the frame rate: with 1024 MB it
// is 30 at 60 Hz but 60 at 90 Hz. A slow display does not lower it, as the 50 Hz row shows.
TEST_F(PerformanceHandlerTest, TheTierSetsQualityFrameRateAndResolution) {
    struct Case {
        const char* name;
        int megabytes;
        int refresh;
        int tier;
        int quality;
        int frameRate;
        float factor;
    };
    const Case cases[] = {
        {"3072 MB: the 80 % tier", 3072, 60, 2, 1, 60, 0.8f},
        {"1024 MB: 30 frames", 1024, 60, 0, 0, 30, 0.7f},
        {"1024 MB on 90 Hz: 60, not 30", 1024, 90, 0, 0, 60, 0.7f},
        {"6144 MB keeps the full resolution", 6144, 60, 4, 2, 60, 1.0f},
        {"6145 MB", 6145, 144, 5, 2, 60, 1.0f},
        {"2 GB on a 50 Hz display: the profile's 60", 2048, 50, 1, 0, 60, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.SetSystemMemorySize(c.megabytes);
        device.SetDisplayMode({1200, 2000, c.refresh});
        // The quality settings are global and keep the previous row's level and scale, which could
        // hide a handler that sets nothing.
        engine::QualitySettings::Reset();
        DeviceRun run(device, analytics);
        const PerformanceHandler& handler = run.Handler();
        EXPECT_EQ(handler.Tier(), c.tier);
        EXPECT_EQ(engine::QualitySettings::Level(), c.quality);
        EXPECT_EQ(engine::Time::TargetFrameRate(), c.frameRate);
        EXPECT_FLOAT_EQ(handler.ResolutionFactor(), c.factor);
        EXPECT_FLOAT_EQ(engine::QualitySettings::RenderScale(), c.factor);
        EXPECT_EQ(handler.DefaultResolution, (std::pair<float, float>{1200, 2000}));
        // Each side is scaled and cut to whole pixels: 1200 x 2000 at 0.8 becomes 960 x 1600.
        EXPECT_EQ(handler.Resolution(), (std::pair<int, int>{static_cast<int>(1200 * c.factor),
                                                             static_cast<int>(2000 * c.factor)}));
        EXPECT_EQ(PerformanceHandler::CurrentProfile(),
                  PerformanceHandler::Profiles()[static_cast<size_t>(c.tier)]);
        EXPECT_FALSE(PerformanceHandler::BatteryWasLow());
    }
}

// A battery counts as low above 0 and up to 0.15, unless it is charging. Full and Unknown do not
// exempt it, while a level of 0 or below is not treated as low.
TEST_F(PerformanceHandlerTest, ALowBatteryNotChargingLowersTheResolutionAtOnce) {
    struct Case {
        float level;
        BatteryStatus status;
        bool low;
    };
    const Case cases[] = {
        {0.10f, BatteryStatus::Discharging, true}, {0.15f, BatteryStatus::NotCharging, true},
        {0.05f, BatteryStatus::Full, true},        {0.05f, BatteryStatus::Unknown, true},
        {0.10f, BatteryStatus::Charging, false},   {0.16f, BatteryStatus::Discharging, false},
        {0.0f, BatteryStatus::Discharging, false}, {-1.0f, BatteryStatus::Unknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + platform::BatteryStatusName(c.status));
        device.SetSystemMemorySize(4096);  // 0.8 to 0.9
        // Must be scripted before the run is created, since the battery is judged during its first
        // frame.
        device.SetBattery(c.level, c.status);
        DeviceRun run(device, analytics);
        engine::Memory& m = run.memory;
        PerformanceHandler& handler = run.Handler();
        EXPECT_EQ(PerformanceHandler::BatteryWasLow(), c.low);
        EXPECT_EQ(handler.ResAlreadyOptimzied, c.low);
        EXPECT_FLOAT_EQ(handler.ResolutionFactor(), c.low ? 0.8f : 0.9f);
        EXPECT_EQ(m.Unloads(), c.low ? 1 : 0) << "a low battery frees memory too";
        // A later warning does not lower it again.
        m.ReportLowMemory();
        // Both kinds of row end at 0.8: a low battery had already brought it there, and otherwise
        // this warning does.
        EXPECT_FLOAT_EQ(handler.ResolutionFactor(), 0.8f);
        EXPECT_TRUE(handler.ResAlreadyOptimzied);
    }
}

// With 6144 MB the factor drops from 1.0 to 0.9 at the first warning. Later warnings still free
// memory and send a report, but no longer touch the resolution.
TEST_F(PerformanceHandlerTest, LowMemoryLowersTheResolutionOnceAndReportsEveryTime) {
    device.SetSystemMemorySize(6144);
    device.SetDeviceModel("Desk 9");
    PerformanceHandler& handler = Start();
    EXPECT_FLOAT_EQ(handler.ResolutionFactor(), 1.0f);

    memory.ReportLowMemory();
    EXPECT_FLOAT_EQ(handler.ResolutionFactor(), 0.9f);
    EXPECT_FLOAT_EQ(engine::QualitySettings::RenderScale(), 0.9f);
    engine::QualitySettings::SetRenderScale(0.5f);  // a change by someone else stays
    host.StepFrame();
    memory.ReportLowMemory();
    // Had the second warning applied the factor again, the scale would be back at 0.9.
    EXPECT_FLOAT_EQ(engine::QualitySettings::RenderScale(), 0.5f);
    EXPECT_EQ(unloadsHeard, 2) << "every warning frees what it can";
    const Strings event{"LowMemory", "Normal (FPS 30_60)", "TargetFPS (60)", "Desk 9_6GB"};
    EXPECT_EQ(Events(), (std::vector<Strings>{event, event}));
}

// The reported rate is capped at the target before its bucket is chosen. Memory is rounded up to
// whole gigabytes without an upper limit: 5500 / 1024 is about 5.4 and reads 6GB, and 9000 MB
// reads 9GB.
TEST_F(PerformanceHandlerTest, TheReportNamesBucketTargetAndDevice) {
    struct Case {
        const char* name;
        int megabytes;
        float frameTime;
        Strings values;
    };
    const Case cases[] = {
        // 1024 MB runs at a target of 30: 45 frames per second read as 30.
        {"target 30 at 45 fps",
         1024,
         10.0f / 450.5f,
         {"LowMemory", "Average (FPS 20_30)", "TargetFPS (30)", "M_1GB"}},
        {"5500 MB rounds up",
         5500,
         10.0f / 300.5f,
         {"LowMemory", "Average (FPS 20_30)", "TargetFPS (60)", "M_6GB"}},
        {"more than 8 GB is not clamped",
         9000,
         10.0f / 301.5f,
         {"LowMemory", "Normal (FPS 30_60)", "TargetFPS (60)", "M_9GB"}},
        {"a frame of no time at all",
         3000,
         0.0f,
         {"LowMemory", "Critical (FPS 0_10)", "TargetFPS (60)", "M_3GB"}},
        {"target 30 and no time at all",
         1000,
         0.0f,
         {"LowMemory", "Critical (FPS 0_10)", "TargetFPS (30)", "M_1GB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.SetSystemMemorySize(c.megabytes);
        device.SetDeviceModel("M");
        DeviceRun run(device, analytics);
        // One frame of exactly this length, so the report that follows measures it and not the
        // regular frame of the set-up.
        run.world.Step(c.frameTime);
        // The recorder is shared by all rows, so earlier events have to go before one is counted.
        analytics.Clear();
        run.memory.ReportLowMemory();
        ASSERT_EQ(analytics.Events().size(), 1u);
        EXPECT_EQ(analytics.Events()[0].code, static_cast<int>(platform::AnalyticsType::Extras));
        EXPECT_EQ(analytics.Events()[0].values, c.values);
    }
}

TEST_F(PerformanceHandlerTest, TheProfileHoldsOverEveryLoadAndOneHandlerServesTheRun) {
    device.SetSystemMemorySize(1024);  // 30 frames per second
    engine::Screen::SetRefreshRate(60);
    PerformanceHandler& handler = Start();
    EXPECT_EQ(engine::Time::TargetFrameRate(), 30);
    for (int load = 0; load < 2; ++load) {
        world.ReloadActiveScene();
        host.StepFrame();
        EXPECT_EQ(engine::Time::TargetFrameRate(), 30) << "the load reset it to the display's";
        EXPECT_EQ(PerformanceHandler::Instance.Get(), &handler);
        // The handler brought by the reload needs this further frame to disappear before the
        // count.
        host.StepFrame();
        EXPECT_EQ(Handlers(), 1) << "each load's handler goes";
    }
    EXPECT_TRUE(PerformanceHandler::hasInitialized());
    world.Quit();
    EXPECT_FALSE(PerformanceHandler::hasInitialized()) << "quitting clears the registration";
}

// A level or scale fixed by the user is left in place, and the device's maximum level caps what
// the tier asks for.
TEST_F(PerformanceHandlerTest, WhatTheUserFixedStaysAndTheDeviceCeilingHolds) {
    device.SetSystemMemorySize(8192);  // quality 2, factor 0.9 after a warning
    device.SetFixedQuality(0, 0.5f);
    engine::QualitySettings::SetLevel(0);
    engine::QualitySettings::SetRenderScale(0.5f);
    PerformanceHandler& handler = Start();
    memory.ReportLowMemory();
    EXPECT_EQ(engine::QualitySettings::Level(), 0);
    EXPECT_FLOAT_EQ(engine::QualitySettings::RenderScale(), 0.5f);
    EXPECT_FLOAT_EQ(handler.ResolutionFactor(), 0.9f) << "the handler still knows its choice";

    world.Quit();  // the next run registers its own handler
    device.SetFixedQuality(std::nullopt, std::nullopt);
    device.SetMaxQualityLevel(1);
    DeviceRun run(device, analytics);
    // The level was 0 until now and the tier asks for 2, so 1 can only come from the cap.
    EXPECT_EQ(engine::QualitySettings::Level(), 1) << "the device draws no better than 1";
}

// A warning that arrives between load and first frame makes the handler choose its profile on the
// spot. The flag is set even though this tier's factor is 0.8 both before and after.
TEST_F(PerformanceHandlerTest, AWarningBeforeTheFirstFrameFindsTheProfileChosen) {
    device.SetSystemMemorySize(3000);
    world.LoadSceneNow(0);
    memory.ReportLowMemory();
    PerformanceHandler& handler = *PerformanceHandler::Instance;
    EXPECT_EQ(handler.Tier(), 2);
    EXPECT_TRUE(handler.ResAlreadyOptimzied);
    EXPECT_FLOAT_EQ(engine::QualitySettings::RenderScale(), 0.8f);
    host.StepFrames(3);
    EXPECT_FLOAT_EQ(engine::QualitySettings::RenderScale(), 0.8f) << "set up once, not again";
    // Only the warning is reported; setting up sends no event.
    EXPECT_EQ(analytics.Events().size(), 1u);
}

// Rounds up to whole gigabytes and keeps the result from 1 to 8: 0 MB gives 1, 1025 MB gives 2,
// and 12000 MB would be 12 but gives 8. It needs a current device but no world or handler.
TEST(PerformanceHandlerNoDevice, RamInGBRoundsUpAndClamps) {
    platform::ScriptedDeviceInfo device;
    platform::DeviceInfo::SetCurrent(&device);
    struct Case {
        int megabytes;
        int gigabytes;
    };
    for (const Case& c :
         {Case{0, 1}, Case{512, 1}, Case{1025, 2}, Case{5500, 6}, Case{8192, 8}, Case{12000, 8}}) {
        device.SetSystemMemorySize(c.megabytes);
        EXPECT_EQ(PerformanceHandler::RamInGB(), c.gigabytes) << c.megabytes;
    }
    // The device is a local of this test, so the global pointer must not outlive it.
    platform::DeviceInfo::SetCurrent(nullptr);
}

}  // namespace
