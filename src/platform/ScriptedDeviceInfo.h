/*
 * Answers each device query from a field that a script can set, so a run does not depend on the
 * machine under it. A setter stores its value as given, without a range check, and the next query
 * returns it. The fixed and maximum quality values are optional: until set, the fixed ones answer
 * with no value and the maximum comes from the base class.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/Screen.h"
#include "platform/DeviceInfo.h"

namespace platform {

// A device for headless runs and tests: a script sets what it reports. It starts as a
// 4 GB phone (the scripted ad service's memory figure) with a 1080 x 1920 display at 60 Hz
// and no battery.
class ScriptedDeviceInfo : public DeviceInfo {
public:
    static constexpr int DefaultMemoryMb = 4096;
    static constexpr const char* DefaultModel = "Headless";

    void SetSystemMemorySize(int megabytes) { m_memoryMb = megabytes; }
    void SetDeviceModel(std::string model) { m_model = std::move(model); }
    void SetBattery(float level, BatteryStatus status) {
        m_batteryLevel = level;
        m_batteryStatus = status;
    }
    void SetDisplayMode(const DisplayMode& mode) { m_display = mode; }
    // Changes the rate alone; a later SetDisplayMode replaces it along with the size.
    void SetRefreshRate(int hz) { m_display.refreshRate = hz; }
    // Replaces both values on each call, so passing nullopt for one clears what was fixed before.
    void SetFixedQuality(std::optional<int> level, std::optional<float> renderScale) {
        m_fixedLevel = level;
        m_fixedScale = renderScale;
    }
    void SetMaxQualityLevel(int level) { m_maxLevel = level; }

    int SystemMemorySize() override { return m_memoryMb; }
    std::string DeviceModel() override { return m_model; }
    float BatteryLevel() override { return m_batteryLevel; }
    BatteryStatus GetBatteryStatus() override { return m_batteryStatus; }
    DisplayMode CurrentDisplayMode() override { return m_display; }
    std::optional<int> FixedQualityLevel() override { return m_fixedLevel; }
    std::optional<float> FixedRenderScale() override { return m_fixedScale; }
    // The qualified name calls the base version directly; an unqualified call would come back here
    // without end.
    int MaxQualityLevel() override { return m_maxLevel.value_or(DeviceInfo::MaxQualityLevel()); }

private:
    int m_memoryMb = DefaultMemoryMb;
    std::string m_model = DefaultModel;
    // A negative level means no reading, as real levels run from 0 to 1.
    float m_batteryLevel = -1.0f;
    BatteryStatus m_batteryStatus = BatteryStatus::Unknown;
    DisplayMode m_display{engine::Screen::DefaultWidth, engine::Screen::DefaultHeight,
                          engine::Screen::DefaultRefreshRate};
    std::optional<int> m_fixedLevel;
    std::optional<float> m_fixedScale;
    std::optional<int> m_maxLevel;
};

}  // namespace platform
