#pragma once

// PLACEHOLDER: the tween engineer replaces this file.
#include "engine/Clock.h"

namespace engine {

class TweenManager {
public:
    void Tick(const Clock& clock);
    void KillAll(bool complete = false);
};

}  // namespace engine
