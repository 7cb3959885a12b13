/*
 * Chooses one command per view by a fixed order of priority: a running video, then panels, result
 * screens, the battle, the tutorial and finally the preparation of the army. What cannot be
 * pressed yet is answered with a short wait, after which the caller asks again with a new view.
 * Three flags carry over between calls, so that a video is waited for and a result screen is not
 * tapped twice. Subclasses change only what is bought and whether videos are taken.
 */
#include "app/sim/GreedyBot.h"

namespace sim {

std::vector<app::ScriptCommand> GreedyBot::Setup() const {
    // Never asked for; set so that a stray video would give nothing.
    return {RewardedAds(WatchesAds() ? "earn" : "skip")};
}

bool GreedyBot::Buys(long long coins, long long price, const BotView&) const {
    return coins >= price;
}

app::ScriptCommand GreedyBot::Next(const BotView& view) {
    // The flags are cleared once their screen is gone, which readies them for the next result.
    if (!view.OnScreen("LevelCompleteScreen")) {
        m_videoTapped = false;
    }
    if (!view.OnScreen("FailScreen")) {
        m_restartTapped = false;
    }
    // A video covers the screen until it ends: nothing is tapped meanwhile.
    if (m_watching) {
        m_watching = false;
        return Wait(0.5);
    }
    // Panels take the finger before the screens under them.
    if (view.unlockUpgradedView) {
        return Tap("CloseUpgradedView");
    }
    if (view.unlockShown) {
        if (WatchesAds() && view.unlockClaim) {
            return Video("ClaimButton");
        }
        return view.unlockNoThanks ? Tap("NoThanksButton") : Wait(0.25);
    }
    if (view.ratingShown) {
        // Three stars: an opinion that sends the player nowhere (no store review).
        return view.ratingSubmit ? Tap("RateSubmit") : Tap("Star_3");
    }
    if (view.OnScreen("LevelCompleteScreen")) {
        return Reward(view);
    }
    if (view.OnScreen("FailScreen")) {
        if (!m_restartTapped) {
            m_restartTapped = true;
            return Tap("Restart_Btn");
        }
        return Wait(0.5);
    }
    // The army stays "fighting" on the result screens, so those come first.
    if (view.fighting || !view.OnScreen("MainMenuScreen")) {
        return Wait(0.5);
    }
    if (view.tutorialStep != "complete") {
        return Tutorial(view);
    }
    return Prepare(view);
}

// Sets the flag that makes the next call to Next wait half a second, whatever the view shows then.
app::ScriptCommand GreedyBot::Video(const std::string& button) {
    m_watching = true;
    return Tap(button);
}

app::ScriptCommand GreedyBot::Reward(const BotView& view) {
    if (!view.rewardShown || view.rewardPaid) {
        return Wait(0.5);
    }
    // If the video brings no payment, m_videoTapped stays set and later calls go on to the plain
    // button below, so the panel can still be closed.
    if (WatchesAds() && !m_videoTapped && view.rewardVideo.Pressable()) {
        m_videoTapped = true;
        return Video("RewardBtn");
    }
    if (view.rewardNoThanks.Pressable()) {
        return Tap("NoThanks");
    }
    return Wait(0.25);
}

app::ScriptCommand GreedyBot::Tutorial(const BotView& view) {
    if (view.tutorialStep == "buy") {
        return view.spawnMelee.Pressable() ? Tap("SpawnMelee_Btn") : Wait(0.25);
    }
    if (view.tutorialStep == "merge") {
        if (!view.allowMerge) {
            return Wait(0.25);
        }
        if (auto pair = EqualPair(view)) {
            return Drag(pair->first, pair->second);
        }
        return Wait(0.25);
    }
    // Reached for each step other than "buy" and "merge", including "battle".
    return view.battle.Pressable() ? Tap("Battle_Btn") : Wait(0.25);
}

// Scans the cells in order and returns the names as (from, to) for Drag. With melee levels 0, 1, 0
// in cells A, B, C and a top level of 1, B is skipped because it cannot merge further, and the
// result is (C, A).
std::optional<std::pair<std::string, std::string>> GreedyBot::EqualPair(const BotView& view) {
    const auto& cells = view.playerCells;
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto& a = cells[i].unit;
        if (!a || a->level >= (a->melee ? view.maxMeleeLevel : view.maxProjectileLevel)) {
            continue;
        }
        for (size_t j = i + 1; j < cells.size(); ++j) {
            const auto& b = cells[j].unit;
            if (b && b->melee == a->melee && b->level == a->level) {
                return std::make_pair(cells[j].name, cells[i].name);
            }
        }
    }
    return std::nullopt;
}

app::ScriptCommand GreedyBot::Prepare(const BotView& view) {
    // A merge under way (or its panel) holds the grid; before the army's first frame (no
    // prices yet) the saved units are not back on it.
    if (!view.allowMerge || view.meleePrice <= 0) {
        return Wait(0.25);
    }
    // Merging comes before buying, since it frees a cell. One pair is handled per call; the next
    // view shows the grid after it.
    if (auto pair = EqualPair(view)) {
        return Drag(pair->first, pair->second);
    }
    if (view.FreeCells() > 0) {
        // Melee at 40 and projectile at 30 puts projectile first; at 30 each, melee goes first.
        // The other family is still tried when the first cannot be bought.
        const bool meleeFirst = view.meleePrice <= view.projectilePrice;
        for (bool melee : {meleeFirst, !meleeFirst}) {
            const long long price = melee ? view.meleePrice : view.projectilePrice;
            const BotView::Button& paid = melee ? view.spawnMelee : view.spawnProjectile;
            if (paid.Pressable() && Buys(view.coins, price, view)) {
                return Tap(melee ? "SpawnMelee_Btn" : "SpawnProjectile_Btn");
            }
        }
        // Reached only when neither family was bought with coins, so a video never replaces a
        // purchase the policy allows.
        if (WatchesAds()) {
            for (bool melee : {meleeFirst, !meleeFirst}) {
                const BotView::Button& video =
                    melee ? view.freeSpawnMelee : view.freeSpawnProjectile;
                if (video.Pressable()) {
                    return Video(melee ? "FreeSpawnMelee_Btn" : "FreeSpawnProjectile_Btn");
                }
            }
        }
    }
    // An empty army never starts a battle; the bot waits until it can get a unit.
    if (view.battle.Pressable() && BotView::Strength(view.playerCells) > 0) {
        return Tap("Battle_Btn");
    }
    return Wait(0.25);
}

}  // namespace sim
