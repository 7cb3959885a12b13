#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/DeviceInfo.h"

namespace platform {

// The desktop's device: SDL's memory, power and display figures, and the machine's model
// (on Linux the firmware's product name, else the host name). Needs SDL's video started.
class SdlDeviceInfo : public DeviceInfo {
public:
    // What the command line fixed, and the highest level the renderer keeps up with.
    struct Choices {
        std::optional<int> qualityLevel;
        std::optional<float> renderScale;
        std::optional<int> maxQualityLevel;
    };

    SdlDeviceInfo() = default;
    explicit SdlDeviceInfo(Choices choices) : m_choices(std::move(choices)) {}

    int SystemMemorySize() override;
    std::string DeviceModel() override;
    float BatteryLevel() override;
    BatteryStatus GetBatteryStatus() override;
    DisplayMode CurrentDisplayMode() override;
    std::optional<int> FixedQualityLevel() override { return m_choices.qualityLevel; }
    std::optional<float> FixedRenderScale() override { return m_choices.renderScale; }
    int MaxQualityLevel() override;

    // The battery as SDL's power state (an SDL_PowerState value) and percentage (-1 when
    // unknown) describe it: no battery reads as level -1 with an unknown status.
    static std::pair<float, BatteryStatus> Battery(int powerState, int percent);
    // The model from the firmware's product name (as read from its file, maybe with a line
    // end), or the host name when that is empty.
    static std::string ModelFrom(const std::string& productName, const std::string& hostName);

private:
    Choices m_choices;
};

}  // namespace platform
