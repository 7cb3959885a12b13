#pragma once

#include "app/Options.h"

namespace app {

// Runs what needs the desktop's libraries (a window, sound, the real network); returns the exit
// code.
using DesktopRunner = int (*)(const Options& options);

// Parses the command line and runs the chosen host; returns the process exit code. Headless
// scripts run here; the window's game and a script with a window or the real network go to
// `desktop`.
int RunCommandLine(int argc, char** argv, DesktopRunner desktop);

}  // namespace app
