#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

// JSON pointers into a state dump, as `expect` uses them. Neither function throws: a pointer
// that cannot name a value (an index past any size, a key where a list is) finds nothing.
class StatePointer {
public:
    // "" or "/"-separated tokens in which "~" is followed only by "0" or "1".
    static bool IsValid(std::string_view pointer);
    // The value the pointer names in state, or nullptr when there is none.
    static const nlohmann::json* Find(const nlohmann::json& state, std::string_view pointer);
};

}  // namespace app
