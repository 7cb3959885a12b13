/*
 * Reads the unit lists and checks that levels can be played with them. Load takes the model
 * heights first, because every recipe copies its height from that table, then reads the three
 * lists and compares their sizes. CheckLevels needs a loaded catalogue: it holds each level's
 * health budget against the units its band may draw. Every problem goes through Fail on the node
 * concerned and ends the work there.
 */
#include "content/UnitCatalogueData.h"

#include <algorithm>
#include <iterator>

namespace content {

namespace {
// The boss argument is only a default, which the recipe's own "boss" field overrides.
// needsProjectile only makes the template compulsory; any other unit, such as a boss, may still
// have one.
UnitRecipe LoadRecipe(const engine::DataNode& n, bool needsProjectile, bool boss) {
    n.AllowOnly({"name", "health", "Damage", "Delay", "scale", "color", "model", "boss", "weapon",
                 "projectile", "speed"});
    UnitRecipe r;
    r.name = n.String("name");
    r.health = n.Int("health");
    if (r.health <= 0) {
        n.Fail("health", "must be positive, is " + std::to_string(r.health));
    }
    r.damage = n.IntIn("Damage", 0, 100000000);
    r.delay = n.FloatIn("Delay", 0.0f, 60.0f);
    r.scale = n.FloatIn("scale", 0.05f, 20.0f);
    r.color = n.Color("color");
    r.model = n.String("model");
    r.boss = n.BoolOr("boss", boss);
    r.weapon = n.StringOr("weapon", "");
    // Tests that the field is present, not that it has text: leaving it out means no weapon, but
    // writing an empty name is refused.
    if (n.Has("weapon") && std::find(std::begin(UnitCatalogueData::WeaponNames),
                                     std::end(UnitCatalogueData::WeaponNames),
                                     r.weapon) == std::end(UnitCatalogueData::WeaponNames)) {
        n.Fail("weapon", "no weapon named '" + r.weapon + "'");
    }
    if (n.Has("projectile")) {
        engine::DataNode p = n.Child("projectile");
        p.AllowOnly({"radius", "color", "explodeOnTimer", "explosionTimer"});
        ProjectileRecipe pr;
        pr.radius = p.FloatIn("radius", 0.01f, 5.0f);
        // Falls back to the unit's own color, which must therefore have been read already.
        pr.color = p.ColorOr("color", r.color);
        pr.explodeOnTimer = p.BoolOr("explodeOnTimer", false);
        pr.explosionTimer = p.Has("explosionTimer") ? p.FloatIn("explosionTimer", 0.01f, 60) : 4;
        r.projectile = pr;
        // The launch speed is read, and required, only together with a projectile; other units
        // keep 0.
        r.speed = n.FloatIn("speed", 0.0f, 100000.0f);
    } else if (needsProjectile) {
        n.Fail("projectile", "a projectile unit needs a projectile template");
    }
    return r;
}

std::vector<UnitRecipe> LoadList(const engine::DataNode& root, const char* key, bool projectile,
                                 bool boss, const std::map<std::string, float>& tops) {
    std::vector<UnitRecipe> out;
    for (const engine::DataNode& n : root.Array(key)) {
        out.push_back(LoadRecipe(n, projectile, boss));
        // Every model used in a list needs a height in the table, since the health bar is placed
        // by it.
        auto top = tops.find(out.back().model);
        if (top == tops.end()) {
            n.Fail("model", "no entry in modelTops for '" + out.back().model + "'");
        }
        out.back().modelTop = top->second;
    }
    // LargestDrawnHealth counts on this: it reads an entry without asking whether there is one.
    if (out.empty()) {
        root.Fail(key, "the list is empty");
    }
    return out;
}

// Highest health among the entries a band can draw, with the same clamping as the spawner.
int LargestDrawnHealth(const std::vector<UnitRecipe>& list, const core::LevelsData& band) {
    int last = static_cast<int>(list.size()) - 1;
    int low = std::clamp(band.MinLevel, 0, last);
    int high = std::clamp(band.MaxLevel, 0, last);
    int largest = list[static_cast<size_t>(low)].health;
    // The upper end is left out, but the lower one always counts: 2 to 5 looks at entries 2, 3 and
    // 4, and 3 to 3 at entry 3. With ten entries, 12 to 15 is clamped to 9 and 9, so only the last
    // is looked at.
    for (int i = low; i < high; ++i) {
        largest = std::max(largest, list[static_cast<size_t>(i)].health);
    }
    return largest;
}
}  // namespace

UnitCatalogueData UnitCatalogueData::Load(const engine::DataNode& root) {
    root.AllowOnly({"melee", "projectile", "bosses", "bodyTextures", "enemyHealthBar",
                    "playerHealthBar", "modelTops"});
    UnitCatalogueData c;
    engine::DataNode tops = root.Child("modelTops");
    // Iterating an array would yield its positions as keys, and these would pass for model names.
    if (!tops.Json().is_object()) {
        root.Fail("modelTops", "must be an object of model kinds and heights");
    }
    for (const auto& item : tops.Json().items()) {
        c.modelTops[item.key()] = tops.FloatIn(item.key(), 0.1f, 100.0f);
    }
    c.melee = LoadList(root, "melee", false, false, c.modelTops);
    c.projectile = LoadList(root, "projectile", true, false, c.modelTops);
    c.bosses = LoadList(root, "bosses", false, true, c.modelTops);
    if (c.melee.size() > MaxMeleeLevels) {
        root.Fail("melee", "holds " + std::to_string(c.melee.size()) + " levels; at most " +
                               std::to_string(MaxMeleeLevels) +
                               " fit below the projectile identities");
    }
    // Together with the limit above, this also keeps the projectile list within MaxMeleeLevels.
    if (c.melee.size() != c.projectile.size()) {
        root.Fail("projectile", "holds " + std::to_string(c.projectile.size()) +
                                    " levels but melee holds " + std::to_string(c.melee.size()) +
                                    "; the two lists must be of equal length");
    }
    engine::DataNode tex = root.Child("bodyTextures");
    tex.AllowOnly({"player", "ai"});
    c.playerTexture = tex.String("player");
    c.aiTexture = tex.String("ai");
    c.enemyHealthBar = root.String("enemyHealthBar");
    c.playerHealthBar = root.StringOr("playerHealthBar", "");
    return c;
}

void UnitCatalogueData::CheckLevels(const std::vector<core::LevelProperties>& levels,
                                    const engine::DataNode& levelsRoot) const {
    std::vector<engine::DataNode> nodes = levelsRoot.Array("levels");
    // Levels and nodes are paired by position; the nodes serve only to place the error.
    for (size_t i = 0; i < levels.size() && i < nodes.size(); ++i) {
        const core::LevelProperties& l = levels[i];
        // A boss level is judged by its boss band alone.
        if (l.IsBossLevel) {
            if (l.Boss.MaxHealth < LargestDrawnHealth(bosses, l.Boss)) {
                nodes[i].Fail("Boss.MaxHealth",
                              "is below the health of the boss it may draw, "
                              "so the level could field no enemy");
            }
            continue;
        }
        // The budget must cover the strongest unit the band may draw, not just the weakest: for
        // healths of 50, 80 and 120, a budget of 100 falls short and 120 is enough. One sufficient
        // band is all a level needs. The local name hides the member list, hence this->melee.
        bool melee = l.MeleePlayer.MaxHealth >= LargestDrawnHealth(this->melee, l.MeleePlayer);
        bool ranged =
            l.ProjectilePlayer.MaxHealth >= LargestDrawnHealth(projectile, l.ProjectilePlayer);
        if (!melee && !ranged) {
            nodes[i].Fail("MeleePlayer.MaxHealth",
                          "neither band's budget covers the units it may draw, so the level "
                          "could field no enemy");
        }
    }
}

}  // namespace content
