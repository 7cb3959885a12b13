#pragma once

#include "app/Options.h"

namespace app {

// Starts the game in the host the options chose; returns the exit code.
int RunGame(const Options& options);

}  // namespace app
