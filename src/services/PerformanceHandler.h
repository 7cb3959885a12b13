#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/WorldRef.h"
#include "services/PerformanceData.h"

namespace services {

// Fits the game to the device once per run: the device's memory picks one of six tiers, whose
// profile sets the quality level, the target frame rate and the resolution factor. A low
// battery at start or a low-memory warning frees what it can and lowers the resolution once
// more, to the profile's minimum; each warning is also reported to analytics. One handler
// lives for the whole run; a second one destroys its own object.
//
// On the desktop the resolution factor is the 3D view's render scale (the window is never
// switched to full screen), and what the user fixed on the command line stays as it is.
class PerformanceHandler : public engine::Cloneable<PerformanceHandler> {
public:
    // The handler registered for this world's run; empty until one is created, and again
    // after quit.
    static inline engine::WorldRef<PerformanceHandler> Instance;

    // The profiles of the six tiers, by tier.
    static const std::vector<PerformanceData>& Profiles();
    // The tier of a device with this much memory (megabytes); each bound belongs to the
    // tier below it.
    static int MemoryTier(int megabytes);
    // Frames per second from one frame's time, truncated to one decimal. A frame time of 0,
    // or one too short to count, gives the large negative figure that falls into the lowest
    // bucket.
    static float MeasuredFps(float unscaledFrameTime);
    // "Critical (FPS 0_10)", "Risky (FPS 10_20)", "Average (FPS 20_30)" or
    // "Normal (FPS 30_60)"; each bound belongs to the bucket below it.
    static std::string FpsBucket(float fps);

    // The run's state, held by the registered handler (the defaults without one).
    static PerformanceData CurrentProfile();
    // The battery was low and not charging when the handler first ran.
    static bool BatteryWasLow();
    // A handler is registered for this run.
    static bool hasInitialized();
    // The system memory in gigabytes, rounded up and clamped to 1..8.
    static int RamInGB();

    // The display's resolution in pixels, read at setup.
    std::pair<float, float> DefaultResolution{0, 0};
    // Set the first time the resolution is lowered to the profile's minimum; never cleared.
    bool ResAlreadyOptimzied = false;

    // Frees memory and, the first time only, lowers the resolution to the profile's minimum.
    void Optimize_OnLowMemory();
    // The handler of the system's low-memory warning: reports it, then optimizes.
    void Application_lowMemory();

    // What the state dump shows: -1 for the tier before setup.
    int Tier() const { return m_tier; }
    float ResolutionFactor() const { return m_factor; }
    std::pair<int, int> Resolution() const { return m_resolution; }

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;
    void OnQuit() override;

private:
    void Setup();
    void ApplyQuality();
    void SetResolutionFactor(float factor);
    void KeepFrameRate();

    bool m_duplicate = false;
    bool m_setUp = false;
    int m_tier = -1;
    PerformanceData m_profile;
    bool m_batteryWasLow = false;
    float m_factor = 1.0f;
    std::pair<int, int> m_resolution{0, 0};
    int m_targetFrameRate = -1;
    uint64_t m_lowMemoryListener = 0;
    uint64_t m_sceneListener = 0;
};

}  // namespace services
