#pragma once

#include <cstdint>

namespace core {

// Local time of the last time the level flow was left ("ExitHour", "ExitMinute").
struct ExitTime {
    int32_t hour() const;
    void SetHour(int32_t value);
    int32_t minute() const;
    void SetMinute(int32_t value);
};

}  // namespace core
