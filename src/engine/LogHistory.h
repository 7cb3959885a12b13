#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/Log.h"

namespace engine {

// The latest log lines in fixed storage, for a crash report: recording copies into a ring of
// preallocated lines, and reading allocates nothing and takes no lock, so a signal handler
// may read it. A line written while it is read may come out torn; a report can live with that.
class LogHistory {
public:
    static constexpr size_t Lines = 32;
    static constexpr size_t LineBytes = 240;  // longer lines are cut

    // Called by the log for every line it writes.
    static void Record(LogLevel level, std::string_view message);

    // Calls `fn(level, text, length)` for each kept line, oldest first. `fn` must itself be
    // safe where the caller runs (a signal handler: write(2) only).
    template <class Fn>
    static void ForEach(Fn&& fn) {
        const uint64_t written = Written();
        const uint64_t first = written > Lines ? written - Lines : 0;
        for (uint64_t n = first; n < written; ++n) {
            const Line& line = At(n);
            fn(line.level, line.text, line.length);
        }
    }

    // Forgets every line; for tests.
    static void Clear();

    struct Line {
        LogLevel level;
        size_t length;
        char text[LineBytes];
    };

private:
    static uint64_t Written();
    static const Line& At(uint64_t number);
};

}  // namespace engine
