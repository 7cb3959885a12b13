/*
 * Runs a battle from the button to the result. StartFight pairs the two armies held by the
 * controller, tells their units to fight and announces the start. A death then reported to
 * OnSomeoneDie shortens an army's list and either finds the survivor a new opponent or, once a
 * list is empty, leads to EndBattle, which sends the winners walking and announces the result.
 * Pairs are links in the units' own Opponent fields and need not be mutual when the armies differ
 * in size. The flags Rearm clears block a second start and a second result.
 */
#include "battle/BattleReferee.h"

#include <algorithm>
#include <string>
#include <vector>

#include "battle/ArmyCues.h"
#include "battle/GridController.h"
#include "battle/GridDragger.h"
#include "battle/ObjProperties.h"
#include "battle/Player.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"

namespace battle {

void BattleReferee::Rearm() {
    IsFighiting = false;
    m_resultReported = false;
}

// The floor's rotation is not used, so the bounds run along the world's axes. With the floor at x
// 0, box centre 1, size 10 and scale 2, the middle is 2 and the half width 10: x may run from -8
// to 12, and 15 becomes 12.
engine::Vec3 BattleReferee::KeepInArena(const engine::Vec3& position) const {
    const engine::BoxCollider* floor = arenaFloor.Get();
    if (!floor) {
        return position;
    }
    // The floor lies flat: its footprint is its box scaled, about its centre.
    const engine::Transform& t = floor->GetTransform();
    const engine::Vec3 scale = t.LossyScale();
    const engine::Vec3 centre =
        t.Position() + engine::Vec3{floor->center.x * scale.x, 0, floor->center.z * scale.z};
    // A mirrored floor has a negative scale; without the absolute value the lower bound would
    // exceed the upper one, which std::clamp does not allow.
    const float halfX = std::abs(floor->size.x * scale.x) / 2;
    const float halfZ = std::abs(floor->size.z * scale.z) / 2;
    return {std::clamp(position.x, centre.x - halfX, centre.x + halfX), position.y,
            std::clamp(position.z, centre.z - halfZ, centre.z + halfZ)};
}

void BattleReferee::StartFight() {
    PlayerController& army = *controller;
    // A battle needs both armies: without enemies there is nothing to pair with, without
    // player units the enemies never get an opponent, and neither battle could end.
    if (IsFighiting) {
        engine::Log::Warning("PlayerController: the battle has already started");
        return;
    }
    // The unlock camera and panel belong to the preparation; the battle waits for them.
    if (army.dragger && army.dragger->UnlockPending()) {
        engine::Log::Warning(
            "PlayerController: a new character waits for its panel; the battle does not start");
        return;
    }
    if (army.PlayerObjects.empty() || army.AIObjects.empty()) {
        engine::Log::Warning("PlayerController: a battle needs units on both sides (player " +
                             std::to_string(army.PlayerObjects.size()) + ", enemy " +
                             std::to_string(army.AIObjects.size()) +
                             "); the battle does not start");
        return;
    }
    ArmyCues::Play(services::SoundType::BtnClick);
    for (GridController* grid : {army.PlayerGrid.Get(), army.AiGrid.Get()}) {
        if (grid) {
            grid->ActiveGrid(false);
        }
    }
    IsFighiting = true;
    // Sized by the enemy list because each draw is used as an index into it; this has to come
    // before the pairing below.
    RandomAI.InitilizeRandom(static_cast<int>(army.AIObjects.size()));
    AssignRandomPlayer();

    // Copies: a unit told to fight must not be able to change the lists under the loop.
    std::vector<engine::Ref<ObjProperties>> players = army.PlayerObjects;
    std::vector<engine::Ref<ObjProperties>> enemies = army.AIObjects;
    // Pairing is finished before the first unit is told to fight, so the opponents are set by
    // then. A reference can still turn null if an earlier unit's start destroys its unit, hence
    // the check inside.
    for (auto* side : {&players, &enemies}) {
        for (const engine::Ref<ObjProperties>& unit : *side) {
            if (ObjProperties* u = unit.Get()) {
                u->StartFighting();
            }
        }
    }
    OnBattleStarted.Invoke();
}

// First each player unit draws an enemy and the two are linked both ways, then enemies left over
// pick a player at random. With two players and three enemies, draws of 2 and 0 make two mutual
// pairs; enemy 1 then targets one of the players, who keeps the opponent already drawn.
void BattleReferee::AssignRandomPlayer() {
    PlayerController& army = *controller;
    for (const engine::Ref<ObjProperties>& unit : army.PlayerObjects) {
        ObjProperties* p = unit.Get();
        if (!p) {
            continue;
        }
        int drawn = RandomAI.getSequenceRandom();
        if (drawn < 0 || static_cast<size_t>(drawn) >= army.AIObjects.size()) {
            engine::Log::Error("PlayerController: no enemy to pair unit " +
                               p->GetSceneObject().Name() + " with");
            continue;
        }
        ObjProperties* e = army.AIObjects[static_cast<size_t>(drawn)].Get();
        if (!e) {
            continue;
        }
        AiOpponent = e;
        p->Opponent = e;
        e->Opponent = p;
    }
    std::vector<engine::Ref<ObjProperties>> enemies = army.AIObjects;
    for (const engine::Ref<ObjProperties>& unit : enemies) {
        if (ObjProperties* e = unit.Get()) {
            AssignRandomOpponent(*e);
        }
    }
}

void BattleReferee::AssignRandomOpponent(ObjProperties& item) {
    PlayerController& army = *controller;
    // An opponent that exists, dead or alive, is kept: the unit drops a dead one itself.
    if (item.Opponent || item.die) {
        return;
    }
    const std::vector<engine::Ref<ObjProperties>>& other =
        item._PlayerType == PlayerType::AI ? army.PlayerObjects : army.AIObjects;
    if (!other.empty()) {
        // The upper bound is excluded, so the pick is a valid index; an empty list must not get
        // here.
        int pick = engine::Random::Range(0, static_cast<int>(other.size()));
        if (ObjProperties* u = other[static_cast<size_t>(pick)].Get()) {
            temp = u;
            item.Opponent = u;
            // The link is returned only if the chosen unit is free; overwriting it would pull that
            // unit out of a fight already under way.
            if (!u->Opponent) {
                u->Opponent = &item;
            }
        }
    }
    if (Player* look = item.player.Get()) {
        look->DuringFight();
    }
}

void BattleReferee::ReportHit(const Hit& hit) {
    OnHit.Invoke(hit);
}

void BattleReferee::OnSomeoneDie(ObjProperties& item) {
    PlayerController& army = *controller;
    OnDeath.Invoke(item);
    ObjProperties* survivor = item.Opponent.Get();
    if (!survivor) {
        return;
    }
    // AssignRandomOpponent skips a unit that has an opponent, so the link to the dead unit must go
    // first. A survivor busy with someone else keeps that fight.
    if (survivor->Opponent == &item) {
        survivor->Opponent = nullptr;
    }
    // Removed before the lists are tested, so the dead unit neither keeps its army standing nor
    // can be picked as the survivor's next opponent.
    army.RemoveFromArmy(item);

    if (m_resultReported) {
        // A late death after the result changes nothing but the lists.
    } else if (army.PlayerObjects.empty()) {
        EndBattle(PlayerType::AI);
    } else if (!army.AIObjects.empty()) {
        AssignRandomOpponent(*survivor);
        if (Player* look = survivor->player.Get()) {
            look->Idle();
        }
    } else {
        EndBattle(PlayerType::Player);
    }
    item.Opponent = nullptr;
}

void BattleReferee::EndBattle(PlayerType winners) {
    PlayerController& army = *controller;
    // Set before the winners are touched, so a death during the loop or in a listener cannot end
    // the battle twice.
    m_resultReported = true;
    bool playerWon = winners == PlayerType::Player;
    // A copy: a winner told to march must not be able to change the list under the loop.
    std::vector<engine::Ref<ObjProperties>> side = playerWon ? army.PlayerObjects : army.AIObjects;
    for (const engine::Ref<ObjProperties>& unit : side) {
        ObjProperties* u = unit.Get();
        if (!u) {
            continue;
        }
        // A kinematic body is no longer pushed by forces or collisions, so the walk is not
        // disturbed by physics.
        if (engine::Rigidbody* body = u->Rb.Get()) {
            body->SetKinematic(true);
        }
        if (Player* look = u->player.Get()) {
            look->Victory();
        }
        engine::Transform* destination = nullptr;
        if (playerWon) {
            destination = GetPortalTransform();
        } else if (engine::SceneObject* finish = enemyFinishPoint.Get()) {
            destination = &finish->GetTransform();
        }
        if (destination) {
            u->SetFinalDestination(*destination);
        } else {
            engine::Log::Warning(std::string("PlayerController: no ") +
                                 (playerWon ? "portal" : "finish point") +
                                 " for the winners to walk to");
        }
    }
    // Raised even when the winners had nowhere to walk, so the level flow is not left waiting. The
    // coins are those collected up to this moment.
    OnBattleEnded.Invoke(BattleResult{winners, core::GameData::CoinsCollected});
}

// Called for each winner, but the opening starts once. The transform is returned while the portal
// is still inactive, so the winners set off without waiting the 1.5 seconds.
engine::Transform* BattleReferee::GetPortalTransform() {
    if (!portalCommand) {
        StartRoutine(OpenPortal(1.5f));
    }
    engine::SceneObject* portal = finalPortal.Get();
    return portal ? &portal->GetTransform() : nullptr;
}

engine::Routine BattleReferee::OpenPortal(float delay) {
    // Set before the wait, so only the first caller starts the opening.
    portalCommand = true;
    co_await engine::Seconds(delay);
    if (engine::SceneObject* portal = finalPortal.Get()) {
        portal->SetActive(true);
    }
}

}  // namespace battle
