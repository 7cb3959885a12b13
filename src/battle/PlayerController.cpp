#include "battle/PlayerController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "battle/CharacterEvolution.h"
#include "battle/FixedTouchField.h"
#include "battle/GridBox.h"
#include "battle/GridController.h"
#include "battle/ObjProperties.h"
#include "battle/Player.h"
#include "core/GameData.h"
#include "core/GameManager.h"
#include "engine/Camera.h"
#include "engine/CameraShake.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "platform/AdService.h"
#include "services/ParticleManager.h"
#include "services/SoundManager.h"
#include "ui/Tutorial_Control.h"
#include "ui/UI_NewUnlock.h"

namespace battle {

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

ui::Tutorial_Control* Tutorial() {
    core::GameManager* flow = core::GameManager::Instance.Get();
    ui::Tutorial_Control* tutorial = flow ? flow->tutorial.Get() : nullptr;
    if (!tutorial) {
        engine::Log::Warning("PlayerController: no tutorial to tell");
    }
    return tutorial;
}

void Shake(float intensity, float duration) {
    core::GameManager* flow = core::GameManager::Instance.Get();
    if (engine::CameraShake* shake = flow ? flow->MMCam.Get() : nullptr) {
        shake->Shake(intensity, duration);
    }
}

void Effect(services::ParticleType type, const engine::Vec3& position) {
    if (services::ParticleManager* particles = services::ParticleManager::Instance.Get()) {
        particles->spawnParticles(type, position, engine::Vec3::Zero(), nullptr);
    }
}

void SetShown(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* o = object.Get()) {
        o->SetActive(shown);
    }
}

void SetInteractable(const engine::Ref<engine::SceneObject>& object, bool interactable) {
    if (engine::SceneObject* o = object.Get()) {
        if (engine::Button* button = o->GetComponent<engine::Button>()) {
            button->interactable = interactable;
        }
    }
}

// The price of the next unit of a family: the base for the first, then the count times one
// and a half bases, in single precision and rounded down.
int32_t PriceOf(int32_t count, int64_t base) {
    double price = count == 0
                       ? static_cast<double>(base)
                       : std::floor(static_cast<float>(count * 1.5f) * static_cast<float>(base));
    return static_cast<int32_t>(std::min(price, static_cast<double>(INT32_MAX)));
}

