#pragma once

#include <optional>
#include <string_view>

namespace platform {

// What the battery is doing, as the system reports it.
enum class BatteryStatus { Unknown = 0, Charging = 1, Discharging = 2, NotCharging = 3, Full = 4 };

// The name scripts and dumps use: "unknown", "charging", "discharging", "notcharging", "full".
constexpr const char* BatteryStatusName(BatteryStatus status) {
    switch (status) {
        case BatteryStatus::Unknown:
            return "unknown";
        case BatteryStatus::Charging:
            return "charging";
        case BatteryStatus::Discharging:
            return "discharging";
        case BatteryStatus::NotCharging:
            return "notcharging";
        case BatteryStatus::Full:
            return "full";
    }
    return "unknown";
}

// The status of a name BatteryStatusName gives; nullopt for any other text.
constexpr std::optional<BatteryStatus> BatteryStatusFromName(std::string_view name) {
    for (BatteryStatus s :
         {BatteryStatus::Unknown, BatteryStatus::Charging, BatteryStatus::Discharging,
          BatteryStatus::NotCharging, BatteryStatus::Full}) {
        if (name == BatteryStatusName(s)) {
            return s;
        }
    }
    return std::nullopt;
}

}  // namespace platform
