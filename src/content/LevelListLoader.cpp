/*
 * Turns the "levels" array into LevelProperties records, checking each one as it is read, so a bad
 * entry stops the load through Fail before any list is returned.
 */
#include "content/LevelListLoader.h"

namespace content {

core::LevelsData LevelListLoader::LoadBand(const engine::DataNode& band) {
    band.AllowOnly({"MinLevel", "MaxLevel", "MaxHealth"});
    core::LevelsData d;
    d.MinLevel = band.IntIn("MinLevel", 0, 1000);
    d.MaxLevel = band.IntIn("MaxLevel", 0, 1000);
    d.MaxHealth = band.IntIn("MaxHealth", 0, 1000000000);
    // Equal bounds pass: 5 to 5 is accepted, 6 to 5 is refused.
    if (d.MinLevel > d.MaxLevel) {
        band.Fail("MinLevel", "is " + std::to_string(d.MinLevel) + ", above MaxLevel " +
                                  std::to_string(d.MaxLevel));
    }
    return d;
}

std::vector<core::LevelProperties> LevelListLoader::Load(const engine::DataNode& root) {
    root.AllowOnly({"levels"});
    std::vector<core::LevelProperties> levels;
    for (const engine::DataNode& n : root.Array("levels")) {
        n.AllowOnly({"MeleePlayer", "ProjectilePlayer", "Boss", "IsBossLevel"});
        core::LevelProperties p;
        p.MeleePlayer = LoadBand(n.Child("MeleePlayer"));
        p.ProjectilePlayer = LoadBand(n.Child("ProjectilePlayer"));
        p.Boss = LoadBand(n.Child("Boss"));
        p.IsBossLevel = n.Bool("IsBossLevel");
        // Only the budgets belonging to the level's kind are tested: a boss level with 0 in Boss
        // fails even if MeleePlayer has 500, while an ordinary level passes with 0 in one band and
        // 50 in the other.
        if (p.IsBossLevel ? p.Boss.MaxHealth <= 0
                          : p.MeleePlayer.MaxHealth <= 0 && p.ProjectilePlayer.MaxHealth <= 0) {
            n.Fail("the level gives the enemy no health budget, so it would field no unit");
        }
        levels.push_back(p);
    }
    if (levels.empty()) {
        root.Fail("levels", "the level list is empty; it needs at least one level");
    }
    return levels;
}

}  // namespace content
