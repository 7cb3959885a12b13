#pragma once

#include <cstdint>
#include <utility>

namespace services {

// The quality profile of one memory tier.
struct PerformanceData {
    PerformanceData() = default;
    PerformanceData(int32_t qualityIndex, float camFarClipPlane, bool objectShouldRotate,
                    std::pair<float, float> minMaxFramesRate,
                    std::pair<float, float> minMaxTargetRes)
        : QualityIndex(qualityIndex),
          CamFarClipPlane(camFarClipPlane),
          ObjectShouldRotate(objectShouldRotate),
          MinMaxFramesRate(minMaxFramesRate),
          MinMaxTargetRes(minMaxTargetRes) {}

    // The engine quality level to select.
    int32_t QualityIndex = 0;
    // Camera far clip distance for the tier (read by no one yet).
    float CamFarClipPlane = 0;
    // Whether decorative objects should rotate on this tier (read by no one yet).
    bool ObjectShouldRotate = false;
    // (min, max) frame rates: the max is the target frame rate; the min is not used.
    std::pair<float, float> MinMaxFramesRate{0, 0};
    // (min, max) resolution factors of the display's resolution: max at start, min after a
    // low-memory or low-battery event.
    std::pair<float, float> MinMaxTargetRes{1, 1};

    bool operator==(const PerformanceData&) const = default;
};

}  // namespace services
