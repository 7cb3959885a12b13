#pragma once

#include <ctime>
#include <functional>

namespace core {

// The machine's local date and time, replaceable for the current world so that tests and
// headless runs can fix the moment.
class LocalClock {
public:
    static std::tm Now();
    // For the current world; null restores the real clock.
    static void SetSource(std::function<std::tm()> source);
};

}  // namespace core
