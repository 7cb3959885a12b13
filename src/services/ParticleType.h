/*
 * Defines the effect kinds that requests and catalogue entries are matched by, with a printable
 * name for each.
 */
#pragma once

namespace services {

// Kinds by which one-off visual effects are requested.
enum class ParticleType {
    spark = 0,
    Hit = 1,
    SpikeyExplosion = 2,
    Merge = 3,
    Drop = 4,
    MergeDecal = 5,
    Spawn = 6,
    MergeUpgrade = 7,
    PostUpgradeEffect = 8,
};

inline const char* ParticleTypeName(ParticleType type) {
    // Without a default case, compilers can warn when a new kind has no name here.
    switch (type) {
        case ParticleType::spark:
            return "spark";
        case ParticleType::Hit:
            return "Hit";
        case ParticleType::SpikeyExplosion:
            return "SpikeyExplosion";
        case ParticleType::Merge:
            return "Merge";
        case ParticleType::Drop:
            return "Drop";
        case ParticleType::MergeDecal:
            return "MergeDecal";
        case ParticleType::Spawn:
            return "Spawn";
        case ParticleType::MergeUpgrade:
            return "MergeUpgrade";
        case ParticleType::PostUpgradeEffect:
            return "PostUpgradeEffect";
    }
    // Reached for a value outside the list, such as a cast of 9; callers append the result to a
    // string, so it must not be null.
    return "?";
}

}  // namespace services
