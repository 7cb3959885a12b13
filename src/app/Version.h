#pragma once

namespace app {

// The program's version, as the build configured it.
const char* VersionString();

}  // namespace app
