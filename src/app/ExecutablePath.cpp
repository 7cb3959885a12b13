/*
 * Reads Linux's /proc link to the running binary; a failure gives an empty path, not an exception.
 */
#include "app/ExecutablePath.h"

#include <system_error>

namespace app {

std::filesystem::path ExecutablePath() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return self;
}

}  // namespace app
