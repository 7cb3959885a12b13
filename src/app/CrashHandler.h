#pragma once

#include <ctime>
#include <string>

namespace app {

// Leaves a report behind when the program dies of SIGSEGV, SIGBUS, SIGFPE, SIGABRT or an
// uncaught exception: the cause, the version, a stack trace (libunwind) and the last log lines,
// written to DIR/crash-<time>.txt, and a line on standard error saying where. The process then
// dies of the same signal as it would have without the handler.
//
// The signal path allocates nothing and calls only async-signal-safe functions: everything it
// needs is prepared by Install, and the stack trace runs on an alternate stack, so that a
// stack overflow is reported too.
class CrashHandler {
public:
    struct Settings {
        std::string directory;  // where reports go; empty: no file, the message only
        std::string version;
    };

    // Installs the handlers for the process; a second call replaces the settings.
    static void Install(const Settings& settings);
    // $XDG_STATE_HOME/toyfront, else $HOME/.local/state/toyfront, else empty.
    static std::string DefaultDirectory();

    // "crash-20260101-120000.txt" for that moment in UTC; `out` holds at least FileNameBytes.
    static constexpr size_t FileNameBytes = 32;
    static void FileName(std::time_t when, char* out);
};

}  // namespace app
