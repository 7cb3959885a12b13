#include "app/RandomPlayer.h"

#include <algorithm>
#include <vector>

#include "app/StateDump.h"

namespace app {

namespace {
using nlohmann::json;
using Kind = ScriptCommand::Kind;

bool Shown(const json& section) {
    return section.is_object() && section.value("shown", false);
}

bool OnScreen(const json& state, const char* screen) {
    const json& screens = state["screens"];
    return screens.is_array() && std::find(screens.begin(), screens.end(), screen) != screens.end();
}

// A button of the dump's "buttons" section that can be pressed now.
bool Pressable(const json& state, const char* name) {
    const json& b = state["buttons"];
    return b.is_object() && b.contains(name) && b[name].value("active", false) &&
           b[name].value("interactable", false);
}

bool Pressable(const json& button) {
    return button.is_object() && button.value("active", false) &&
           button.value("interactable", false) && button.value("scale", 1.0) > 0;
}
}  // namespace

ScriptCommand RandomPlayer::Next(GameSession& session) {
    json state = json::object();
    for (const auto& [name, section] : StateDump::Sections()) {
        if (name == "screens" || name == "grid" || name == "buttons" || name == "battle" ||
            name == "newUnlock" || name == "collection" || name == "reward" || name == "settings" ||
            name == "rating") {
            state[name] = section(session);
        }
    }
    return NextFor(state);
}

ScriptCommand RandomPlayer::NextFor(const json& state) {
    // Now and then the next rewarded ads end otherwise.
    if (Chance(3)) {
        ScriptCommand ads;
        ads.kind = Kind::AdsRewarded;
        static const char* const outcomes[] = {"earn", "skip", "unavailable"};
        ads.args = {"rewarded", outcomes[m_rng() % 3]};
        return ads;
    }
    // Panels over the screens first: they take the finger.
    const json& unlock = state["newUnlock"];
    if (Shown(unlock)) {
        if (unlock.value("upgradedView", false)) {
            return Tap("CloseUpgradedView");
        }
        if (unlock.value("claimButton", false) && Chance(50)) {
            return Tap("ClaimButton");
        }
        return unlock.value("noThanksButton", false) ? Tap("NoThanksButton") : Wait(0.5);
    }
    if (Shown(state["collection"])) {
        return Tap("CloseCollection_Btn");
    }
    if (Shown(state["settings"])) {
        return Chance(30) ? Tap(Chance(50) ? "SoundBtn" : "VibBtn") : Tap("CloseSettings");
    }
    // The rating panel covers the whole screen; left open, it holds every move below it.
    const json& rating = state["rating"];
    if (Shown(rating)) {
        if (rating.value("submitVisible", false) && Chance(50)) {
            return Tap("RateSubmit");
        }
        if (Chance(30)) {
            return Tap("RateLater");
        }
        return Tap("Star_" + std::to_string(1 + m_rng() % 5));
    }
    if (OnScreen(state, "LevelCompleteScreen")) {
        const json& reward = state["reward"];
        if (Shown(reward) && Pressable(reward["RewardBtn"]) && Chance(40)) {
            return Tap("RewardBtn");
        }
        if (Shown(reward) && Pressable(reward["NoThanks"])) {
            return Tap("NoThanks");
        }
        return Wait(0.5);
    }
    if (OnScreen(state, "FailScreen")) {
        return Chance(50) ? Tap("Restart_Btn") : Wait(0.5);
    }
    // The army stays "fighting" on the result screens, so those come first.
    if (state["battle"].value("fighting", false)) {
        return Wait(1);
    }
    if (OnScreen(state, "MainMenuScreen")) {
        return Prepare(state);
    }
    return Wait(0.25);
}

// Before a battle: buy, merge or move, fight, or now and then look at a panel.
ScriptCommand RandomPlayer::Prepare(const json& state) {
    std::vector<std::string> cells;
    std::vector<std::string> occupied;
    for (const json& cell : state["grid"]["player"]) {
        cells.push_back(cell.value("cell", ""));
        if (!cell["unit"].is_null()) {
            occupied.push_back(cells.back());
        }
    }
    const int roll = static_cast<int>(m_rng() % 100);
    if (roll < 30) {
        const char* buy = Chance(60) ? "SpawnMelee_Btn" : "SpawnProjectile_Btn";
        if (Pressable(state, buy)) {
            return Tap(buy);
        }
        const char* free = Chance(50) ? "FreeSpawnMelee_Btn" : "FreeSpawnProjectile_Btn";
        if (Pressable(state, free)) {
            return Tap(free);
        }
    } else if (roll < 65 && !occupied.empty() && cells.size() > 1) {
        ScriptCommand drag;
        drag.kind = Kind::Drag;
        drag.args = {occupied[m_rng() % occupied.size()], cells[m_rng() % cells.size()]};
        return drag;
    } else if (roll < 80 && !occupied.empty() && Pressable(state, "Battle_Btn")) {
        return Tap("Battle_Btn");
    } else if (roll < 82) {
        return Tap("showSettings");
    } else if (roll < 84) {
        return Tap("Collection_Btn");
    }
    return Wait(0.1 * static_cast<double>(1 + m_rng() % 10));
}

ScriptCommand RandomPlayer::Tap(const std::string& button) {
    ScriptCommand c;
    c.kind = Kind::Tap;
    c.args = {button};
    return c;
}

ScriptCommand RandomPlayer::Wait(double seconds) {
    ScriptCommand c;
    c.kind = Kind::Wait;
    c.seconds = seconds;
    return c;
}

bool RandomPlayer::Chance(int percent) {
    return static_cast<int>(m_rng() % 100) < percent;
}

}  // namespace app
