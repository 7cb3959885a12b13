#include "app/CommandLine.h"
#include "app/CrashHandler.h"
#include "app/GameHost.h"
#include "app/Version.h"

// The desktop program: every host, with the window, sound and network libraries.
int main(int argc, char** argv) {
    app::CrashHandler::Install({app::CrashHandler::DefaultDirectory(), app::VersionString()});
    return app::RunCommandLine(argc, argv, &app::RunGame);
}
