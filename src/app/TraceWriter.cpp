/*
 * Turns recorded zones into a JSON array of trace events on one stdio stream. Open writes two
 * metadata events with no trailing comma, so Write starts each event with a comma and Close adds
 * only the bracket. Write copies a range of records from the recorder, sorts it and prints it. The
 * file handle is the state: once Close clears it, further calls to either do nothing.
 */
#include "app/TraceWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace app {

namespace {
// The process and thread every event belongs to: the game runs its frames on one thread.
constexpr int Pid = 1;
constexpr int Tid = 1;
}  // namespace

engine::Result<std::unique_ptr<TraceWriter>> TraceWriter::Open(const std::string& path) {
    // The constructor is private, so make_unique could not call it.
    std::unique_ptr<TraceWriter> w(new TraceWriter());
    w->m_path = path;
    w->m_file = std::fopen(path.c_str(), "w");
    if (!w->m_file) {
        return engine::Error{"cannot write the trace " + path + ": " + std::strerror(errno)};
    }
    std::fprintf(w->m_file,
                 "[\n{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":%d,\"tid\":%d,"
                 "\"args\":{\"name\":\"toyfront\"}},\n"
                 "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":%d,\"tid\":%d,"
                 "\"args\":{\"name\":\"frames\"}}",
                 Pid, Tid, Pid, Tid);
    w->m_batch.reserve(1024);
    return w;
}

TraceWriter::~TraceWriter() {
    (void)Close();
}

void TraceWriter::WriteName(const char* name) {
    std::fputc('"', m_file);
    for (const char* c = name; *c; ++c) {
        // As a signed char, a byte from 0x80 up would be negative and pass for a control character
        // below; unsigned, it is written unchanged.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u == '"' || u == '\\') {
            std::fputc('\\', m_file);
            std::fputc(u, m_file);
        } else if (u < 0x20) {
            std::fprintf(m_file, "\\u%04x", u);
        } else {
            std::fputc(u, m_file);
        }
    }
    std::fputc('"', m_file);
}

void TraceWriter::Write(const engine::ZoneRecorder& recorder, uint64_t from, uint64_t to) {
    if (!m_file) {
        return;
    }
    to = std::min(to, recorder.Written());
    // If the oldest record held is 100, a request for [90, 120) counts 10 as lost and starts at
    // 100.
    if (from < recorder.Oldest()) {
        m_lost += recorder.Oldest() - from;
        from = recorder.Oldest();
    }
    m_batch.clear();
    for (uint64_t n = from; n < to; ++n) {
        m_batch.push_back(recorder.At(n));
    }
    // Viewers nest complete events by their start; a parent closes after its children.
    std::sort(m_batch.begin(), m_batch.end(), [](const auto& a, const auto& b) {
        // A child can begin at the same time as its parent; the smaller depth then puts the parent
        // first.
        return a.begin != b.begin ? a.begin < b.begin : a.depth < b.depth;
    });
    for (const auto& r : m_batch) {
        std::fputs(",\n{\"name\":", m_file);
        WriteName(r.name);
        const double ts = recorder.MicrosecondsSinceStart(r.begin);
        const double dur = recorder.MicrosecondsSinceStart(r.end) - ts;
        std::fprintf(
            m_file,
            ",\"cat\":\"zone\",\"ph\":\"X\",\"pid\":%d,\"tid\":%d,\"ts\":%.3f,\"dur\":%.3f}", Pid,
            Tid, ts, dur);
    }
    m_events += m_batch.size();
    // Whole frames reach the file: a run that dies leaves no half-written event behind.
    std::fflush(m_file);
}

engine::Status TraceWriter::Close() {
    if (!m_file) {
        return engine::Status::Success();
    }
    std::fputs("\n]\n", m_file);
    // ferror reports earlier failed writes, fclose a failure to flush what was still buffered.
    // Both must be checked, and ferror needs the stream still open.
    const bool failed = std::ferror(m_file) != 0;
    const bool closeFailed = std::fclose(m_file) != 0;
    const int error = errno;
    // Cleared even on failure: fclose has given up the stream either way, and the destructor calls
    // Close again.
    m_file = nullptr;
    if (failed || closeFailed) {
        return engine::Error{"the trace " + m_path +
                             " could not be written completely: " + std::strerror(error)};
    }
    return engine::Status::Success();
}

}  // namespace app
