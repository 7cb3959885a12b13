#pragma once

#include <string_view>

#include "engine/Result.h"

namespace engine {

class World;

// Presses buttons by name, for hosts that have no pointer (scripts, the headless runner).
class ButtonPresser {
public:
    // Clicks the one active Button whose object is named `name`. Two buttons with one name are
    // told apart by their parents' names: "Parent/NAME" (or a longer path) must match the
    // last elements of the object's path. Fails, with the reason as the message and in the
    // log, when no active button matches, when several do, or when the match is not
    // interactable. Components that have not started start first, as before a frame's input.
    static Status PressButtonByName(World& world, std::string_view name);
};

}  // namespace engine
