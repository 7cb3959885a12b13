#pragma once

#include <functional>

#include "engine/Routine.h"

namespace engine {

// Waits `seconds` of game time, then calls `callback` once:
// `StartRoutine(Delay([this] { Explode(); }, 1.5f));`
Routine Delay(std::function<void()> callback, float seconds);

}  // namespace engine
