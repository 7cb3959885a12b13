#include "platform/DeviceInfo.h"

#include "engine/PerWorld.h"
#include "engine/QualitySettings.h"

namespace platform {

namespace {

// The device in place before the host installs one.
class UnknownDevice final : public DeviceInfo {
public:
    int SystemMemorySize() override { return 0; }
    std::string DeviceModel() override { return "Unknown"; }
    float BatteryLevel() override { return -1.0f; }
    BatteryStatus GetBatteryStatus() override { return BatteryStatus::Unknown; }
    DisplayMode CurrentDisplayMode() override { return {}; }
};

// Per world: each world talks to the service its host installed there.
constinit engine::PerWorld<DeviceInfo*> g_currentDeviceInfo{nullptr};

DeviceInfo& FallbackDeviceInfo() {
    // Never destroyed, and it keeps no state: threads may share it.
    static UnknownDevice& device = *new UnknownDevice;
    return device;
}

}  // namespace

DeviceInfo::~DeviceInfo() {
    if (g_currentDeviceInfo == this) {
        g_currentDeviceInfo = nullptr;
    }
}

DeviceInfo& DeviceInfo::Current() {
    DeviceInfo* installed = g_currentDeviceInfo.Get();
    return installed ? *installed : FallbackDeviceInfo();
}

void DeviceInfo::SetCurrent(DeviceInfo* device) {
    g_currentDeviceInfo = device;
}

int DeviceInfo::MaxQualityLevel() {
    return engine::QualitySettings::HighestLevel;
}

}  // namespace platform
