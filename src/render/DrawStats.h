#pragma once

#include <cstdint>

namespace render {

// Counts the GL draw calls this thread has issued, so that a host can show a frame's count
// (the difference across the frame) in the debug overlay and the --stats report.
class DrawStats {
public:
    static void CountDraw() { ++t_draws; }
    static uint64_t Total() { return t_draws; }

private:
    static constinit inline thread_local uint64_t t_draws = 0;
};

}  // namespace render
