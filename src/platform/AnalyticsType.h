#pragma once

namespace platform {

// The category of a custom analytics event.
enum class AnalyticsType { Extras = 0, GameData = 1 };

// The name written to analytics files; "Unknown" for a value outside the enum.
constexpr const char* AnalyticsTypeName(AnalyticsType type) {
    switch (type) {
        case AnalyticsType::Extras:
            return "Extras";
        case AnalyticsType::GameData:
            return "GameData";
    }
    return "Unknown";
}

}  // namespace platform
