#pragma once

#include <cstdint>
#include <vector>

#include "battle/PlayerType.h"
#include "battle/Toys.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/WorldRef.h"

namespace engine {
class CameraShake;
class SceneObject;
}  // namespace engine

namespace battle {

class ArmyBuilder;
class ArmyShop;
class BattleReferee;
class GridBox;
class GridController;
class GridDragger;
class ObjProperties;

// The army controller: owns both armies of a level and the catalogue they come from. The work
// on them is done by its four parts on the same object: the army builder (the enemy army and
// the restored grid), the shop (buying), the grid dragger (drag, drop and merge) and the
// battle referee (pairing and the end of the battle). Its operations keep the names the
// buttons and the rest of the game call.
class PlayerController : public engine::Cloneable<PlayerController> {
public:
    static inline engine::WorldRef<PlayerController> instance;

    engine::Ref<GridController> PlayerGrid;
    engine::Ref<GridController> AiGrid;
    std::vector<Toys> ToysList_Melee;
    std::vector<Toys> ToysList_Projectile;
    std::vector<Toys> ToysList_Bosses;
    // The living members of each army, in order of creation.
    std::vector<engine::Ref<ObjProperties>> PlayerObjects;
    std::vector<engine::Ref<ObjProperties>> AIObjects;
    // The preparation view's shake: purchases and merges shake it.
    engine::Ref<engine::CameraShake> preparationShake;

    engine::Ref<ArmyBuilder> builder;
    engine::Ref<ArmyShop> shop;
    engine::Ref<GridDragger> dragger;
    engine::Ref<BattleReferee> referee;

    // Adds a controller and its four parts to `object`, each knowing the others.
    static PlayerController& AddTo(engine::SceneObject& object);

    void Reset();
    void LoadPlayers();
    void Spawn(const Toys& toy, int index, GridBox* box, PlayerType _PlayerType, bool Upgraded);
    void SpawnAi(int MinLevel, int MaxLevel, int targetTotalHealth, bool isProjectile);

    void SpawnMeleeToy(bool flag);
    void SpawnProjectileToy(bool flag);
    void SpawnWithVideo(bool IsProjectile);
    void UpdateUI();

    void ControllPlayer();
    void DropObj();
    engine::Routine MergeObject(engine::Ref<GridBox> _Box, engine::Ref<ObjProperties> _PickObj);
    void UpgradePlayers(int ItemNum);

    void StartFight();
    void AssignRandomPlayer();
    void AssignRandomOpponent(ObjProperties& item);
    void OnSomeoneDie(ObjProperties& item);

    // Takes the unit out of its army's list; units are compared by identity, not by value.
    void RemoveFromArmy(const ObjProperties& unit);

    void OnCreate() override;
    // The opening step: the touch camera, then the saved grid or the first run's start.
    void OnStart() override;
    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("PlayerGrid", &PlayerController::PlayerGrid),
            engine::MakeField("AiGrid", &PlayerController::AiGrid),
            engine::MakeField("ToysList_Melee", &PlayerController::ToysList_Melee),
            engine::MakeField("ToysList_Projectile", &PlayerController::ToysList_Projectile),
            engine::MakeField("ToysList_Bosses", &PlayerController::ToysList_Bosses),
            engine::MakeField("PlayerObjects", &PlayerController::PlayerObjects),
            engine::MakeField("AIObjects", &PlayerController::AIObjects),
            engine::MakeField("preparationShake", &PlayerController::preparationShake),
            engine::MakeField("builder", &PlayerController::builder),
            engine::MakeField("shop", &PlayerController::shop),
            engine::MakeField("dragger", &PlayerController::dragger),
            engine::MakeField("referee", &PlayerController::referee)};
    }
};

}  // namespace battle
