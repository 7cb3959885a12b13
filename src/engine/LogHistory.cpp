#include "engine/LogHistory.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace engine {

namespace {
// Static storage, zero before the first line: nothing to construct or to allocate.
LogHistory::Line g_lines[LogHistory::Lines];
std::atomic<uint64_t> g_written{0};
}  // namespace

void LogHistory::Record(LogLevel level, std::string_view message) {
    // Each writer claims its own slot, so two threads logging at once never share one.
    const uint64_t n = g_written.fetch_add(1, std::memory_order_acq_rel);
    Line& line = g_lines[n % Lines];
    line.level = level;
    line.length = std::min(message.size(), LineBytes);
    std::memcpy(line.text, message.data(), line.length);
}

void LogHistory::Clear() {
    g_written.store(0, std::memory_order_release);
}

uint64_t LogHistory::Written() {
    return g_written.load(std::memory_order_acquire);
}

const LogHistory::Line& LogHistory::At(uint64_t number) {
    return g_lines[number % Lines];
}

}  // namespace engine
