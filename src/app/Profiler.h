#pragma once

#include <memory>
#include <string>

#include "app/FrameProfile.h"
#include "app/TraceWriter.h"
#include "engine/Result.h"
#include "engine/ZoneRecorder.h"

namespace app {

// The profiling of one run on the host's thread: the zone recorder, the frame-by-frame zone
// times the overlay and --stats read, and the --trace file. Zones are recorded only while
// something needs them; a host ends each of its frames with EndFrame.
class Profiler {
public:
    // keepRun: keep every frame's times for the --stats summary.
    explicit Profiler(bool keepRun = false);
    ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // Starts the trace file; recording stays on until Finish.
    engine::Status OpenTrace(const std::string& path);
    // Records zones while on, or while the whole run is kept or a trace is open. Call between
    // frames.
    void SetRecording(bool on);
    bool Recording() const { return m_recorder && m_recorder->Attached(); }

    // The end of a host frame: its zones go to the frame times and the trace.
    void EndFrame();
    // Closes the trace; its error is for the user.
    engine::Status Finish();

    const FrameProfile& Frames() const { return m_frames; }

private:
    void UpdateAttachment();

    // Made when first needed: a run that profiles nothing holds no ring.
    std::unique_ptr<engine::ZoneRecorder> m_recorder;
    FrameProfile m_frames;
    std::unique_ptr<TraceWriter> m_trace;
    uint64_t m_drained = 0;
    bool m_wanted = false;
    bool m_keepRun = false;
};

}  // namespace app
