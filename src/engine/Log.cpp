#include "engine/Log.h"

#include <cstdio>

#include "engine/LogHistory.h"

namespace engine {

namespace {
struct LogState {
    bool capturing = false;
    bool echo = true;
    int depth = 0;
    LogLevel minimum = LogLevel::Info;
    std::vector<LogEntry> captured;
};

// Per thread: a capture sees the lines of its own thread, and two worlds on two threads each
// keep their own. A plain pointer, so that a line written by a destructor that runs after the
// thread's cleanup still has a state to go to (that one is never freed).
constinit thread_local LogState* t_state = nullptr;

struct LogStateOwner {
    ~LogStateOwner() {
        delete t_state;
        t_state = nullptr;
    }
};

LogState& State() {
    if (!t_state) {
        t_state = new LogState;
        thread_local LogStateOwner owner;
        (void)owner;
    }
    return *t_state;
}
}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    if (level < s.minimum) {
        return;
    }
    LogHistory::Record(level, message);
    if (s.capturing) {
        s.captured.push_back({level, std::string(message)});
    }
    if (!s.capturing || s.echo) {
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()),
                     message.data());
    }
}

void Log::BeginCapture(bool echo) {
    LogState& s = State();
    if (s.depth++ == 0) {
        s.captured.clear();
    }
    s.capturing = true;
    s.echo = echo;
}

void Log::EndCapture() {
    LogState& s = State();
    if (s.depth > 0 && --s.depth == 0) {
        s.capturing = false;
        s.echo = true;
    }
}

const std::vector<LogEntry>& Log::Captured() {
    return State().captured;
}
void Log::ClearCaptured() {
    State().captured.clear();
}
void Log::SetMinimumLevel(LogLevel level) {
    State().minimum = level;
}

bool LogCapture::Contains(std::string_view text) const {
    for (const LogEntry& e : Entries()) {
        if (e.message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    for (const LogEntry& e : Entries()) {
        if (e.level == level && e.message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace engine
