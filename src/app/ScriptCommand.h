#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

// One line of a script, checked when the script is read.
struct ScriptCommand {
    enum class Kind {
        Seed,
        Wait,
        Frames,
        Tap,
        Drag,
        Press,
        Move,
        Release,
        AdsRewarded,
        AdsInterstitial,
        AdsRemote,
        Net,
        Http,
        Set,
        Reload,
        Dump,
        Expect,
        Start,
        Device,
        LowMemory,
        Review,
    };

    Kind kind = Kind::Dump;
    int line = 0;
    std::vector<std::string> args;
    double seconds = 0;    // wait
    long long count = 0;   // frames, seed, set value, remote setting, http status, device
    double level = 0;      // device battery
    nlohmann::json value;  // expect
};

}  // namespace app
