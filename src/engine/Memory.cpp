/*
 * Counts low-memory warnings and unload requests and raises an event for each, with the counter
 * raised first so that listeners already see the new count.
 */
#include "engine/Memory.h"

#include "engine/World.h"

namespace engine {

Memory* Memory::Of(World& world) {
    return world.GetSubsystem<Memory>();
}

void Memory::ReportLowMemory() {
    ++m_warnings;
    lowMemory.Invoke();
}

void Memory::UnloadUnusedAssets() {
    ++m_unloads;
    unloadUnusedAssets.Invoke();
}

// Does nothing when there is no current world or it has no Memory subsystem.
void Memory::UnloadUnusedAssetsOfCurrentWorld() {
    if (World* world = World::TryCurrent()) {
        if (Memory* memory = Of(*world)) {
            memory->UnloadUnusedAssets();
        }
    }
}

}  // namespace engine
