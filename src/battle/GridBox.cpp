/*
 * Keeps a cell's occupancy flag, its unit and its saved record. SpawnObj and DropObj fill a free
 * cell and PickObj empties it, with CarryObj and the unit's ParentGridBox linking the two sides.
 * None of these three writes to the preference store, so Save has to follow a change for the
 * record to match. Load reads the record back and hands the spawning to PlayerController, which
 * supplies the catalogue entry.
 */
#include "battle/GridBox.h"

#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "battle/PlayerWeapon.h"
#include "battle/Toys.h"
#include "core/GameData.h"
#include "engine/Log.h"
#include "engine/Quat.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/tween/Tweens.h"

namespace battle {

namespace {

// An enemy melee unit gets "Enemy_Tesskar"; a weapon other than Melee takes the Vorbin layer of
// its side.
const char* LayerFor(PlayerWeapon weapon, PlayerType side) {
    bool ally = side == PlayerType::Player;
    if (weapon == PlayerWeapon::Melee) {
        return ally ? "Ally_Tesskar" : "Enemy_Tesskar";
    }
    return ally ? "Ally_Vorbin" : "Enemy_Vorbin";
}

// A unit destroyed this frame is still reachable until the end of the frame, but it is gone
// as far as the saved grid is concerned.
bool IsLiveUnit(const ObjProperties* unit) {
    return unit && !unit->GetSceneObject().IsDestroyPending();
}

}  // namespace

void GridBox::MakeKeys() const {
    const std::string& name = GetSceneObject().Name();
    // The empty test covers the first call for an object without a name, where the cached name
    // would already match. A later rename rebuilds both keys.
    if (m_levelKey.empty() || m_keysName != name) {
        m_keysName = name;
        m_levelKey = "Grid_" + name;
        m_projectileKey = "GridHasProjectile_" + name;
    }
}

const std::string& GridBox::LevelKey() const {
    MakeKeys();
    return m_levelKey;
}

const std::string& GridBox::ProjectileKey() const {
    MakeKeys();
    return m_projectileKey;
}

void GridBox::SpawnObj(ObjProperties& _obj, PlayerType _PlayerType, const Toys& _toy,
                       bool Upgraded) {
    if (IsOqupied) {
        return;
    }
    engine::Transform& cell = GetTransform();
    engine::SceneObject& copy = engine::World::Current().Instantiate(
        _obj.GetSceneObject(), cell.Position(), engine::Quat::Identity());
    ObjProperties* unit = copy.GetComponent<ObjProperties>();
    // The copy is destroyed before returning, and the cell stays free because IsOqupied has not
    // been set yet.
    if (!unit) {
        engine::Log::Error("GridBox " + GetSceneObject().Name() +
                           ": the unit template has no ObjProperties on its root");
        engine::World::Current().Destroy(&copy);
        return;
    }
    CarryObj = unit;

    engine::Transform& t = copy.GetTransform();
    // Starts at zero so that the unit is not seen at full size before the tween grows it.
    t.SetLocalScale(engine::Vec3::Zero());
    t.SetParent(&cell, true);
    if (Upgraded) {
        // The unit of a new character comes in slowly, for the unlock moment.
        engine::Tweens::Scale(t, engine::Vec3::One(), 1.35f).SetEase(engine::Ease::InExpo);
    } else {
        engine::Tweens::Scale(t, engine::Vec3::One(), 0.5f).SetEase(engine::Ease::OutBack);
    }
    unit->ParentGridBox = this;
    // Parenting kept the world rotation, so this reset is what lines the unit up with a rotated
    // cell.
    t.SetLocalRotation(engine::Quat::Identity());
    unit->_PlayerType = _PlayerType;

    const char* layerName = LayerFor(_obj._PlayerWeapon, _PlayerType);
    int layer = engine::PhysicsLayers::NameToLayer(layerName);
    // A missing layer is not fatal: the unit stays on the layer it already has and is placed as
    // usual.
    if (layer < 0) {
        engine::Log::Warning("GridBox " + GetSceneObject().Name() + ": no physics layer named " +
                             layerName);
    } else {
        copy.SetLayer(layer);
    }
    IsOqupied = true;
    unit->SetValues(_toy);
}

ObjProperties* GridBox::PickObj() {
    if (!IsOqupied) {
        return nullptr;
    }
    IsOqupied = false;
    ObjProperties* unit = CarryObj.Get();
    // The carried unit may have been destroyed while the flag was still set; the cell is freed all
    // the same and the caller gets null.
    if (unit) {
        unit->GetTransform().SetParent(nullptr, true);
    }
    CarryObj = nullptr;
    return unit;
}

void GridBox::DropObj(ObjProperties& _obj) {
    if (IsOqupied) {
        return;
    }
    CarryObj = &_obj;
    engine::Transform& cell = GetTransform();
    engine::Transform& t = _obj.GetTransform();
    engine::Tweens::Move(t, cell.Position(), 0.25f).SetEase(engine::Ease::InQuart);
    // The unit's own scale is meant for a unit standing free, so it is set before parenting.
    t.SetParent(nullptr, true);
    t.SetLocalScale(_obj.Scale);
    // Parenting keeps the world scale just set: under a cell scaled by 2, a unit with Scale 1 ends
    // with a local scale of 0.5 and looks unchanged.
    t.SetParent(&cell, true);
    _obj.ParentGridBox = this;
    _obj.GetSceneObject().SetActive(true);
    IsOqupied = true;
}

void GridBox::Save() {
    engine::PrefStore& prefs = engine::World::Current().Prefs();
    ObjProperties* unit = CarryObj.Get();
    if (IsLiveUnit(unit)) {
        prefs.SetInt(LevelKey(), unit->ObjLevel);
        prefs.SetInt(ProjectileKey(), unit->_PlayerWeapon == PlayerWeapon::Projectile ? 1 : 0);
    } else {
        // -1 marks an empty cell. The projectile key may keep an old value, because Load returns
        // on -1 before using it.
        prefs.SetInt(LevelKey(), -1);
    }
}

void GridBox::Load() {
    engine::PrefStore& prefs = engine::World::Current().Prefs();
    int32_t level = prefs.GetInt(LevelKey(), -1);
    int32_t projectile = prefs.GetInt(ProjectileKey(), 0);
    // Covers both a cell saved as empty and one that was never saved, since -1 is also the
    // default.
    if (level == -1) {
        return;
    }
    PlayerController* controller = PlayerController::instance.Get();
    if (!controller) {
        engine::Log::Warning("GridBox " + GetSceneObject().Name() +
                             ": no army controller to restore the saved unit");
        return;
    }
    const std::vector<Toys>& list =
        projectile == 1 ? controller->ToysList_Projectile : controller->ToysList_Melee;
    // With 8 catalogue entries, levels 0 to 7 pass and 8 is refused.
    if (level < 0 || static_cast<size_t>(level) >= list.size()) {
        // Saved by a version with a longer catalogue, or damaged: skip this cell only.
        engine::Log::Warning("GridBox " + GetSceneObject().Name() + ": saved level " +
                             std::to_string(level) + " is not in the " +
                             (projectile == 1 ? "projectile" : "melee") +
                             " catalogue; the cell stays empty");
        return;
    }
    controller->Spawn(list[static_cast<size_t>(level)], level, this, PlayerType::Player, false);
}

void GridBox::check() {
    // Reads the stored level, not the unit standing in the cell, so a new unit counts only after
    // Save.
    int32_t level = engine::World::Current().Prefs().GetInt(LevelKey(), -1);
    if (core::GameData::HighestSpawnedAvailable() < level) {
        core::GameData::SetHighestSpawnedAvailable(level);
    }
}

}  // namespace battle
