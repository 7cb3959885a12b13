#include "app/CommandLine.h"
#include "app/CrashHandler.h"
#include "app/DesktopLauncher.h"
#include "app/Version.h"

namespace {
char** g_argv = nullptr;

int RunDesktop(const app::Options&) {
    return app::DesktopLauncher::Exec(g_argv);
}
}  // namespace

// The program started as `toyfront`: the headless hosts link no window, sound or network
// libraries, which would cost more to load than a short script takes to play; what needs them
// becomes the desktop program.
int main(int argc, char** argv) {
    g_argv = argv;
    app::CrashHandler::Install({app::CrashHandler::DefaultDirectory(), app::VersionString()});
    return app::RunCommandLine(argc, argv, &RunDesktop);
}
