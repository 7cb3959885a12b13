#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/Result.h"
#include "engine/ZoneRecorder.h"

namespace app {

// Writes zones as a Chrome trace-event file (the JSON array form, one complete event per
// zone), which chromium's about:tracing and Perfetto open. Events are appended frame by frame;
// the array form needs no closing bracket to load, so a run that crashes leaves a usable trace.
class TraceWriter {
public:
    // Creates or truncates the file; the error names the path.
    static engine::Result<std::unique_ptr<TraceWriter>> Open(const std::string& path);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // Appends the recorder's records numbered [from, to), in the order they began. Records the
    // ring no longer holds are counted as lost.
    void Write(const engine::ZoneRecorder& recorder, uint64_t from, uint64_t to);
    // Ends the array and closes the file; the error says what failed (a full disk).
    engine::Status Close();

    uint64_t Written() const { return m_events; }
    uint64_t Lost() const { return m_lost; }

private:
    TraceWriter() = default;
    void WriteName(const char* name);

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::vector<engine::ZoneRecorder::Record> m_batch;
    uint64_t m_events = 0;
    uint64_t m_lost = 0;
};

}  // namespace app
