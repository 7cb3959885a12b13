#pragma once

namespace platform {

// Where the player is in a level, for progression analytics events.
enum class ProgressionStatus { Start = 0, Complete = 1, Fail = 2 };

// The name written to analytics files; "unknown" for a value outside the enum.
constexpr const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Complete:
            return "complete";
        case ProgressionStatus::Fail:
            return "fail";
    }
    return "unknown";
}

}  // namespace platform
