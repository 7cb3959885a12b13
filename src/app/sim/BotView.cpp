/*
 * Turns the state dump's sections, which are JSON, into the plain BotView that a bot decides from.
 * Read walks the sections in the order the dump lists them and fills the matching fields; a
 * section it does not name is skipped without being evaluated. Small helpers convert grids and
 * buttons, and fall back to empty or unpressable values when the JSON has another shape. The
 * fighting flag and the merge limits come straight from the player controller instead.
 */
#include "app/sim/BotView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/GameSession.h"
#include "app/StateDump.h"
#include "battle/BattleReferee.h"
#include "battle/PlayerController.h"

namespace sim {

namespace {
using nlohmann::json;

// Keeps the order of the dump, which EqualPair relies on to tell the earlier cell from the later.
// Each entry must have a "unit" key, because operator[] on a const json does not add a missing
// one; a value there that is not an object means a free cell.
std::vector<BotView::Cell> Cells(const json& cells) {
    std::vector<BotView::Cell> out;
    if (!cells.is_array()) {
        return out;
    }
    for (const json& c : cells) {
        BotView::Cell cell;
        cell.name = c.value("cell", "");
        const json& unit = c["unit"];
        if (unit.is_object()) {
            cell.unit = BotView::Unit{unit.value("family", "") == "melee", unit.value("level", 0)};
        }
        out.push_back(std::move(cell));
    }
    return out;
}

// A missing button reads as inactive and not interactable, so Pressable() is false and a bot waits
// instead of tapping it.
BotView::Button ButtonOf(const json& buttons, const char* name) {
    if (!buttons.is_object() || !buttons.contains(name) || !buttons[name].is_object()) {
        return {};
    }
    const json& b = buttons[name];
    return {b.value("active", false), b.value("interactable", false)};
}

BotView::Button RewardButton(const json& b) {
    if (!b.is_object()) {
        return {};
    }
    // The reward panel's buttons grow in; a button not yet grown cannot be seen to be pressed.
    return {b.value("active", false) && b.value("scale", 0.0) > 0.99,
            b.value("interactable", false)};
}
}  // namespace

bool BotView::OnScreen(const std::string& screen) const {
    return std::find(screens.begin(), screens.end(), screen) != screens.end();
}

// Levels are stored from 0, so each unit adds level + 1: units of levels 0 and 2 give 1 + 3 = 4.
// The sum is therefore 0 only for a grid without units, which the bots use as their test for an
// empty army.
int BotView::Strength(const std::vector<Cell>& cells) {
    int sum = 0;
    for (const Cell& c : cells) {
        sum += c.unit ? c.unit->level + 1 : 0;
    }
    return sum;
}

int BotView::FreeCells() const {
    return static_cast<int>(std::count_if(playerCells.begin(), playerCells.end(),
                                          [](const Cell& c) { return !c.unit; }));
}

// Fields whose section is absent or not an object keep the defaults of BotView.
BotView BotView::Read(app::GameSession& session) {
    BotView v;
    for (const auto& [name, section] : app::StateDump::Sections()) {
        if (name == "time") {
            v.time = section(session).get<double>();
        } else if (name == "screens") {
            // The reward branch below tests OnScreen, so this section has to come before "reward"
            // in the dump's list; otherwise the reward fields would stay at their defaults.
            for (const json& s : section(session)) {
                v.screens.push_back(s.get<std::string>());
            }
        } else if (name == "coins") {
            v.coins = section(session).get<long long>();
        } else if (name == "earnings") {
            v.earnings = section(session).get<long long>();
        } else if (name == "level") {
            const json level = section(session);
            v.levelNo = level.value("LevelNo", 0);
            v.visibleLevelId = level.value("VisibleLevelId", 0);
            v.boss = level.value("boss", false);
        } else if (name == "grid") {
            const json grid = section(session);
            v.playerCells = Cells(grid["player"]);
            v.enemyCells = Cells(grid["enemy"]);
        } else if (name == "prices") {
            const json prices = section(session);
            // Without prices both stay 0, which Campaign and GreedyBot::Prepare take as a sign
            // that the level is not ready yet.
            if (prices.is_object()) {
                v.meleePrice = prices.value("melee", 0LL);
                v.projectilePrice = prices.value("projectile", 0LL);
            }
        } else if (name == "buttons") {
            const json buttons = section(session);
            v.spawnMelee = ButtonOf(buttons, "SpawnMelee_Btn");
            v.spawnProjectile = ButtonOf(buttons, "SpawnProjectile_Btn");
            v.freeSpawnMelee = ButtonOf(buttons, "FreeSpawnMelee_Btn");
            v.freeSpawnProjectile = ButtonOf(buttons, "FreeSpawnProjectile_Btn");
            v.battle = ButtonOf(buttons, "Battle_Btn");
        } else if (name == "allowMerge") {
            const json allow = section(session);
            // Anything but a boolean counts as false, unlike the field's default of true, so a bot
            // holds its merges until the game states that they are allowed.
            v.allowMerge = allow.is_boolean() ? allow.get<bool>() : false;
        } else if (name == "newUnlock") {
            const json unlock = section(session);
            if (unlock.is_object()) {
                v.unlockShown = unlock.value("shown", false);
                v.unlockClaim = unlock.value("claimButton", false);
                v.unlockNoThanks = unlock.value("noThanksButton", false);
                v.unlockUpgradedView = unlock.value("upgradedView", false);
            }
        } else if (name == "reward" && v.OnScreen("LevelCompleteScreen")) {
            // Looked up by a walk over the scene: only where the panel can be.
            const json reward = section(session);
            if (reward.is_object()) {
                v.rewardShown = reward.value("shown", false);
                v.rewardVideo = RewardButton(reward["RewardBtn"]);
                v.rewardNoThanks = RewardButton(reward["NoThanks"]);
                // Null means not paid yet, so a payment of 0 still counts as paid.
                v.rewardPaid = !reward["paid"].is_null();
                v.rewardPaidAmount = v.rewardPaid ? reward["paid"].get<long long>() : 0;
            }
        } else if (name == "rating") {
            const json rating = section(session);
            if (rating.is_object()) {
                v.ratingShown = rating.value("shown", false);
                v.ratingSubmit = rating.value("submitVisible", false);
            }
        } else if (name == "tutorial") {
            const json tutorial = section(session);
            if (tutorial.is_object()) {
                v.tutorialStep = tutorial.value("step", "complete");
            }
        }
    }
    if (const battle::PlayerController* pc = battle::PlayerController::instance.Get()) {
        // The flag alone: the dump's battle section walks every unit.
        v.fighting = pc->referee && pc->referee->IsFighiting;
        // The size is cast to int before the subtraction, so an empty list gives -1, raised to 0,
        // and not a wrapped unsigned value. A list of 5 toys gives 4, the last index; a unit at
        // that index has nothing to merge into.
        v.maxMeleeLevel = std::max(static_cast<int>(pc->ToysList_Melee.size()) - 1, 0);
        v.maxProjectileLevel = std::max(static_cast<int>(pc->ToysList_Projectile.size()) - 1, 0);
    }
    return v;
}

}  // namespace sim
