/*
 * Stands as the single entry point to four parts that each hold a reference back to it. Most
 * operations only pass the call on: building to builder, buying to shop, dragging and merging to
 * dragger, pairing and deaths to referee. What it does itself is wire the parts, publish the
 * instance, choose between a restored grid and the first run at start, and drop units from an army
 * list. The forwarders use their part directly, so all four must be set before any of them is
 * called.
 */
#include "battle/PlayerController.h"

#include "battle/ArmyBuilder.h"
#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/GridDragger.h"
#include "battle/ObjProperties.h"
#include "core/GameData.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace battle {

PlayerController& PlayerController::AddTo(engine::SceneObject& object) {
    auto& c = object.AddComponent<PlayerController>();
    c.builder = &object.AddComponent<ArmyBuilder>();
    c.shop = &object.AddComponent<ArmyShop>();
    c.dragger = &object.AddComponent<GridDragger>();
    c.referee = &object.AddComponent<BattleReferee>();
    // The back references close the loop: the controller reaches each part and each part the
    // controller, so one part can get to another through it.
    c.builder->controller = c;
    c.shop->controller = c;
    c.dragger->controller = c;
    c.referee->controller = c;
    return c;
}

void PlayerController::OnCreate() {
    // The first controller created stays the instance; a later one does not replace it while the
    // reference is set.
    if (!instance) {
        instance = this;
    }
    if (!builder || !shop || !dragger || !referee) {
        engine::Log::Error(
            "PlayerController: built without its parts (use PlayerController::AddTo)");
    }
}

void PlayerController::OnStart() {
    // The scene builder hands the touch camera down; without one the ray comes from the main
    // camera.
    if (!dragger->Cam) {
        dragger->Cam = engine::Camera::Main(engine::World::Current());
    }
    dragger->ClearDrag();
    // A nonzero Tutorial value takes the restore path; zero opens the first run, and LoadPlayers
    // is not called here.
    if (core::GameData::Tutorial() != 0) {
        UpdateUI();
        LoadPlayers();
        // The restored units may have filled the grid.
        shop->RefreshBuyAvailability();
        return;
    }
    // A grid saved by an unfinished tutorial is not restored; the next save overwrites it.
    shop->OpenFirstRun();
}

void PlayerController::RemoveFromArmy(const ObjProperties& unit) {
    // The side stored in the unit picks the list, so _PlayerType must still name the army the unit
    // was added to.
    auto& army = unit._PlayerType == PlayerType::AI ? AIObjects : PlayerObjects;
    // An empty reference never equals the address of unit, so it stays in the list. Removing a
    // unit that is not listed changes nothing, and the remaining ones keep their order.
    std::erase_if(army, [&unit](const engine::Ref<ObjProperties>& r) { return r.Get() == &unit; });
}

void PlayerController::Reset() {
    builder->Reset();
}
void PlayerController::LoadPlayers() {
    builder->LoadPlayers();
}
void PlayerController::Spawn(const Toys& toy, int index, GridBox* box, PlayerType _PlayerType,
                             bool Upgraded) {
    builder->Spawn(toy, index, box, _PlayerType, Upgraded);
}
void PlayerController::SpawnAi(int MinLevel, int MaxLevel, int targetTotalHealth,
                               bool isProjectile) {
    builder->SpawnAi(MinLevel, MaxLevel, targetTotalHealth, isProjectile);
}

void PlayerController::SpawnMeleeToy(bool flag) {
    shop->SpawnMeleeToy(flag);
}
void PlayerController::SpawnProjectileToy(bool flag) {
    shop->SpawnProjectileToy(flag);
}
void PlayerController::SpawnWithVideo(bool IsProjectile) {
    shop->SpawnWithVideo(IsProjectile);
}
void PlayerController::UpdateUI() {
    shop->UpdateUI();
}

void PlayerController::ControllPlayer() {
    dragger->ControllPlayer();
}
void PlayerController::DropObj() {
    dragger->DropObj();
}
engine::Routine PlayerController::MergeObject(engine::Ref<GridBox> _Box,
                                              engine::Ref<ObjProperties> _PickObj) {
    return dragger->MergeObject(std::move(_Box), std::move(_PickObj));
}
void PlayerController::UpgradePlayers(int ItemNum) {
    dragger->UpgradePlayers(ItemNum);
}

void PlayerController::StartFight() {
    referee->StartFight();
}
void PlayerController::AssignRandomPlayer() {
    referee->AssignRandomPlayer();
}
void PlayerController::AssignRandomOpponent(ObjProperties& item) {
    referee->AssignRandomOpponent(item);
}
void PlayerController::OnSomeoneDie(ObjProperties& item) {
    referee->OnSomeoneDie(item);
}

}  // namespace battle
