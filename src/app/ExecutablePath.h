#pragma once

#include <filesystem>

namespace app {

// This program's own file, from the process's link to it, so that a symlink or a PATH lookup
// cannot mislead the search for what lies beside it; empty when the system does not say.
std::filesystem::path ExecutablePath();

}  // namespace app
