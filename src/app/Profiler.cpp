#include "app/Profiler.h"

namespace app {

Profiler::Profiler(bool keepRun) : m_frames(keepRun), m_keepRun(keepRun) {
    UpdateAttachment();
}

Profiler::~Profiler() {
    (void)Finish();
    if (m_recorder) {
        m_recorder->Detach();
    }
}

engine::Status Profiler::OpenTrace(const std::string& path) {
    auto trace = TraceWriter::Open(path);
    if (!trace) {
        return engine::Error{trace.ErrorMessage()};
    }
    m_trace = std::move(*trace);
    UpdateAttachment();
    return engine::Status::Success();
}

void Profiler::SetRecording(bool on) {
    m_wanted = on;
    UpdateAttachment();
}

void Profiler::UpdateAttachment() {
    const bool on = m_wanted || m_keepRun || m_trace != nullptr;
    if (on && !Recording()) {
        if (!m_recorder) {
            m_recorder = std::make_unique<engine::ZoneRecorder>();
        }
        // What closed while detached (nothing) is not this frame's.
        m_drained = m_recorder->Written();
        m_recorder->Attach();
    } else if (!on && m_recorder) {
        m_recorder->Detach();
    }
}

void Profiler::EndFrame() {
    if (!Recording()) {
        return;
    }
    const uint64_t written = m_recorder->Written();
    m_frames.AddFrame(*m_recorder, m_drained, written);
    if (m_trace) {
        m_trace->Write(*m_recorder, m_drained, written);
    }
    m_drained = written;
}

engine::Status Profiler::Finish() {
    if (!m_trace) {
        return engine::Status::Success();
    }
    engine::Status s = m_trace->Close();
    m_trace.reset();
    UpdateAttachment();
    return s;
}

}  // namespace app
