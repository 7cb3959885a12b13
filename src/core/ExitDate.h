#pragma once

#include <cstdint>

namespace core {

// Calendar date of the last time the level flow was left ("ExitMonth", "ExitDay").
struct ExitDate {
    int32_t month() const;
    void SetMonth(int32_t value);
    int32_t day() const;
    void SetDay(int32_t value);
};

}  // namespace core
