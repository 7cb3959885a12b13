/*
 * Finds the data folder in two stages, so that the search can run on made-up inputs. System
 * gathers the environment value and the executable's place, and Locate turns them into one
 * existing folder or an error message. An environment value settles the matter alone; otherwise
 * candidates built from the executable's folder are tried in order and the first that exists wins.
 */
#include "app/DataLocator.h"

#ifdef __EMSCRIPTEN__
#include <SDL_filesystem.h>
#include <SDL_stdinc.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/BuildInfo.h"
#include "app/DesktopLauncher.h"
#include "app/ExecutablePath.h"

namespace app {

namespace fs = std::filesystem;

namespace {
bool IsFolder(const fs::path& p) {
    // With the error_code overload a missing or unreadable path counts as no folder instead of
    // throwing.
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Without a trailing separator, which would show up doubled in every file name of a message.
std::string Normal(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    // The size test keeps the root "/" whole, while "/opt/data/" becomes "/opt/data".
    if (s.size() > 1 && s.back() == '/') {
        s.pop_back();
    }
    return s;
}
}  // namespace

DataLocator::Sources DataLocator::System() {
    Sources s;
    if (const char* env = std::getenv("TOYFRONT_DATA")) {
        s.environment = env;
    }
#ifdef __EMSCRIPTEN__
    // SDL hands over ownership of the string, so it is copied before being freed; null leaves the
    // folder unknown.
    if (char* base = SDL_GetBasePath()) {
        s.executableDir = base;
        SDL_free(base);
    }
#else
    const fs::path self = ExecutablePath();
    if (!self.empty()) {
        s.executableDir = self.parent_path().string();
        if (self.filename() == DesktopLauncher::ProgramName) {
            s.installedRelative = TOYFRONT_DESKTOP_INSTALLED_DATA_RELATIVE;
        }
    }
#endif
    return s;
}

engine::Result<std::string> DataLocator::Locate(const Sources& sources) {
    if (sources.environment && !sources.environment->empty()) {
        if (!IsFolder(*sources.environment)) {
            return engine::Error{"no data folder at " + *sources.environment +
                                 " (from TOYFRONT_DATA)"};
        }
        return Normal(*sources.environment);
    }
    std::vector<fs::path> candidates;
    if (!sources.executableDir.empty()) {
        const fs::path exe(sources.executableDir);
        candidates.push_back(exe / "data");
        candidates.push_back(exe / (sources.installedRelative.empty()
                                        ? std::string(TOYFRONT_INSTALLED_DATA_RELATIVE)
                                        : sources.installedRelative));
    }
    std::string looked;
    for (const fs::path& c : candidates) {
        // The normalised path is both tested and returned: "/usr/bin/../share/toyfront" becomes
        // "/usr/share/toyfront" textually, without resolving symlinks.
        const std::string normal = Normal(c);
        if (IsFolder(normal)) {
            return normal;
        }
        looked += (looked.empty() ? "" : ", ") + normal;
    }
    return engine::Error{
        "no data folder found" +
        (looked.empty() ? std::string(" (the executable's folder is unknown)") : " in " + looked) +
        "; set TOYFRONT_DATA to the game's data folder"};
}

}  // namespace app
