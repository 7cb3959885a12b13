#pragma once

#include <ctime>
#include <functional>

namespace core {

// The machine's local date and time, replaceable so that tests can fix the moment.
class LocalClock {
public:
    static std::tm Now();
    // Null restores the real clock.
    static void SetSource(std::function<std::tm()> source);
};

}  // namespace core
