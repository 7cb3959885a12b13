#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Result.h"

namespace app {

// What the command line asked for.
struct Options {
    enum class Mode { Game, Script, Sim, Help, Version, PopulateCollection, CheckAdIds };

    Mode mode = Mode::Game;
    std::string prefsPath;  // empty: the default place
    std::optional<uint64_t> seed;
    std::string analyticsPath;
    bool fromSplash = false;
    std::string scriptFile;
    std::string screenshotPath;
    bool frameStats = false;
    // Each drawn frame's time, written here on exit (empty: none).
    std::string frameTimesPath;
    // Profiling: print the frame and zone times and the scene's counts on exit; write the
    // zones as a Chrome trace.
    bool stats = false;
    std::string tracePath;
    // Window only: write the play as a script that replays it headless.
    std::string recordPath;
    // Window only: override data/desktop.json.
    std::optional<int> quality;
    std::optional<float> renderScale;
    std::string fontPath;  // empty: found by the font lookup
    // Scripts only: HTTP requests go out through the real client instead of the scripted one.
    bool realHttp = false;
    // The balance simulator's arguments, read by its own parser.
    std::vector<std::string> simArgs;
};

// Parses argv[1..]; an error message is one line without the program name.
engine::Result<Options> ParseOptions(const std::vector<std::string>& args);

const char* UsageText();

}  // namespace app
