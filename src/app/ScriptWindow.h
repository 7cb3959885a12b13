#pragma once

#include <cstdint>
#include <string>

#include "engine/Result.h"

namespace engine {
class World;
}

namespace app {

class ScriptSession;

// A window a script plays in: given by the desktop program, so that the headless one links no
// window, renderer or sound libraries.
class ScriptWindow {
public:
    virtual ~ScriptWindow() = default;

    // Before the first frame: the display, the low-memory route and the quality choices.
    virtual void Prepare(ScriptSession& run) = 0;
    virtual void PresentFrame(engine::World& world) = 0;
    virtual uint64_t LastDrawCalls() const = 0;
    virtual engine::Status SaveScreenshot(engine::World& world, const std::string& path) = 0;
    // The frame-time summary of --frame-stats.
    virtual std::string StatsSummary() const = 0;
};

}  // namespace app
