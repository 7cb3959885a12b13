#pragma once

#include <string>
#include <vector>

#include "platform/AnalyticsType.h"
#include "platform/ProgressionStatus.h"

namespace platform {

// One analytics event as it was sent, for recorders and files.
struct AnalyticsEvent {
    // "custom" or "progression".
    std::string kind;
    // The AnalyticsType of a custom event, the ProgressionStatus of a progression event.
    int code = 0;
    // A custom event's values; a progression event's level name alone.
    std::vector<std::string> values;

    static AnalyticsEvent Custom(AnalyticsType category, std::vector<std::string> values);
    static AnalyticsEvent Progression(ProgressionStatus status, std::string levelName);

    // One line of JSON without the newline, e.g.
    // {"type":"custom","category":"GameData","values":["LVL_1","Start"]} or
    // {"type":"progression","status":"start","level":"LVL_1"}. Bytes that are not UTF-8 are
    // written as U+FFFD.
    std::string ToJsonLine() const;

    bool operator==(const AnalyticsEvent&) const = default;
};

}  // namespace platform
