#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/sim/Bot.h"

namespace sim {

// The bots `toyfront sim --bot NAME` knows, by name.
class BotCatalogue {
public:
    static const std::vector<std::string>& Names();
    // Null for a name it does not know.
    static std::unique_ptr<Bot> Make(const std::string& name);
};

}  // namespace sim
