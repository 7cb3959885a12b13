#pragma once

#include <string>
#include <vector>

#include "app/ScriptCommand.h"
#include "engine/Result.h"

namespace app {

// Reads the script language: one command a line, `#` starts a comment. An unknown command or
// a bad argument is an error naming the line.
class ScriptParser {
public:
    static engine::Result<std::vector<ScriptCommand>> Parse(const std::string& text);
    static engine::Result<std::vector<ScriptCommand>> ParseFile(const std::string& path);
};

}  // namespace app
