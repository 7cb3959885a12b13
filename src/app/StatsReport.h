#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/FrameProfile.h"
#include "app/ProcessMemory.h"
#include "app/SceneCounts.h"

namespace app {

// The --stats report printed on exit: frame and zone times over the run, the last frame's
// draw calls (a window only), the scene's counts and the memory in use.
class StatsReport {
public:
    static std::string Format(const FrameProfile& frames, const SceneCounts& scene,
                              const ProcessMemory& memory, std::optional<uint64_t> drawCalls);
    // "12.3 MB"
    static std::string Megabytes(uint64_t bytes);
};

}  // namespace app
