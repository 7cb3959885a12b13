#include "services/PerformanceHandler.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/Memory.h"
#include "engine/QualitySettings.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "platform/Analytics.h"
#include "platform/DeviceInfo.h"

namespace services {

namespace {
constexpr float LowBattery = 0.15f;

int GigabytesRoundedUp(int megabytes) {
    return static_cast<int>(std::ceil(static_cast<double>(megabytes) / 1024.0));
}
}  // namespace

const std::vector<PerformanceData>& PerformanceHandler::Profiles() {
    static const std::vector<PerformanceData> profiles = {
        {0, 15, false, {30, 30}, {0.6f, 0.7f}}, {0, 15, false, {30, 60}, {0.7f, 0.8f}},
        {1, 20, false, {30, 60}, {0.8f, 0.8f}}, {1, 30, true, {30, 60}, {0.8f, 0.9f}},
        {2, 50, true, {60, 60}, {0.9f, 1.0f}},  {2, 50, true, {60, 60}, {0.9f, 1.0f}},
    };
    return profiles;
}

int PerformanceHandler::MemoryTier(int megabytes) {
    if (megabytes <= 1024) {
        return 0;
    }
    if (megabytes <= 2048) {
        return 1;
    }
    if (megabytes <= 3072) {
        return 2;
    }
    if (megabytes <= 4096) {
        return 3;
    }
    return megabytes > 6144 ? 5 : 4;
}

float PerformanceHandler::MeasuredFps(float unscaledFrameTime) {
    const double tenths = 10.0 / static_cast<double>(unscaledFrameTime);
    // A zero frame time gives infinity, and converting that (or any value beyond int) is
    // undefined: it reads as the lowest int, which is what the figure is meant to be.
    if (!(tenths > static_cast<double>(INT_MIN)) || !(tenths < static_cast<double>(INT_MAX))) {
        return static_cast<float>(INT_MIN) / 10.0f;
    }
    return static_cast<float>(static_cast<int>(tenths)) / 10.0f;
}

std::string PerformanceHandler::FpsBucket(float fps) {
    if (fps <= 10) {
        return "Critical (FPS 0_10)";
    }
    if (fps <= 20) {
        return "Risky (FPS 10_20)";
    }
    if (fps <= 30) {
        return "Average (FPS 20_30)";
    }
    return "Normal (FPS 30_60)";
}

PerformanceData PerformanceHandler::CurrentProfile() {
    const PerformanceHandler* h = Instance.Get();
    return h ? h->m_profile : PerformanceData{};
}

bool PerformanceHandler::BatteryWasLow() {
    const PerformanceHandler* h = Instance.Get();
    return h && h->m_batteryWasLow;
}

bool PerformanceHandler::hasInitialized() {
    return static_cast<bool>(Instance);
}

int PerformanceHandler::RamInGB() {
    return std::clamp(GigabytesRoundedUp(platform::DeviceInfo::Current().SystemMemorySize()), 1, 8);
}

void PerformanceHandler::OnCreate() {
    if (hasInitialized() && Instance.Get() != this) {
        m_duplicate = true;
        engine::World::Current().Destroy(&GetSceneObject());
        return;
    }
    Instance = this;
    engine::World::Current().DontDestroyOnLoad(GetSceneObject());
}

void PerformanceHandler::OnEnable() {
    if (m_duplicate) {
        return;
    }
    engine::World& world = engine::World::Current();
    if (engine::Memory* memory = engine::Memory::Of(world); memory && m_lowMemoryListener == 0) {
        m_lowMemoryListener = memory->lowMemory.AddListener([this] { Application_lowMemory(); });
    }
    if (m_sceneListener == 0) {
        m_sceneListener =
            world.activeSceneChanged.AddListener([this](engine::Scene&) { KeepFrameRate(); });
    }
}

void PerformanceHandler::OnDisable() {
    engine::World* world = engine::World::TryCurrent();
    // A duplicate subscribed to nothing (its listener ids may be a copy of the registered one's).
    if (!world || m_duplicate) {
        return;
    }
    if (engine::Memory* memory = engine::Memory::Of(*world); memory && m_lowMemoryListener != 0) {
        memory->lowMemory.RemoveListener(m_lowMemoryListener);
    }
    if (m_sceneListener != 0) {
        world->activeSceneChanged.RemoveListener(m_sceneListener);
    }
    m_lowMemoryListener = 0;
    m_sceneListener = 0;
}

void PerformanceHandler::OnStart() {
    if (!m_duplicate && !m_setUp) {
        Setup();
    }
}

void PerformanceHandler::OnQuit() {
    if (Instance.Get() == this) {
        Instance = nullptr;
    }
}

void PerformanceHandler::Setup() {
    m_setUp = true;
    platform::DeviceInfo& device = platform::DeviceInfo::Current();
    const platform::DisplayMode display = device.CurrentDisplayMode();
    DefaultResolution = {static_cast<float>(display.width), static_cast<float>(display.height)};
    m_resolution = {display.width, display.height};
    m_tier = MemoryTier(device.SystemMemorySize());
    m_profile = Profiles()[static_cast<size_t>(m_tier)];
    ApplyQuality();
    // A fast display gets 60 frames per second, whatever the profile says.
    if (display.refreshRate > 60) {
        engine::Time::SetTargetFrameRate(60);
    }
    m_targetFrameRate = engine::Time::TargetFrameRate();

    // A level of 0 or below is what a device without a readable battery reports.
    const float battery = device.BatteryLevel();
    m_batteryWasLow = battery > 0 && battery <= LowBattery &&
                      device.GetBatteryStatus() != platform::BatteryStatus::Charging;
    if (m_batteryWasLow) {
        Optimize_OnLowMemory();
    }
}

void PerformanceHandler::ApplyQuality() {
    platform::DeviceInfo& device = platform::DeviceInfo::Current();
    const int level = device.FixedQualityLevel().value_or(
        std::min(m_profile.QualityIndex, device.MaxQualityLevel()));
    engine::QualitySettings::SetLevel(level);
    engine::Time::SetTargetFrameRate(device.CurrentDisplayMode().refreshRate);
    const int fps = static_cast<int>(m_profile.MinMaxFramesRate.second);
    if (engine::Time::TargetFrameRate() != fps) {
        engine::Time::SetTargetFrameRate(fps);
    }
    SetResolutionFactor(m_profile.MinMaxTargetRes.second);
}

void PerformanceHandler::SetResolutionFactor(float factor) {
    if (factor == 1.0f) {
        return;
    }
    m_factor = factor;
    m_resolution = {static_cast<int>(DefaultResolution.first * factor),
                    static_cast<int>(DefaultResolution.second * factor)};
    // The window keeps its size and mode; the 3D view is drawn at the lower resolution and
    // scaled up. The renderers clear every target they draw, so nothing stale shows.
    if (!platform::DeviceInfo::Current().FixedRenderScale()) {
        engine::QualitySettings::SetRenderScale(factor);
    }
}

void PerformanceHandler::Optimize_OnLowMemory() {
    // The renderers' caches give back what no scene uses; there is no collector to run.
    engine::Memory::UnloadUnusedAssetsOfCurrentWorld();
    if (ResAlreadyOptimzied) {
        return;
    }
    ResAlreadyOptimzied = true;
    SetResolutionFactor(m_profile.MinMaxTargetRes.first);
}

void PerformanceHandler::Application_lowMemory() {
    if (!m_setUp) {
        // A warning before the first frame: the profile must be chosen before it is lowered.
        Setup();
    }
    platform::DeviceInfo& device = platform::DeviceInfo::Current();
    const std::string model = device.DeviceModel();
    const int gigabytes = GigabytesRoundedUp(device.SystemMemorySize());
    float fps = MeasuredFps(engine::Time::UnscaledDeltaTime());
    const bool target30 = engine::Time::TargetFrameRate() == 30;
    if (target30) {
        fps = std::clamp(fps, 0.0f, 30.0f);
    }
    platform::Analytics::Current().CustomEvent(
        platform::AnalyticsType::Extras,
        {"LowMemory", FpsBucket(fps), target30 ? "TargetFPS (30)" : "TargetFPS (60)",
         model + "_" + std::to_string(gigabytes) + "GB"});
    Optimize_OnLowMemory();
}

void PerformanceHandler::KeepFrameRate() {
    // Each gameplay load resets the target to the display's rate; the profile chosen for
    // this run holds over it.
    if (m_setUp && m_targetFrameRate != engine::Time::TargetFrameRate()) {
        engine::Time::SetTargetFrameRate(m_targetFrameRate);
    }
}

}  // namespace services
