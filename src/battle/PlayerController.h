#pragma once

#include <vector>

#include "battle/PlayerType.h"
#include "battle/SequenceRandom.h"
#include "battle/Toys.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace battle {

class GridBox;
class GridController;
class ObjProperties;

// The army controller: owns both armies of a level, builds them on the grids and runs the
// battle between them.
class PlayerController : public engine::Cloneable<PlayerController> {
public:
    static engine::Ref<PlayerController> instance;

    engine::Ref<GridController> PlayerGrid;
    engine::Ref<GridController> AiGrid;
    std::vector<Toys> ToysList_Melee;
    std::vector<Toys> ToysList_Projectile;
    std::vector<Toys> ToysList_Bosses;
    // The living members of each army, in order of creation.
    std::vector<engine::Ref<ObjProperties>> PlayerObjects;
    std::vector<engine::Ref<ObjProperties>> AIObjects;
    bool IsFighiting = false;
    engine::Ref<engine::SceneObject> Battle_Btn;
    // Inactive until the player's army has won and the portal opens.
    engine::Ref<engine::SceneObject> finalPortal;
    engine::Ref<engine::SceneObject> enemyFinishPoint;
    // Enemy positions for the first pairing, drawn without replacement.
    SequenceRandom RandomAI;
    // The enemy drawn last by the first pairing, and the unit picked last by a re-pairing.
    engine::Ref<ObjProperties> AiOpponent;
    engine::Ref<ObjProperties> temp;
    bool portalCommand = false;

    // Level reset: the purchase level and the enemy army of the current level.
    void Reset();
    // Restores the player's grid from the store, cell by cell.
    void LoadPlayers();
    // Creates a unit of `toy` at level `index` in `box` and enlists it in its army.
    void Spawn(const Toys& toy, int index, GridBox* box, PlayerType _PlayerType, bool Upgraded);
    // One band of the enemy army: units of levels [MinLevel, MaxLevel) until the health budget
    // is spent or the next unit does not fit.
    void SpawnAi(int MinLevel, int MaxLevel, int targetTotalHealth, bool isProjectile);

    // The battle button.
    void StartFight();
    void AssignRandomPlayer();
    // Gives `item` a random unit of the other army, unless it has an opponent or is dead.
    void AssignRandomOpponent(ObjProperties& item);
    // Told by every unit as it dies: re-pairs its survivor or ends the battle.
    void OnSomeoneDie(ObjProperties& item);

    void OnCreate() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    // The portal's transform; the first call starts opening it.
    engine::Transform* GetPortalTransform();
    engine::Routine OpenPortal(float delay);
    void EndBattle(PlayerType winners);

    // The result goes to the level flow once, even if a winner dies afterwards.
    bool m_resultReported = false;
};

}  // namespace battle
