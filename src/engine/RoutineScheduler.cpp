// PLACEHOLDER: the routine engineer replaces this file.
#include "engine/RoutineScheduler.h"

#include "engine/Routine.h"

namespace engine {
RoutineHandle RoutineScheduler::Start(Component&, Routine) { return {}; }
void RoutineScheduler::Stop(RoutineHandle) {}
void RoutineScheduler::StopAll(Component&) {}
void RoutineScheduler::Tick(const Clock&) {}
void RoutineScheduler::Clear() {}
size_t RoutineScheduler::Count() const { return 0; }
}  // namespace engine
