#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

class GameSession;

// The game state as one JSON object, for scripts and tests. Each feature adds its section.
class StateDump {
public:
    using Section = std::function<nlohmann::json(GameSession&)>;

    // The sections every dump has, in order.
    static const std::vector<std::pair<std::string, Section>>& Sections();
    static nlohmann::json Capture(GameSession& session);
};

}  // namespace app
