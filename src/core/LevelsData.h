#pragma once

#include <cstdint>

namespace core {

// A band of the enemy army: catalogue levels [MinLevel, MaxLevel) and a health budget.
struct LevelsData {
    int32_t MinLevel = 0;
    int32_t MaxLevel = 1;
    int32_t MaxHealth = 0;
};

}  // namespace core
