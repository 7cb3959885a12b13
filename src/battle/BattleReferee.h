#pragma once

#include "battle/BattleResult.h"
#include "battle/Hit.h"
#include "battle/PlayerType.h"
#include "battle/SequenceRandom.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Vec3.h"

namespace engine {
class BoxCollider;
class SceneObject;
class Transform;
}  // namespace engine

namespace battle {

class ObjProperties;
class PlayerController;

// The army controller's battle: pairs every unit with an opponent of the other side, re-pairs
// the survivor of every death, and when one army is empty sends the winners on their victory
// walk. It announces what happens, for the level flow and the screens to follow: the start,
// every hit, every death and, once, the result.
class BattleReferee : public engine::Cloneable<BattleReferee> {
public:
    engine::Ref<PlayerController> controller;
    // True from the battle's start until the scene is reloaded; stops the touch input.
    bool IsFighiting = false;
    engine::Ref<engine::SceneObject> Battle_Btn;
    // Inactive until the player's army has won and the portal opens.
    engine::Ref<engine::SceneObject> finalPortal;
    engine::Ref<engine::SceneObject> enemyFinishPoint;
    // The arena's floor: the units fight and march within its footprint.
    engine::Ref<engine::BoxCollider> arenaFloor;
    // Enemy positions for the first pairing, drawn without replacement.
    SequenceRandom RandomAI;
    // The enemy drawn last by the first pairing, and the unit picked last by a re-pairing.
    engine::Ref<ObjProperties> AiOpponent;
    engine::Ref<ObjProperties> temp;
    bool portalCommand = false;

    // Every unit has been told to fight.
    engine::Event<> OnBattleStarted;
    engine::Event<const Hit&> OnHit;
    // A unit has died; its opponent is still set.
    engine::Event<ObjProperties&> OnDeath;
    // Once per battle, when one army is empty.
    engine::Event<BattleResult> OnBattleEnded;

    // The battle button. Refused while a battle runs, while either army is empty, or while a
    // new character waits for its unlock panel.
    void StartFight();
    void AssignRandomPlayer();
    // Gives `item` a random unit of the other army, unless it has an opponent or is dead.
    void AssignRandomOpponent(ObjProperties& item);
    // Told by every unit as it dies: re-pairs its survivor or ends the battle.
    void OnSomeoneDie(ObjProperties& item);
    // Told by every unit that takes a blow.
    void ReportHit(const Hit& hit);
    // A new level: no battle, no result yet.
    void Rearm();
    // `position` moved onto the arena floor's footprint, along x and z; unchanged without a floor.
    engine::Vec3 KeepInArena(const engine::Vec3& position) const;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("controller", &BattleReferee::controller),
                          engine::MakeField("IsFighiting", &BattleReferee::IsFighiting),
                          engine::MakeField("Battle_Btn", &BattleReferee::Battle_Btn),
                          engine::MakeField("finalPortal", &BattleReferee::finalPortal),
                          engine::MakeField("enemyFinishPoint", &BattleReferee::enemyFinishPoint),
                          engine::MakeField("arenaFloor", &BattleReferee::arenaFloor),
                          engine::MakeField("AiOpponent", &BattleReferee::AiOpponent),
                          engine::MakeField("temp", &BattleReferee::temp),
                          engine::MakeField("portalCommand", &BattleReferee::portalCommand)};
    }

private:
    // The portal's transform; the first call starts opening it.
    engine::Transform* GetPortalTransform();
    engine::Routine OpenPortal(float delay);
    void EndBattle(PlayerType winners);

    // The result goes to the level flow once, even if a winner dies afterwards.
    bool m_resultReported = false;
};

}  // namespace battle
