#pragma once

#include "engine/Event.h"
#include "engine/Subsystem.h"

namespace engine {

class World;

// The system's memory warnings and the asset caches that can give memory back. A host adds
// one to its world: it reports the operating system's low-memory warning, and its caches
// (textures, meshes, rendered text) listen for the call to drop what no scene uses.
class Memory : public Subsystem {
public:
    // The world's Memory, or null when its host added none.
    static Memory* Of(World& world);

    // Raised on the main thread, between frames, for each warning the system sends.
    Event<> lowMemory;
    // Raised when game code asks for unused assets to go; caches drop what no scene uses.
    Event<> unloadUnusedAssets;

    // Host side: the system warned that memory is low.
    void ReportLowMemory();
    // Game side: frees the assets that nothing uses any more.
    void UnloadUnusedAssets();
    // Runs UnloadUnusedAssets on the current world's Memory, if it has one.
    static void UnloadUnusedAssetsOfCurrentWorld();

    int LowMemoryWarnings() const { return m_warnings; }
    int Unloads() const { return m_unloads; }

private:
    int m_warnings = 0;
    int m_unloads = 0;
};

}  // namespace engine
