#include "battle/PlayerController.h"

#include <algorithm>
#include <string>

#include "battle/GridBox.h"
#include "battle/GridController.h"
#include "battle/ObjProperties.h"
#include "battle/Player.h"
#include "core/GameData.h"
#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "services/SoundManager.h"
#include "ui/Tutorial_Control.h"

namespace battle {

engine::Ref<PlayerController> PlayerController::instance;

namespace {

void PlaySound(services::SoundType type) {
    if (services::SoundManager* sound = services::SoundManager::Instance.Get()) {
        sound->PlayOnShot(type, 1.0f);
    }
}

core::GameManager* LevelFlow(const char* forWhat) {
    core::GameManager* flow = core::GameManager::Instance.Get();
    if (!flow) {
        engine::Log::Warning(std::string("PlayerController: no level flow to ") + forWhat);
    }
    return flow;
}

bool IsBossLevel() {
    core::GameManager* flow = core::GameManager::Instance.Get();
    return flow && flow->CurrentLevel().IsBossLevel;
}

// Takes the unit out of the list; units are compared by identity, not by value.
void Remove(std::vector<engine::Ref<ObjProperties>>& army, const ObjProperties& unit) {
    std::erase_if(army, [&unit](const engine::Ref<ObjProperties>& r) { return r.Get() == &unit; });
}

}  // namespace

void PlayerController::OnCreate() {
    if (!instance) {
        instance = this;
    }
}

void PlayerController::VisitRefs(engine::RefVisitor& v) {
    Cloneable::VisitRefs(v);
    v(PlayerGrid);
    v(AiGrid);
    for (auto* list : {&ToysList_Melee, &ToysList_Projectile, &ToysList_Bosses}) {
        for (Toys& toy : *list) {
            v(toy.Toy_1);
            v(toy.Toy_2);
        }
    }
    v.All(PlayerObjects);
    v.All(AIObjects);
    v(Battle_Btn);
    v(finalPortal);
    v(enemyFinishPoint);
    v(AiOpponent);
    v(temp);
}

// ---- Spawning ----

void PlayerController::Reset() {
    if (!instance) {
        instance = this;
    }
    // Bought units gain one level every five levels, up to the top of the catalogue.
    int32_t top = static_cast<int32_t>(ToysList_Melee.size()) - 1;
    core::GameData::SpawnLevel =
        std::clamp(core::GameData::VisibleLevelId() / 5, 0, std::max(top, 0));
    AIObjects = {};
    PlayerObjects = {};
    m_resultReported = false;

    if (core::GameManager* flow = LevelFlow("read the level record from")) {
        // A copy: the bands must not change under the spawning.
        core::LevelProperties level = flow->CurrentLevel();
        if (level.IsBossLevel) {
            SpawnAi(level.Boss.MinLevel, level.Boss.MaxLevel, level.Boss.MaxHealth, true);
        } else {
            SpawnAi(level.ProjectilePlayer.MinLevel, level.ProjectilePlayer.MaxLevel,
                    level.ProjectilePlayer.MaxHealth, true);
            SpawnAi(level.MeleePlayer.MinLevel, level.MeleePlayer.MaxLevel,
                    level.MeleePlayer.MaxHealth, false);
        }
    }
    IsFighiting = false;
}

void PlayerController::LoadPlayers() {
    GridController* grid = PlayerGrid.Get();
    if (!grid) {
        engine::Log::Warning("PlayerController: no player grid to restore");
        return;
    }
    for (const engine::Ref<GridBox>& cell : grid->Grid) {
        if (GridBox* box = cell.Get()) {
            box->check();
        }
    }
    for (const engine::Ref<GridBox>& cell : grid->Grid) {
        if (GridBox* box = cell.Get()) {
            box->Load();
        }
    }
}

void PlayerController::Spawn(const Toys& toy, int index, GridBox* box, PlayerType _PlayerType,
                             bool Upgraded) {
    ObjProperties* model = toy.GetObj(_PlayerType == PlayerType::AI);
    if (model) {
        // The copy carries its level from the template.
        model->ObjLevel = index;
    }
    bool wasFree = box && !box->IsOqupied;
    if (box && !wasFree) {
        // Enlisting the unit already standing there would count it twice.
        engine::Log::Warning("PlayerController: cell " + box->GetSceneObject().Name() +
                             " is occupied; no unit spawned");
    }
    if (model && wasFree) {
        box->SpawnObj(*model, _PlayerType, toy, Upgraded);
    }
    ObjProperties* unit = wasFree && box->IsOqupied ? box->CarryObj.Get() : nullptr;
    if (unit) {
        if (_PlayerType == PlayerType::AI) {
            AIObjects.emplace_back(unit);
            unit->GetSceneObject().SetTag("AI");
        } else {
            PlayerObjects.emplace_back(unit);
            unit->GetSceneObject().SetTag("Player");
            box->Save();
        }
    }
    PlaySound(services::SoundType::Spawn);
}

void PlayerController::SpawnAi(int MinLevel, int MaxLevel, int targetTotalHealth,
                               bool isProjectile) {
    bool boss = IsBossLevel();
    const std::vector<Toys>& list =
        boss ? ToysList_Bosses : (isProjectile ? ToysList_Projectile : ToysList_Melee);
    if (list.empty()) {
        if (targetTotalHealth > 0) {
            engine::Log::Warning(std::string("PlayerController: the ") +
                                 (boss           ? "boss"
                                  : isProjectile ? "projectile"
                                                 : "melee") +
                                 " catalogue is empty; no enemy units for this band");
        }
        return;
    }
    int last = static_cast<int>(list.size()) - 1;
    int low = std::clamp(MinLevel, 0, last);
    int high = std::clamp(MaxLevel, 0, last);
    while (targetTotalHealth > 0) {
        // The upper bound is excluded; low itself when the band is a single level.
        int index = engine::Random::Range(low, high);
        const Toys& toy = list[static_cast<size_t>(index)];
        if (toy.health > targetTotalHealth) {
            break;
        }
        if (toy.health <= 0) {
            // It would never use up the budget.
            engine::Log::Error("PlayerController: catalogue entry " + std::to_string(index) +
                               " has no health; the band stops");
            break;
        }
        GridBox* cell = nullptr;
        if (GridController* grid = AiGrid.Get()) {
            cell = boss ? grid->GetMiddleBox() : grid->GetEmptyBox();
        }
        Spawn(toy, index, cell, PlayerType::AI, false);
        // Spent even when no cell was free, so a full grid still ends the band.
        targetTotalHealth -= toy.health;
    }
}

// ---- Battle ----

void PlayerController::StartFight() {
    // A battle needs both armies: without enemies there is nothing to pair with, without
    // player units the enemies never get an opponent, and neither battle could end.
    if (IsFighiting) {
        engine::Log::Warning("PlayerController: the battle has already started");
        return;
    }
    if (PlayerObjects.empty() || AIObjects.empty()) {
        engine::Log::Warning("PlayerController: a battle needs units on both sides (player " +
                             std::to_string(PlayerObjects.size()) + ", enemy " +
                             std::to_string(AIObjects.size()) + "); the battle does not start");
        return;
    }
    PlaySound(services::SoundType::BtnClick);
    if (core::GameManager* flow = LevelFlow("start the battle")) {
        flow->startGame();
    }
    for (GridController* grid : {PlayerGrid.Get(), AiGrid.Get()}) {
        if (grid) {
            grid->ActiveGrid(false);
        }
    }
    IsFighiting = true;
    RandomAI.InitilizeRandom(static_cast<int>(AIObjects.size()));
    AssignRandomPlayer();

    // Copies: a unit told to fight must not be able to change the lists under the loop.
    std::vector<engine::Ref<ObjProperties>> players = PlayerObjects;
    std::vector<engine::Ref<ObjProperties>> enemies = AIObjects;
    for (auto* army : {&players, &enemies}) {
        for (const engine::Ref<ObjProperties>& unit : *army) {
            if (ObjProperties* u = unit.Get()) {
                u->StartFighting();
            }
        }
    }
    if (core::GameData::Tutorial() == 0) {
        core::GameManager* flow = core::GameManager::Instance.Get();
        if (ui::Tutorial_Control* tutorial = flow ? flow->tutorial.Get() : nullptr) {
            tutorial->OnBattleTutorialCompleted();
        } else {
            engine::Log::Warning("PlayerController: no tutorial to mark finished");
        }
    }
}

void PlayerController::AssignRandomPlayer() {
    for (const engine::Ref<ObjProperties>& unit : PlayerObjects) {
        ObjProperties* p = unit.Get();
        if (!p) {
            continue;
        }
        int drawn = RandomAI.getSequenceRandom();
        if (drawn < 0 || static_cast<size_t>(drawn) >= AIObjects.size()) {
            engine::Log::Error("PlayerController: no enemy to pair unit " +
                               p->GetSceneObject().Name() + " with");
            continue;
        }
        ObjProperties* e = AIObjects[static_cast<size_t>(drawn)].Get();
        if (!e) {
            continue;
        }
        AiOpponent = e;
        p->Opponent = e;
        e->Opponent = p;
    }
    std::vector<engine::Ref<ObjProperties>> enemies = AIObjects;
    for (const engine::Ref<ObjProperties>& unit : enemies) {
        if (ObjProperties* e = unit.Get()) {
            AssignRandomOpponent(*e);
        }
    }
}

void PlayerController::AssignRandomOpponent(ObjProperties& item) {
    // An opponent that exists, dead or alive, is kept: the unit drops a dead one itself.
    if (item.Opponent || item.die) {
        return;
    }
    const std::vector<engine::Ref<ObjProperties>>& other =
        item._PlayerType == PlayerType::AI ? PlayerObjects : AIObjects;
    if (!other.empty()) {
        int pick = engine::Random::Range(0, static_cast<int>(other.size()));
        if (ObjProperties* u = other[static_cast<size_t>(pick)].Get()) {
            temp = u;
            item.Opponent = u;
            if (!u->Opponent) {
                u->Opponent = &item;
            }
        }
    }
    if (Player* look = item.player.Get()) {
        look->DuringFight();
    }
}

void PlayerController::OnSomeoneDie(ObjProperties& item) {
    ObjProperties* survivor = item.Opponent.Get();
    if (!survivor) {
        return;
    }
    if (survivor->Opponent == &item) {
        survivor->Opponent = nullptr;
    }
    Remove(item._PlayerType == PlayerType::AI ? AIObjects : PlayerObjects, item);

    if (m_resultReported) {
        // A late death after the result changes nothing but the lists.
    } else if (PlayerObjects.empty()) {
        EndBattle(PlayerType::AI);
    } else if (!AIObjects.empty()) {
        AssignRandomOpponent(*survivor);
        if (Player* look = survivor->player.Get()) {
            look->Idle();
        }
    } else {
        EndBattle(PlayerType::Player);
    }
    item.Opponent = nullptr;
}

void PlayerController::EndBattle(PlayerType winners) {
    m_resultReported = true;
    bool playerWon = winners == PlayerType::Player;
    std::vector<engine::Ref<ObjProperties>> army = playerWon ? PlayerObjects : AIObjects;
    for (const engine::Ref<ObjProperties>& unit : army) {
        ObjProperties* u = unit.Get();
        if (!u) {
            continue;
        }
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
    if (core::GameManager* flow = LevelFlow("report the result to")) {
        if (playerWon) {
            flow->LvlComplete();
        } else {
            flow->LvlFail();
        }
    }
}

engine::Transform* PlayerController::GetPortalTransform() {
    if (!portalCommand) {
        StartRoutine(OpenPortal(1.5f));
    }
    engine::SceneObject* portal = finalPortal.Get();
    return portal ? &portal->GetTransform() : nullptr;
}

engine::Routine PlayerController::OpenPortal(float delay) {
    // Set before the wait, so only the first caller starts the opening.
    portalCommand = true;
    co_await engine::Seconds(delay);
    if (engine::SceneObject* portal = finalPortal.Get()) {
        portal->SetActive(true);
    }
}

}  // namespace battle