// Two units merge when they are of one family and one level.
bool Equal(const ObjProperties& a, const ObjProperties& b) {
    return a.ObjLevel == b.ObjLevel && a._PlayerWeapon == b._PlayerWeapon;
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
    for (auto* r :
         {&SpawnMelee_Btn, &SpawnProjectile_Btn, &FreeSpawnMelee_Btn, &FreeSpawnProjectile_Btn}) {
        v(*r);
    }
    v(SpawnPrizeMelee_Text);
    v(SpawnPrizeProjectile_Text);
    v(Cam);
    v(PlacementGrid);
    v(PlacementGridGreen);
    v(PlacementGridRed);
    v(PickedObj);
    v(LastSelectedBox);
    v(grid);
    v(NewUnlockPanel);
    v.All(m_reservedCells);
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

void PlayerController::OnStart() {
    core::GameManager* flow = LevelFlow("take the touch camera from");
    Cam = flow ? flow->MainCamera : engine::Ref<engine::Camera>();
    PickedObj = nullptr;
    grid = nullptr;
    LastSelectedBox = nullptr;
    if (core::GameData::Tutorial() != 0) {
        UpdateUI();
        LoadPlayers();
        // The restored units may have filled the grid.
        RefreshBuyAvailability();
        return;
    }
    // The first run: coins to spare and a free unit for the tutorial's first merge. A grid
    // saved by an unfinished tutorial is not restored; the next save overwrites it.
    core::GameData::SetCoins(FirstRunCoins);
    SpawnMeleeToy(false);
    if (engine::Text* label = SpawnPrizeMelee_Text.Get()) {
        label->text = "Get";
    }
}

void PlayerController::OnUpdate() {
    if (!IsFighiting) {
        ControllPlayer();
    }
}

void PlayerController::SpawnMeleeToy(bool flag) {
    SpawnToy(false, flag);
}

void PlayerController::SpawnProjectileToy(bool flag) {
    SpawnToy(true, flag);
}

void PlayerController::SpawnToy(bool projectile, bool flag) {
    const std::vector<Toys>& list = projectile ? ToysList_Projectile : ToysList_Melee;
    const int32_t level = core::GameData::SpawnLevel;
    const char* family = projectile ? "projectile" : "melee";
    if (level < 0 || static_cast<size_t>(level) >= list.size()) {
        engine::Log::Error(std::string("PlayerController: no ") + family +
                           " catalogue entry for level " + std::to_string(level) +
                           "; nothing bought");
        return;
    }
    // Looked for before anything is charged: coins paid for a unit without a cell are lost.
    GridBox* cell = EmptyPlayerCell();
    if (!cell) {
        engine::Log::Warning(std::string("PlayerController: the player's grid is full; the ") +
                             family + " purchase is refused");
        RefreshBuyAvailability();
        return;
    }
    const bool tutorialDone = core::GameData::Tutorial() != 0;
    if (flag && tutorialDone) {
        int32_t price = projectile ? SpawningPrize_Projectile : SpawningPrize_Melee;
        core::GameData::SetCoins(core::GameData::Coins() - price);
    }
    if (core::GameManager* flow = core::GameManager::Instance.Get()) {
        flow->UpdateCoinText();
    }
    Shake(1.5f, 0.25f);
    engine::Vec3 at = cell->GetTransform().Position();
    if (!projectile) {
        at.y += 0.5f;
    }
    Effect(services::ParticleType::Spawn, at);
    Spawn(list[static_cast<size_t>(level)], level, cell, PlayerType::Player, false);
    (projectile ? SpawnedCount_Projectile : SpawnedCount_Melee) += 1;
    UpdateUI();
    if (!tutorialDone && flag) {
        if (ui::Tutorial_Control* tutorial = Tutorial()) {
            tutorial->OnSpawnTutorialCompleted();
        }
    }
    PlaySound(services::SoundType::BtnClick);
}

void PlayerController::SpawnWithVideo(bool IsProjectile) {
    if (!EmptyPlayerCell()) {
        // The video would be watched for a unit that has nowhere to stand.
        engine::Log::Warning("PlayerController: the player's grid is full; no video requested");
        RefreshBuyAvailability();
        return;
    }
    PlaySound(services::SoundType::BtnClick);
    // The reward may come after a reload; it then finds no controller and does nothing.
    engine::Ref<PlayerController> self = this;
    std::function<void()> reward = [self, IsProjectile] {
        if (PlayerController* pc = self.Get()) {
            if (IsProjectile) {
                pc->SpawnProjectileToy(false);
            } else {
                pc->SpawnMeleeToy(false);
            }
        }
    };
    platform::AdService::Current().ShowRewarded(
        std::move(reward), IsProjectile ? "Video_Spawn_Projectile" : "Video_Spawn_Melee");
}

void PlayerController::UpdateUI() {
    // A damaged save must not make prices negative.
    int64_t shown = std::max<int64_t>(core::GameData::VisibleLevelId(), 0) + 1;
    int64_t base = static_cast<int64_t>(BasePrice) * shown;
    SpawningPrize_Melee = PriceOf(SpawnedCount_Melee, base);
    SpawningPrize_Projectile = PriceOf(SpawnedCount_Projectile, base);
    // The first melee unit of every level is always affordable.
    if (SpawnedCount_Melee == 0 && core::GameData::Coins() < SpawningPrize_Melee) {
        core::GameData::SetCoins(SpawningPrize_Melee);
    }
    if (core::GameManager* flow = core::GameManager::Instance.Get()) {
        flow->UpdateCoinText();
    }
    const int32_t coins = core::GameData::Coins();
    auto refresh = [coins](const engine::Ref<engine::SceneObject>& paid,
                           const engine::Ref<engine::SceneObject>& video,
                           const engine::Ref<engine::Text>& label, int32_t price) {
        bool canPay = coins >= price;
        SetShown(paid, canPay);
        SetShown(video, !canPay);
        if (engine::Text* text = label.Get(); canPay && text) {
            text->text = core::GameData::Sortrn(static_cast<float>(price));
        }
    };
    refresh(SpawnProjectile_Btn, FreeSpawnProjectile_Btn, SpawnPrizeProjectile_Text,
            SpawningPrize_Projectile);
    refresh(SpawnMelee_Btn, FreeSpawnMelee_Btn, SpawnPrizeMelee_Text, SpawningPrize_Melee);
    RefreshBuyAvailability();
}

void PlayerController::RefreshBuyAvailability() {
    bool room = EmptyPlayerCell() != nullptr;
    for (const auto* button :
         {&SpawnMelee_Btn, &SpawnProjectile_Btn, &FreeSpawnMelee_Btn, &FreeSpawnProjectile_Btn}) {
        SetInteractable(*button, room);
    }
}

bool PlayerController::IsReserved(const GridBox& cell) const {
    return std::any_of(m_reservedCells.begin(), m_reservedCells.end(),
                       [&cell](const engine::Ref<GridBox>& r) { return r.Get() == &cell; });
}

GridBox* PlayerController::EmptyPlayerCell() const {
    GridController* cells = PlayerGrid.Get();
    if (!cells) {
        return nullptr;
    }
    const ObjProperties* held = PickedObj.Get();
    const GridBox* home = held ? held->ParentGridBox.Get() : nullptr;
    for (const engine::Ref<GridBox>& ref : cells->Grid) {
        GridBox* box = ref.Get();
        if (box && !box->IsOqupied && box != home && !IsReserved(*box)) {
            return box;
        }
    }
    return nullptr;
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

// ---- Drag, drop and merge ----

void PlayerController::ControllPlayer() {
    engine::Camera* camera = Cam.Get();
    if (!FixedTouchField::Pressed || !camera) {
        DropObj();
        return;
    }
    ray = camera->ScreenPointToRay(engine::Input::PointerPosition());
    if (!engine::Physics::Raycast(ray, hit, INFINITY, Layer) || !hit.transform) {
        DropObj();
        return;
    }
    engine::Transform& met = *hit.transform;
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
        if (!PickedObj) {
            PickedObj = cell->PickObj();
        }
        if (ObjProperties* held = PickedObj.Get()) {
            const ObjProperties* there = cell->IsOqupied ? cell->CarryObj.Get() : nullptr;
            bool allowed = there ? Equal(*there, *held) : !IsReserved(*cell);
            GridColor(allowed);
        }
    }
    if (ObjProperties* held = PickedObj.Get()) {
        held->GetTransform().SetPosition(hit.point + ObjDragOffset);
    }
}

void PlayerController::DropObj() {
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
    if (held) {
        if (target && target->IsOqupied) {
            ObjProperties* there = target->CarryObj.Get();
            if (there && Equal(*there, *held)) {
                StartRoutine(MergeObject(target, held));
            } else {
                ReturnHome(*held);
            }
        } else if (target && !IsReserved(*target)) {
            if (ui::Tutorial_Control* tutorial = Tutorial()) {
                tutorial->AnimateHand();
            }
            target->DropObj(*held);
        } else {
            ReturnHome(*held);
        }
    }
    SaveGrid();
}

void PlayerController::ReturnHome(ObjProperties& unit) {
    GridBox* home = unit.ParentGridBox.Get();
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
    Remove(PlayerObjects, unit);
    engine::World::Current().Destroy(&unit.GetSceneObject());
}

void PlayerController::SaveGrid() {
    if (GridController* cells = PlayerGrid.Get()) {
        for (const engine::Ref<GridBox>& ref : cells->Grid) {
            if (GridBox* box = ref.Get()) {
                box->Save();
            }
        }
    }
}

void PlayerController::GridColor(bool action) {
    if (engine::Transform* green = PlacementGridGreen.Get()) {
        green->GetSceneObject().SetActive(action);
    }
    if (engine::Transform* red = PlacementGridRed.Get()) {
        red->GetSceneObject().SetActive(!action);
    }
}

GridBox* PlayerController::PlayerCellAt(engine::Transform& cellTransform) const {
    GridController* cells = PlayerGrid.Get();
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

bool PlayerController::CheckForPlayerID(int id) {
    engine::PrefStore& prefs = engine::World::Current().Prefs();
    return prefs.HasKey("NewPlayerID_" + std::to_string(id)) ||
           prefs.HasKey(CharacterEvolution::EvolvedKey(id));
}

void PlayerController::ShowSpawnButtons(bool shown) {
    if (core::GameManager* flow = LevelFlow("show or hide the spawn buttons of")) {
        SetShown(flow->SpawnBtnGroup, shown);
    }
}

engine::Routine PlayerController::MergeObject(engine::Ref<GridBox> _Box,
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
    const int meleeCount = static_cast<int>(ToysList_Melee.size());
    const int projectileCount = static_cast<int>(ToysList_Projectile.size());
    const int level = std::clamp(picked->ObjLevel + 1, 0, std::max(meleeCount - 1, 0));
    const bool melee = picked->_PlayerWeapon == PlayerWeapon::Melee;
    Remove(PlayerObjects, *picked);
    Remove(PlayerObjects, *target);

    // Where the unlock camera would look at the merged unit from.
    engine::Vec3 camPosition;
    engine::Vec3 camRotation;
    if (engine::Transform* camPoint = target->unlockCamTransform.Get()) {
        camPosition = camPoint->Position();
        camRotation = camPoint->EulerAngles();
    }
    engine::World& world = engine::World::Current();
    world.Destroy(&picked->GetSceneObject());

    // Both the level and the identity stop at the top of the catalogue.
    int ID = picked->UniquePlayerID + 1;
    if (melee && ID >= meleeCount) {
        ID = std::clamp(ID, 0, std::max(meleeCount - 1, 0));
    } else if (!melee && ID >= projectileCount + 10) {
        ID = std::clamp(ID, 10, std::max(projectileCount + 9, 10));
    }

    const bool tutorialDone = core::GameData::Tutorial() != 0;
    if (!tutorialDone) {
        if (ui::Tutorial_Control* tutorial = Tutorial()) {
            tutorial->OnObjectsMerged();
        }
    }
    // As the panel does when it closes: the buttons come back, or the tutorial moves on.
    auto afterPanel = [this, tutorialDone] {
        if (tutorialDone) {
            ShowSpawnButtons(true);
        } else if (ui::Tutorial_Control* tutorial = Tutorial()) {
            tutorial->FirstMergeDone();
        }
    };

    const bool newCharacter = !CheckForPlayerID(ID);
    if (!newCharacter) {
        afterPanel();
        box->PickObj();
        world.Destroy(&target->GetSceneObject());
        AllowMerge = true;
    } else {
        upgraded = true;
        // Free until the merged unit arrives, but promised to it.
        m_reservedCells.emplace_back(box);
        ui::UI_NewUnlock* panel = NewUnlockPanel.Get();
        if (!panel) {
            engine::Log::Warning("PlayerController: no new unlock panel; the merge goes on");
            box->PickObj();
            world.Destroy(&target->GetSceneObject());
            afterPanel();
            AllowMerge = true;
        } else if ((camPosition - engine::Vec3::Zero()).SqrMagnitude() < 1e-10f) {
            box->PickObj();
            world.Destroy(&target->GetSceneObject());
            panel->ShowNewUnlockPanel(ID);
        } else {
            ShowSpawnButtons(false);
            box->PickObj();
            // The panel's transition shrinks the unit away and destroys it.
            panel->ShowNewUnlockPanel(ID, camPosition, camRotation, target->GetSceneObject());
        }
        world.Prefs().SetInt("NewPlayerID_" + std::to_string(ID), 1);
    }
    PlaySound(services::SoundType::merge);

    if (!AllowMerge) {
        co_await engine::Until([this] { return AllowMerge; });
    }
    std::erase_if(m_reservedCells,
                  [&_Box](const engine::Ref<GridBox>& r) { return !r || r == _Box; });
    box = _Box.Get();
    if (!box) {
        co_return;
    }
    const engine::Vec3 at = box->GetTransform().Position();
    if (!newCharacter) {
        Shake(2.5f, 0.5f);
        Effect(services::ParticleType::MergeDecal, at);
    }
    const std::vector<Toys>& list = melee ? ToysList_Melee : ToysList_Projectile;
    if (static_cast<size_t>(level) < list.size()) {
        Spawn(list[static_cast<size_t>(level)], level, box, PlayerType::Player, newCharacter);
    } else {
        engine::Log::Error("PlayerController: no catalogue entry for the merged level " +
                           std::to_string(level));
    }
    upgraded = false;
    Effect(services::ParticleType::Merge, at);
    RefreshBuyAvailability();
}

void PlayerController::UpgradePlayers(int ItemNum) {
    bool lost = false;
    for (size_t i = 0; i < PlayerObjects.size(); ++i) {
        ObjProperties* unit = PlayerObjects[i].Get();
        if (!unit || unit->UniquePlayerID != ItemNum) {
            continue;
        }
        const bool melee = unit->_PlayerWeapon == PlayerWeapon::Melee;
        const std::vector<Toys>& list = melee ? ToysList_Melee : ToysList_Projectile;
        const int index = melee ? ItemNum : ItemNum - 10;
        GridBox* cell = unit->ParentGridBox.Get();
        ObjProperties* model = index >= 0 && static_cast<size_t>(index) < list.size()
                                   ? list[static_cast<size_t>(index)].Toy_2.Get()
                                   : nullptr;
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
        cell->IsOqupied = false;
        cell->CarryObj = nullptr;
        const Toys& entry = list[static_cast<size_t>(index)];
        model->ObjLevel = index;
        cell->SpawnObj(*model, PlayerType::Player, entry, false);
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
