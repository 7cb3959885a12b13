#include "app/CommandLine.h"
#include "app/CrashHandler.h"
#include "app/Version.h"

int main(int argc, char** argv) {
    app::CrashHandler::Install({app::CrashHandler::DefaultDirectory(), app::VersionString()});
    return app::RunCommandLine(argc, argv);
}
