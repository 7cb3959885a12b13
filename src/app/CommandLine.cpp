/*
 * Parses the arguments and runs the one mode they select, returning the process exit code. A
 * refused command line gives 2, a missing data directory or a failed collection write gives 1, and
 * the other hosts' codes are passed through. Each case that needs the data directory looks it up
 * itself, so help and version work without one. The desktop host is reached only through the
 * function pointer, so this code needs no window or sound library.
 */
#include "app/CommandLine.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/CheckAdIdsCommand.h"
#include "app/DataLocator.h"
#include "app/Options.h"
#include "app/ScriptHost.h"
#include "app/Version.h"
#include "app/sim/SimCommand.h"
#include "content/CollectionLoader.h"
#include "content/GameContent.h"
#include "engine/PrefStore.h"

namespace app {

int RunCommandLine(int argc, char** argv, DesktopRunner desktop) {
    // Skips the program name. With argc 3 the list holds argv[1] and argv[2]; with argc 0 both
    // ends are argv and the list is empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    engine::Result<Options> parsed = ParseOptions(args);
    if (!parsed) {
        std::fprintf(stderr, "toyfront: %s (see toyfront --help)\n", parsed.ErrorMessage().c_str());
        return 2;
    }
    const Options& options = *parsed;
    switch (options.mode) {
        case Options::Mode::Help:
            std::fputs(UsageText(), stdout);
            return 0;
        case Options::Mode::Version:
            std::printf("toyfront %s\n", VersionString());
            return 0;
        case Options::Mode::PopulateCollection: {
            engine::Result<std::string> found = DataLocator::Find();
            if (!found) {
                std::fprintf(stderr, "toyfront: %s\n", found.ErrorMessage().c_str());
                return 1;
            }
            const std::string& dataDir = *found;
            // On success the result holds the number of records, which the message below prints.
            engine::Result<size_t> written =
                content::CollectionLoader::PopulateCollectionData(dataDir);
            if (!written) {
                std::fprintf(stderr, "toyfront: %s\n", written.ErrorMessage().c_str());
                return 1;
            }
            std::printf("%s/%s: wrote %zu records to \"all\"\n", dataDir.c_str(),
                        content::CollectionLoader::FileName, *written);
            return 0;
        }
        case Options::Mode::CheckAdIds: {
            engine::Result<std::string> found = DataLocator::Find();
            if (!found) {
                std::fprintf(stderr, "toyfront: %s\n", found.ErrorMessage().c_str());
                return 1;
            }
            return RunCheckAdIds(*found, std::cout, std::cerr);
        }
        case Options::Mode::Sim:
            return sim::RunSim(options.simArgs);
        case Options::Mode::Script:
        case Options::Mode::Game:
            // A path typed by hand must name a save: the store would set anything else aside.
            if (!options.prefsPath.empty()) {
                // Checked before either host starts, so a bad path costs no window and no loading.
                // An empty path means that none was given and skips the check.
                if (engine::Status s = engine::PrefStore::CheckPath(options.prefsPath); !s) {
                    std::fprintf(stderr, "toyfront: option --prefs: %s (see toyfront --help)\n",
                                 s.ErrorMessage().c_str());
                    return 2;
                }
            }
            // A script that wants the real network goes to the desktop host as well. This route
            // leaves before the data directory is looked up here.
            if (options.mode == Options::Mode::Game || options.realHttp) {
                return desktop(options);
            }
            engine::Result<std::string> found = DataLocator::Find();
            if (!found) {
                std::fprintf(stderr, "toyfront: %s\n", found.ErrorMessage().c_str());
                return 1;
            }
            return ScriptHost::Run(options, *found, {});
    }
    // Every case above returns, so only a mode value outside the enumeration gets here.
    return 0;
}

}  // namespace app
