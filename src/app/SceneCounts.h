#pragma once

#include <cstddef>

namespace engine {
class World;
}

namespace app {

// How much a world holds at a moment, for the debug overlay and the --stats report.
struct SceneCounts {
    size_t objects = 0;        // live scene objects, active or not
    size_t activeObjects = 0;  // of those, active in the hierarchy
    size_t bodies = 0;         // physics bodies
    size_t tweens = 0;         // running tweens
    size_t routines = 0;       // live routines
    size_t sounds = 0;         // audio sources playing

    static SceneCounts Of(engine::World& world);
};

}  // namespace app
