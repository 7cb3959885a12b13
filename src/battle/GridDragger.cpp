/*
 * Turns the pointer into picking up, carrying, dropping and merging units on the player's grid
 * while no fight is running. ControllPlayer tracks the cell under the finger in grid and the
 * carried unit in PickedObj; losing the press, the ray hit or the player's cells leads to DropObj,
 * which places the unit, sends it home or starts MergeObject, then saves. A merge may wait for the
 * unlock panel, and m_reservedCells and m_waitingMerges protect its cell and block new pickups
 * meanwhile. UpgradePlayers works apart from the drag and swaps units for their evolved model in
 * place.
 */
#include "battle/GridDragger.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/ArmyCues.h"
#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/CharacterEvolution.h"
#include "battle/FixedTouchField.h"
#include "battle/GridBox.h"
#include "battle/GridController.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "battle/UnlockPresenter.h"
#include "engine/Camera.h"
#include "engine/CameraShake.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"

namespace battle {

namespace {

// Two units merge when they are of one family and one level.
bool Equal(const ObjProperties& a, const ObjProperties& b) {
    // A level 3 melee unit and a level 3 projectile unit do not match, because each family has its
    // own catalogue.
    return a.ObjLevel == b.ObjLevel && a._PlayerWeapon == b._PlayerWeapon;
}

}  // namespace

void GridDragger::OnUpdate() {
    const PlayerController* army = controller.Get();
    // EmptyPlayerCell, SaveGrid and PlayerCellAt use controller without a test of their own;
    // during a drag they rely on this one.
    if (army && army->referee && !army->referee->IsFighiting) {
        ControllPlayer();
    }
}

// Forgets the carried unit without putting it into a cell or saving, so its fate is up to the
// caller.
void GridDragger::ClearDrag() {
    PickedObj = nullptr;
    grid = nullptr;
    LastSelectedBox = nullptr;
}

// A reserved cell is free by its IsOqupied flag but promised to a merged unit, so code looking for
// room has to ask both.
bool GridDragger::IsReserved(const GridBox& cell) const {
    return std::any_of(m_reservedCells.begin(), m_reservedCells.end(),
                       [&cell](const engine::Ref<GridBox>& r) { return r.Get() == &cell; });
}

GridBox* GridDragger::EmptyPlayerCell() const {
    GridController* cells = controller->PlayerGrid.Get();
    if (!cells) {
        return nullptr;
    }
    const ObjProperties* held = PickedObj.Get();
    // The held unit's own cell reads as free while the unit is in the air, so it is excluded by
    // hand to keep the way home open.
    const GridBox* home = held ? held->ParentGridBox.Get() : nullptr;
    for (const engine::Ref<GridBox>& ref : cells->Grid) {
        GridBox* box = ref.Get();
        if (box && !box->IsOqupied && box != home && !IsReserved(*box)) {
            return box;
        }
    }
    return nullptr;
}

bool GridDragger::UnlockPending() const {
    const UnlockPresenter* panel = NewUnlockPanel.Get();
    return m_waitingMerges > 0 || (panel && panel->Busy());
}

void GridDragger::ControllPlayer() {
    engine::Camera* camera = Cam.Get();
    // Nothing is picked up while a new character waits for its panel: a second merge would
    // hand the panel another character before the first was shown.
    if (!FixedTouchField::Pressed || !camera || UnlockPending()) {
        // Reached on every frame without a press, so DropObj has to cope with nothing held; it
        // then hides the two highlights, clears the drag state and saves the grid.
        DropObj();
        return;
    }
    ray = camera->ScreenPointToRay(engine::Input::PointerPosition());
    if (!engine::Physics::Raycast(ray, hit, INFINITY, Layer) || !hit.transform) {
        DropObj();
        return;
    }
    engine::Transform& met = *hit.transform;
    // Runs once on entering a cell, not on each frame spent over it. A hit on something without
    // the grid tag leaves grid as it was, so a release there still goes to the last cell crossed.
    if (&met != LastSelectedBox.Get() && met.GetSceneObject().Tag() == gridTag) {
        // The enemy's cells are cells too; for the finger they are off the grid.
        GridBox* cell = PlayerCellAt(met);
        if (!cell) {
            DropObj();
            return;
        }
        LastSelectedBox = &met;
        if (engine::Transform* highlight = PlacementGrid.Get()) {
            highlight->SetPosition(met.Position());
        }
        grid = cell;
        // Crossing an empty cell picks up nothing and leaves PickedObj null, so a finger can slide
        // on to an occupied cell and lift the unit there.
        if (!PickedObj) {
            PickedObj = cell->PickObj();
        }
        if (ObjProperties* held = PickedObj.Get()) {
            // PickObj has just cleared the flag of the unit's own cell, so that cell counts as
            // empty here and not as a merge with itself.
            const ObjProperties* there = cell->IsOqupied ? cell->CarryObj.Get() : nullptr;
            // The same conditions decide the drop in DropObj; changing one without the other would
            // make the colour lie.
            bool allowed = there ? Equal(*there, *held) : !IsReserved(*cell);
            GridColor(allowed);
        }
    }
    if (ObjProperties* held = PickedObj.Get()) {
        // Done on each frame with a ray hit, outside the cell test, so the unit follows the finger
        // smoothly within a cell too.
        held->GetTransform().SetPosition(hit.point + ObjDragOffset);
    }
}

void GridDragger::DropObj() {
    for (const auto* look : {&PlacementGridGreen, &PlacementGridRed}) {
        if (engine::Transform* t = look->Get()) {
            t->GetSceneObject().SetActive(false);
        }
    }
    ObjProperties* held = PickedObj.Get();
    GridBox* target = grid.Get();
    // Cleared first: while a unit is held its cell counts as taken, and a merge that ends
    // at once must see the grid as it is after the drop.
    PickedObj = nullptr;
    grid = nullptr;
    LastSelectedBox = nullptr;
    if (held && UnlockPending()) {
        target = nullptr;  // no drop and no merge until the panel is done: back home
    }
    if (held) {
        if (target && target->IsOqupied) {
            ObjProperties* there = target->CarryObj.Get();
            if (there && Equal(*there, *held)) {
                StartRoutine(MergeObject(target, held));
            } else {
                ReturnHome(*held);
            }
        } else if (target && !IsReserved(*target)) {
            // Raised before the unit is placed, so listeners still find the target cell free.
            OnUnitPlaced.Invoke();
            target->DropObj(*held);
        } else {
            ReturnHome(*held);
        }
    }
    SaveGrid();
}

void GridDragger::ReturnHome(ObjProperties& unit) {
    GridBox* home = unit.ParentGridBox.Get();
    // PickObj left ParentGridBox in place, and that link is what makes the way back possible.
    if (home && !home->IsOqupied) {
        home->DropObj(unit);
        return;
    }
    // Its cell is kept free while it is held, so this only follows a broken cell.
    if (GridBox* other = EmptyPlayerCell()) {
        engine::Log::Warning("PlayerController: the dragged unit's cell is taken; it goes to " +
                             other->GetSceneObject().Name());
        other->DropObj(unit);
        return;
    }
    engine::Log::Error(
        "PlayerController: no cell to put the dragged unit back into; it is removed");
    controller->RemoveFromArmy(unit);
    engine::World::Current().Destroy(&unit.GetSceneObject());
}

void GridDragger::SaveGrid() {
    if (GridController* cells = controller->PlayerGrid.Get()) {
        for (const engine::Ref<GridBox>& ref : cells->Grid) {
            // A reserved cell keeps the merged unit it was saved with.
            if (GridBox* box = ref.Get(); box && !IsReserved(*box)) {
                box->Save();
            }
        }
    }
}

void GridDragger::GridColor(bool action) {
    if (engine::Transform* green = PlacementGridGreen.Get()) {
        green->GetSceneObject().SetActive(action);
    }
    if (engine::Transform* red = PlacementGridRed.Get()) {
        red->GetSceneObject().SetActive(!action);
    }
}

// Looks for a GridBox on the object itself, then requires it to be listed in PlayerGrid. An enemy
// cell passes the first test and fails the second.
GridBox* GridDragger::PlayerCellAt(engine::Transform& cellTransform) const {
    GridController* cells = controller->PlayerGrid.Get();
    GridBox* box = cellTransform.GetSceneObject().GetComponent<GridBox>();
    if (!cells || !box) {
        return nullptr;
    }
    for (const engine::Ref<GridBox>& ref : cells->Grid) {
        if (ref.Get() == box) {
            return box;
        }
    }
    return nullptr;
}

bool GridDragger::CheckForPlayerID(int id) {
    engine::PrefStore& prefs = engine::World::Current().Prefs();
    // Presence alone counts, not the stored value: character 4 is known if either "NewPlayerID_4"
    // or "Player_4_Evolved" exists.
    return prefs.HasKey("NewPlayerID_" + std::to_string(id)) ||
           prefs.HasKey(CharacterEvolution::EvolvedKey(id));
}

// Replaces two equal units by one of the next level. The parameters are Refs held by value,
// because the routine may be suspended while the panel is open and the cell could disappear in
// that time.
engine::Routine GridDragger::MergeObject(engine::Ref<GridBox> _Box,
                                         engine::Ref<ObjProperties> _PickObj) {
    GridBox* box = _Box.Get();
    ObjProperties* picked = _PickObj.Get();
    ObjProperties* target = box && box->IsOqupied ? box->CarryObj.Get() : nullptr;
    if (!picked || !target) {
        engine::Log::Error(
            "PlayerController: a merge needs the dragged unit and a unit in the cell");
        co_return;
    }
    AllowMerge = false;
    PlayerController& army = *controller;
    const int meleeCount = static_cast<int>(army.ToysList_Melee.size());
    const int projectileCount = static_cast<int>(army.ToysList_Projectile.size());
    // Two level 3 units give level 4. With 8 entries, two level 7 units give 8, clamped back to 7.
    // An empty catalogue gives 0, which the size test before Spawn rejects.
    const int level = std::clamp(picked->ObjLevel + 1, 0, std::max(meleeCount - 1, 0));
    // Kept as a local because picked is destroyed below, and the family is needed again after the
    // wait.
    const bool melee = picked->_PlayerWeapon == PlayerWeapon::Melee;
    army.RemoveFromArmy(*picked);
    army.RemoveFromArmy(*target);

    // Where the unlock camera would look at the merged unit from.
    engine::Vec3 camPosition;
    engine::Vec3 camRotation;
    // Read now, while the target unit still stands in the cell; the branches below either destroy
    // it or hand it to the panel.
    if (engine::Transform* camPoint = target->unlockCamTransform.Get()) {
        camPosition = camPoint->Position();
        camRotation = camPoint->EulerAngles();
    }
    engine::World& world = engine::World::Current();
    // The object stays reachable until the end of the frame, so its UniquePlayerID can still be
    // read below.
    world.Destroy(&picked->GetSceneObject());

    // Both the level and the identity stop at the top of the catalogue.
    int ID = picked->UniquePlayerID + 1;
    // Melee identities start at 0 and projectile ones at 10. With 8 projectile entries the last is
    // 17, so 18 is clamped back to 17.
    if (melee && ID >= meleeCount) {
        ID = std::clamp(ID, 0, std::max(meleeCount - 1, 0));
    } else if (!melee && ID >= projectileCount + 10) {
        ID = std::clamp(ID, 10, std::max(projectileCount + 9, 10));
    }

    OnMergeStarted.Invoke();

    // Has to be asked before "NewPlayerID_" is written below, or the character would already look
    // known.
    const bool newCharacter = !CheckForPlayerID(ID);
    // What the panel returns: the wait until it lets this merge go on.
    engine::Routine panelWait;
    if (!newCharacter) {
        OnMergeWithoutPanel.Invoke();
        // Empties the cell before the unit is destroyed, so that the merged unit finds it free.
        box->PickObj();
        world.Destroy(&target->GetSceneObject());
    } else {
        upgraded = true;
        // Free until the merged unit arrives, but promised to it, and saved with it at once:
        // the game may end before the panel lets the merge go on.
        m_reservedCells.emplace_back(box);
        engine::PrefStore& prefs = world.Prefs();
        // Written directly instead of through Save, which would record the cell's present content
        // and not the unit still to come.
        prefs.SetInt(box->LevelKey(), level);
        prefs.SetInt(box->ProjectileKey(), melee ? 0 : 1);
        UnlockPresenter* panel = NewUnlockPanel.Get();
        if (!panel) {
            engine::Log::Warning("PlayerController: no new unlock panel; the merge goes on");
            box->PickObj();
            world.Destroy(&target->GetSceneObject());
            OnMergeWithoutPanel.Invoke();
        } else if ((camPosition - engine::Vec3::Zero()).SqrMagnitude() < 1e-10f) {
            // No camera point was found, so the panel opens without the transition and the old
            // unit is removed here.
            box->PickObj();
            world.Destroy(&target->GetSceneObject());
            panelWait = panel->ShowNewUnlockPanel(ID);
        } else {
            OnUnlockTransition.Invoke();
            // Takes the unit out of the cell but leaves it where it stands in the world, ready for
            // the transition.
            box->PickObj();
            // The panel's transition shrinks the unit away and destroys it.
            panelWait =
                panel->ShowNewUnlockPanel(ID, camPosition, camRotation, target->GetSceneObject());
        }
        // Stored before the wait, so the character counts as known even if the game ends while the
        // panel is open.
        world.Prefs().SetInt("NewPlayerID_" + std::to_string(ID), 1);
    }
    ArmyCues::Play(services::SoundType::merge);

    if (panelWait.Pending()) {
        // While this count is above zero UnlockPending holds, and ControllPlayer picks nothing up.
        ++m_waitingMerges;
        co_await panelWait;
        --m_waitingMerges;
    }
    AllowMerge = m_waitingMerges == 0;
    // Ends this cell's reservation and clears dead entries as well. SaveGrid skips reserved cells,
    // so a leftover entry would keep the cell's later content from being saved.
    std::erase_if(m_reservedCells,
                  [&_Box](const engine::Ref<GridBox>& r) { return !r || r == _Box; });
    // Pointers taken before the wait may no longer be valid, so both the cell and the controller
    // are resolved again.
    box = _Box.Get();
    PlayerController* owner = controller.Get();
    if (!box || !owner) {
        co_return;
    }
    const engine::Vec3 at = box->GetTransform().Position();
    if (!newCharacter) {
        if (engine::CameraShake* shake = owner->preparationShake.Get()) {
            shake->Shake(2.5f, 0.5f);
        }
        ArmyCues::Effect(services::ParticleType::MergeDecal, at);
    }
    const std::vector<Toys>& list = melee ? owner->ToysList_Melee : owner->ToysList_Projectile;
    if (static_cast<size_t>(level) < list.size()) {
        owner->Spawn(list[static_cast<size_t>(level)], level, box, PlayerType::Player,
                     newCharacter);
    } else {
        engine::Log::Error("PlayerController: no catalogue entry for the merged level " +
                           std::to_string(level));
    }
    upgraded = false;
    ArmyCues::Effect(services::ParticleType::Merge, at);
    owner->shop->RefreshBuyAvailability();
}

// Replaces the units of character ItemNum by copies of the catalogue's Toy_2 model, keeping each
// one's cell and its place in PlayerObjects. A unit that cannot be replaced stays as it is.
void GridDragger::UpgradePlayers(int ItemNum) {
    bool lost = false;
    std::vector<engine::Ref<ObjProperties>>& PlayerObjects = controller->PlayerObjects;
    for (size_t i = 0; i < PlayerObjects.size(); ++i) {
        ObjProperties* unit = PlayerObjects[i].Get();
        if (!unit || unit->UniquePlayerID != ItemNum) {
            continue;
        }
        const bool melee = unit->_PlayerWeapon == PlayerWeapon::Melee;
        const std::vector<Toys>& list =
            melee ? controller->ToysList_Melee : controller->ToysList_Projectile;
        // Projectile identities start at 10, so 12 means entry 2; a melee identity is the index
        // itself.
        const int index = melee ? ItemNum : ItemNum - 10;
        GridBox* cell = unit->ParentGridBox.Get();
        ObjProperties* model = index >= 0 && static_cast<size_t>(index) < list.size()
                                   ? list[static_cast<size_t>(index)].Toy_2.Get()
                                   : nullptr;
        // A free cell is accepted, because a unit being dragged has left its cell empty. A cell
        // holding a different unit is not, since that unit would be overwritten.
        if (!cell || !model || (cell->IsOqupied && cell->CarryObj.Get() != unit)) {
            engine::Log::Warning("PlayerController: unit " + unit->GetSceneObject().Name() +
                                 " of character " + std::to_string(ItemNum) +
                                 " cannot be evolved in place; it stays");
            continue;
        }
        if (PickedObj == unit) {
            // Its replacement stands in the cell; there is nothing left to drag.
            PickedObj = nullptr;
        }
        engine::World::Current().Destroy(&unit->GetSceneObject());
        // Cleared first because SpawnObj does nothing in an occupied cell.
        cell->IsOqupied = false;
        cell->CarryObj = nullptr;
        const Toys& entry = list[static_cast<size_t>(index)];
        // Set on the template before SpawnObj copies it, since SpawnObj itself assigns no level.
        model->ObjLevel = index;
        cell->SpawnObj(*model, PlayerType::Player, entry, false);
        // A cell still free means SpawnObj failed. The null entry is erased after the loop, as
        // erasing here would shift the indices still to be visited.
        ObjProperties* evolved = cell->IsOqupied ? cell->CarryObj.Get() : nullptr;
        PlayerObjects[i] = evolved;
        if (!evolved) {
            lost = true;
            continue;
        }
        evolved->GetSceneObject().SetTag("Player");
        cell->Save();
    }
    if (lost) {
        std::erase_if(PlayerObjects, [](const engine::Ref<ObjProperties>& r) { return !r; });
    }
}

}  // namespace battle
