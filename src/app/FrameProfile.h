#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ZoneRecorder.h"

namespace app {

// Zone times frame by frame: how long each named zone took in each frame (its calls summed,
// 0 in a frame without it). The overlay reads the recent frames; with the whole run kept, the
// --stats report reads median, 99th percentile and maximum.
class FrameProfile {
public:
    static constexpr size_t MaxZones = 16;
    static constexpr size_t RecentFrames = 240;

    struct Summary {
        std::string name;
        double median = 0;
        double p99 = 0;
        double max = 0;
    };

    // keepRun: keep every frame for Summarize, not only the recent ones.
    explicit FrameProfile(bool keepRun = false) : m_keepRun(keepRun) {}

    // One frame from the recorder's records [from, to): AddZone for each, then EndFrame.
    void AddFrame(const engine::ZoneRecorder& recorder, uint64_t from, uint64_t to);
    // A zone of the frame being gathered; a frame's own time is the sum of its outermost
    // (depth 0) zones. Zone names past MaxZones are left out of the per-zone times.
    void AddZone(const char* name, uint32_t depth, double ms);
    void EndFrame();

    size_t FrameCount() const { return m_frames; }
    // Zone names, in the order they first appeared.
    size_t ZoneCount() const { return m_zoneCount; }
    const char* ZoneName(size_t zone) const { return m_names[zone]; }
    // The zone's index, or -1 when no frame had it.
    int ZoneIndex(const char* name) const;

    // Milliseconds framesAgo frames back (0: the latest), 0 beyond what is kept.
    double FrameMs(size_t framesAgo) const;
    double ZoneMs(size_t zone, size_t framesAgo) const;
    // The mean over the latest `frames` frames (fewer when fewer were added).
    double MeanFrameMs(size_t frames) const;
    double MeanZoneMs(size_t zone, size_t frames) const;

    // Per zone over the kept run: "frame" for the frames' own times first (unless a zone has
    // that name), then the zones in order of appearance. Empty unless constructed with keepRun.
    std::vector<Summary> Summarize() const;

private:
    using Row = std::array<float, MaxZones + 1>;  // zones, then the frame's own time
    static constexpr size_t FrameColumn = MaxZones;

    int Intern(const char* name);
    double Recent(size_t column, size_t framesAgo) const;
    double MeanOf(size_t column, size_t frames) const;

    bool m_keepRun;
    std::array<const char*, MaxZones> m_names{};
    size_t m_zoneCount = 0;
    size_t m_frames = 0;
    Row m_current{};
    std::array<Row, RecentFrames> m_recent{};
    // Whole run, one series per column.
    std::array<std::vector<float>, MaxZones + 1> m_run;
};

}  // namespace app
