#pragma once

namespace battle {

// Side of a unit.
enum class PlayerType { Player = 0, AI = 1 };

}  // namespace battle
