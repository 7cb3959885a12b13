/*
 * Keeps the build's version constant behind one function, so callers include only Version.h.
 */
#include "app/Version.h"

#include "app/BuildInfo.h"

namespace app {

const char* VersionString() {
    return TOYFRONT_VERSION_STRING;
}

}  // namespace app
