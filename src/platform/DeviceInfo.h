#pragma once

#include <optional>
#include <string>

#include "platform/BatteryStatus.h"
#include "platform/DisplayMode.h"

namespace platform {

// What the game may learn about the device it runs on: memory, model, battery and display.
// Until the host installs one with SetCurrent, Current() is a device that knows nothing
// (no memory figure, no battery, an unknown display).
class DeviceInfo {
public:
    DeviceInfo() = default;
    // Uninstalls itself if it is the current device.
    virtual ~DeviceInfo();
    DeviceInfo(const DeviceInfo&) = delete;
    DeviceInfo& operator=(const DeviceInfo&) = delete;

    static DeviceInfo& Current();
    // nullptr restores the built-in device. The caller keeps ownership.
    static void SetCurrent(DeviceInfo* device);

    // Physical memory in megabytes, the operating system's figure; 0 when unknown.
    virtual int SystemMemorySize() = 0;
    // The device's model name (a desktop's product name or host name).
    virtual std::string DeviceModel() = 0;
    // Charge from 0 to 1; -1 when there is no battery or its level cannot be read.
    virtual float BatteryLevel() = 0;
    virtual BatteryStatus GetBatteryStatus() = 0;
    virtual DisplayMode CurrentDisplayMode() = 0;

    // What the user fixed for this device (the desktop's command line): automatic tuning
    // keeps these instead of its own choice. Nothing is fixed by default.
    virtual std::optional<int> FixedQualityLevel() { return std::nullopt; }
    virtual std::optional<float> FixedRenderScale() { return std::nullopt; }
    // The most expensive quality level the device draws at full speed; tuning stays at or
    // below it unless the user fixed a level.
    virtual int MaxQualityLevel();
};

}  // namespace platform
