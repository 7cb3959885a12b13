#include "app/GameHost.h"

#include <cstdio>

#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"

namespace app {

int RunGame(const Options& options) {
    engine::World world;
    std::string prefsPath =
        options.prefsPath.empty() ? engine::PrefStore::DefaultPath() : options.prefsPath;
    if (engine::Status s = world.Prefs().Open(prefsPath); !s) {
        engine::Log::Warning("Playing without a save: " + s.ErrorMessage());
    }
    engine::Random::Seed(options.seed.value_or(0));
    if (options.mode == Options::Mode::Script) {
        std::fprintf(stderr, "toyfront: the script runner is not part of this build yet\n");
        return 2;
    }
    std::printf("Toyfront %s: the engine is ready; the window arrives with the desktop build.\n",
                "engine");
    engine::HeadlessHost host(world);
    host.StepFrames(60);
    world.Quit();
    return 0;
}

}  // namespace app
