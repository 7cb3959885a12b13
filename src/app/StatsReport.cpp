/*
 * Builds the report as one string, top to bottom: the frame-time table, the draw calls if given,
 * the scene counts and the memory. Lines with columns or counts are formatted in a fixed buffer
 * and then appended.
 */
#include "app/StatsReport.h"

#include <cstdio>

namespace app {

std::string StatsReport::Megabytes(uint64_t bytes) {
    char text[32];
    // A megabyte here is 1024 * 1024 bytes, so 1572864 gives "1.5 MB". The largest uint64_t has 14
    // digits before the point, which fits the buffer.
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

std::string StatsReport::Format(const FrameProfile& frames, const SceneCounts& scene,
                                const ProcessMemory& memory, std::optional<uint64_t> drawCalls) {
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "stats: %zu frames\n  %-10s %8s %8s %8s  (ms per frame)\n",
                  frames.FrameCount(), "zone", "median", "p99", "max");
    out += line;
    for (const FrameProfile::Summary& s : frames.Summarize()) {
        // The widths repeat the heading's, so change both together.
        std::snprintf(line, sizeof line, "  %-10s %8.3f %8.3f %8.3f\n", s.name.c_str(), s.median,
                      s.p99, s.max);
        out += line;
    }
    // A count of zero is still printed; only an absent one drops the line.
    if (drawCalls) {
        std::snprintf(line, sizeof line, "draw calls: %llu in the last frame\n",
                      static_cast<unsigned long long>(*drawCalls));
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "scene: %zu objects (%zu active), %zu bodies, %zu tweens, %zu routines, "
                  "%zu sounds playing\n",
                  scene.objects, scene.activeObjects, scene.bodies, scene.tweens, scene.routines,
                  scene.sounds);
    out += line;
    out += "memory: " + Megabytes(memory.residentBytes) + " resident (peak " +
           Megabytes(memory.peakResidentBytes) + "), " + Megabytes(memory.heapBytes) +
           " heap in use\n";
    return out;
}

}  // namespace app
