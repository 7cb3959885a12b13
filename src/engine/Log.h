#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogEntry {
    LogLevel level;
    std::string message;
};

// The engine's log: lines go to standard error unless a capture is installed, so that tests
// and the script runner can read what the game reported. Captures, the minimum level and the
// captured lines belong to the calling thread.
class Log {
public:
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Every line written from now on is also kept in memory; echo decides whether it still
    // reaches standard error.
    static void BeginCapture(bool echo = false);
    static void EndCapture();
    static const std::vector<LogEntry>& Captured();
    static void ClearCaptured();

    // Lines below this level are dropped (default: Info, everything is written).
    static void SetMinimumLevel(LogLevel level);

    static const char* LevelName(LogLevel level);
};

// Captures the log for the lifetime of the object; for tests.
class LogCapture {
public:
    explicit LogCapture(bool echo = false) { Log::BeginCapture(echo); }
    ~LogCapture() { Log::EndCapture(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return Log::Captured(); }
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
};

}  // namespace engine
