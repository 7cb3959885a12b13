#pragma once

#include <optional>
#include <string>

#include "engine/Color.h"

namespace content {

// How a projectile unit's projectile looks and behaves.
struct ProjectileRecipe {
    float radius = 0.18f;
    engine::Color color = engine::Color::White();
    bool explodeOnTimer = false;
    float explosionTimer = 4.0f;
};

// One level of a unit family as the catalogue file describes it; the content loader builds the
// stage-1 and stage-2 templates from it.
struct UnitRecipe {
    std::string name;
    int health = 1;
    int damage = 1;
    float delay = 1.0f;
    float scale = 1.0f;
    engine::Color color = engine::Color::White();
    std::string model;
    // Height of the model's tallest part (crest, horns, raised weapon) at scale 1: the unit's
    // bar sits above it.
    float modelTop = 2.0f;
    bool boss = false;
    float speed = 0;  // launch force of projectile units
    std::optional<ProjectileRecipe> projectile;
    // The mounted weapon that animates the unit in place of its attacker; empty for none.
    std::string weapon;
};

}  // namespace content
