#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/ScriptCommand.h"
#include "engine/Result.h"
#include "engine/Vec2.h"

namespace app {

// Reads the script language: one command a line, `#` starts a comment. An unknown command or
// a bad argument is an error naming the line.
class ScriptParser {
public:
    // Waits and frame counts stop at a day of game time, so that a typo cannot hang a run.
    static constexpr double MaxWaitSeconds = 86400;
    static constexpr long long MaxFrames = 86400LL * 60;

    static engine::Result<std::vector<ScriptCommand>> Parse(const std::string& text);
    static engine::Result<std::vector<ScriptCommand>> ParseFile(const std::string& path);
    // A screen point written "x,y" with two finite numbers; nullopt for anything else.
    static std::optional<engine::Vec2> ParsePoint(const std::string& text);
};

}  // namespace app
