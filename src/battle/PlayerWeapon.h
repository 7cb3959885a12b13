#pragma once

namespace battle {

// Family of a unit: it stands and throws, or walks up and strikes.
enum class PlayerWeapon { Projectile = 0, Melee = 1 };

}  // namespace battle
