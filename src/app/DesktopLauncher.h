#pragma once

#include <string>

namespace app {

// Finds the desktop program (the window, sound and network hosts) and runs it in place of this
// process with the same arguments.
class DesktopLauncher {
public:
    static constexpr const char* ProgramName = "toyfront-desktop";

    // The desktop program beside this one (a build tree), else at its installed place relative
    // to this program's folder; empty when neither exists.
    static std::string Find();
    // Replaces this process; returns only on failure, with the exit code to use.
    static int Exec(char** argv);
};

}  // namespace app
