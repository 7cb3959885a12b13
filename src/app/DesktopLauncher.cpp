/*
 * Looks for a second executable in this program's own folder, then at a fixed relative path, and
 * replaces the running process with it, so a successful Exec never returns to its caller.
 */
#include "app/DesktopLauncher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/BuildInfo.h"
#include "app/ExecutablePath.h"

namespace app {

std::string DesktopLauncher::Find() {
    const std::filesystem::path self = ExecutablePath();
    if (self.empty()) {
        return {};
    }
    const std::filesystem::path folder = self.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / ProgramName, folder / TOYFRONT_DESKTOP_FROM_BIN / ProgramName}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.lexically_normal().string();
        }
    }
    return {};
}

int DesktopLauncher::Exec(char** argv) {
    const std::string program = Find();
    if (program.empty()) {
        std::fprintf(stderr, "toyfront: the desktop program %s is not installed\n", ProgramName);
        return 1;
    }
    // A successful execv throws away this process's unwritten stdio buffers, so pending output
    // goes out first.
    std::fflush(nullptr);
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "toyfront: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace app
