#pragma once

// PLACEHOLDER: the routine engineer replaces this file.
#include <cstddef>

#include "engine/Clock.h"
#include "engine/RoutineHandle.h"

namespace engine {

class Component;
class Routine;

class RoutineScheduler {
public:
    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(Component& owner);
    void Tick(const Clock& clock);
    void Clear();
    size_t Count() const;
};

}  // namespace engine
