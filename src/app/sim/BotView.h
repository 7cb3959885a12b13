#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {
class GameSession;
}

namespace sim {

// What a bot sees of the game before each move: the screens, the grids, the buttons, the
// prices and the panels, read from the state dump's sections. A bot decides from this alone;
// it cannot write anything through it.
struct BotView {
    struct Unit {
        bool melee = true;
        int level = 0;  // catalogue index, 0 for the first level
    };
    struct Cell {
        std::string name;
        std::optional<Unit> unit;
    };
    struct Button {
        bool active = false;
        bool interactable = false;
        bool Pressable() const { return active && interactable; }
    };

    std::vector<std::string> screens;
    long long coins = 0;
    long long earnings = 0;
    int levelNo = 0;
    int visibleLevelId = 0;
    bool boss = false;
    // "buy", "merge", "battle" while the first run's tutorial leads; "complete" after it.
    std::string tutorialStep = "complete";
    bool allowMerge = true;
    bool fighting = false;
    std::vector<Cell> playerCells;
    std::vector<Cell> enemyCells;
    // The highest catalogue index a merge can reach, per family.
    int maxMeleeLevel = 0;
    int maxProjectileLevel = 0;
    long long meleePrice = 0;
    long long projectilePrice = 0;
    Button spawnMelee;
    Button spawnProjectile;
    Button freeSpawnMelee;
    Button freeSpawnProjectile;
    Button battle;
    // The new unlock panel.
    bool unlockShown = false;
    bool unlockClaim = false;
    bool unlockNoThanks = false;
    bool unlockUpgradedView = false;
    // The star panel offered on the second level, which takes the finger until rated.
    bool ratingShown = false;
    bool ratingSubmit = false;
    // The reward panel of the level-complete screen.
    bool rewardShown = false;
    Button rewardVideo;
    Button rewardNoThanks;
    bool rewardPaid = false;
    long long rewardPaidAmount = 0;
    // Game time, in seconds.
    double time = 0;

    bool OnScreen(const std::string& screen) const;
    // The sum of the levels (counted from 1) of the units on a grid.
    static int Strength(const std::vector<Cell>& cells);
    int FreeCells() const;

    static BotView Read(app::GameSession& session);
};

}  // namespace sim
