#pragma once

#include <optional>
#include <string>

#include "engine/Result.h"

namespace app {

// Finds the data folder the game reads: $TOYFRONT_DATA when set, else the folder beside the
// executable (`data/`, as a build tree or an unpacked folder has it), else the installed one
// relative to the executable (`../share/toyfront` for a binary in `bin/`), so that an installed
// tree works under any prefix or root.
class DataLocator {
public:
    // Where to look; System() reads the real process, tests pass their own.
    struct Sources {
        // TOYFRONT_DATA's value; nullopt or empty when it is not set.
        std::optional<std::string> environment;
        // The executable's folder; empty when unknown.
        std::string executableDir;
        // The installed data folder relative to it; empty: the main program's
        // (`../share/toyfront`). The desktop program, installed elsewhere, has its own.
        std::string installedRelative;
    };

    static Sources System();
    // The folder, lexically normalised, or an error fit to print: TOYFRONT_DATA naming no
    // folder is an error of its own (the user asked for that folder), not a reason to look
    // elsewhere.
    static engine::Result<std::string> Locate(const Sources& sources);
    static engine::Result<std::string> Find() { return Locate(System()); }
};

}  // namespace app
