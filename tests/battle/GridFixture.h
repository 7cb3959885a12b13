/*
 * Builds a complete battle scene in code, so that a test can run it frame by frame through the
 * headless host. The GridFixture constructor makes the unit templates, services, grids,
 * destinations and controller in that order, because each step uses pointers or lists left by
 * earlier ones. Scene objects move into the world and are then reached by raw pointer, while the
 * templates stay owned by the fixture. A test places units through the controller, advances time,
 * and reads the outcome from recorders, the announcement lists or the probes. Physics layers are
 * global state, set up by the constructor and reset by the destructor.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/ArmyBuilder.h"
#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/CharacterEvolution.h"
#include "battle/ExplodingProjectile.h"
#include "battle/GridBox.h"
#include "battle/GridController.h"
#include "battle/GridDragger.h"
#include "battle/MeleeAttacker.h"
#include "battle/ObjProperties.h"
#include "battle/Player.h"
#include "battle/PlayerController.h"
#include "battle/ProjectileAttacker.h"
#include "battle/Toys.h"
#include "core/GameData.h"
#include "core/LevelProperties.h"
#include "engine/EventRecorder.h"
#include "engine/HeadlessHost.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Image.h"
#include "platform/AdService.h"
#include "services/ParticleManager.h"
#include "services/SoundManager.h"

namespace battletest {

using battle::ObjProperties;
using battle::PlayerType;
using battle::PlayerWeapon;

// Records the animation calls a unit receives, in order.
class ProbePlayer : public engine::Cloneable<ProbePlayer, battle::Player> {
public:
    // Holds one entry per call, repeats included, so a test can check how often a cue came as well
    // as its order.
    std::vector<std::string> calls;

    void Idle() override { calls.push_back("Idle"); }
    void DuringFight() override { calls.push_back("DuringFight"); }
    void StartAttacking() override { calls.push_back("StartAttacking"); }
    void StopAttacking() override { calls.push_back("StopAttacking"); }
    void Die() override { calls.push_back("Die"); }
    void Victory() override { calls.push_back("Victory"); }
};

// Records the game time of every activation of its object.
class EnableProbe : public engine::Cloneable<EnableProbe> {
public:
    // Game time in the engine's seconds, one entry per activation; an empty list means that the
    // object was never switched on.
    std::vector<double> enabledAt;

    void OnEnable() override { enabledAt.push_back(engine::Time::GameTime()); }
};

// How the units of a fixture look and fight: a probe that only records, or the game's own
// attackers (with projectiles) for real battles.
enum class Look { Probe, Attackers };

// The defaults describe two grids of three by three cells, probe units, no physics and an army
// that is not spawned yet. A test names just the fields it wants to differ.
struct FixtureOptions {
    // The level record the army is built for: bands that spend nothing, unless a test brings
    // its own.
    core::LevelProperties level = {};
    // The controller's Reset runs once the field is built, as the level flow's reset runs it;
    // otherwise tests call it (or SpawnAi) themselves.
    bool resetArmy = false;
    // Notes what the army announces (see GridFixture::announced).
    bool recordEvents = true;
    // Adds the PhysicsWorld subsystem and a ground box. Without it the units still carry bodies
    // and colliders, but the fixture adds no subsystem to simulate them.
    bool physics = false;
    // Applies to the whole catalogue, since it is read while the templates are built; changing it
    // later has no effect on them.
    Look look = Look::Probe;
    int enemyCells = 9;
    int playerCells = 9;
    // Cells per row; rows run away from the other grid.
    int columns = 3;
    // Seeds the engine's random source before anything is built, so random draws made during
    // construction repeat for the same seed too.
    uint64_t seed = 1;
    // Values in the store before the scene is built, as an earlier run would have left them.
    std::map<std::string, int32_t> save = {};
    // The ad service of the fixture's world, installed before the scene is built.
    platform::AdService* ads = nullptr;
};

// The three numbers share one type, so a swapped argument compiles silently: the order is lowest
// level, highest level, then health.
inline core::LevelsData Band(int32_t minLevel, int32_t maxLevel, int32_t maxHealth) {
    core::LevelsData band;
    band.MinLevel = minLevel;
    band.MaxLevel = maxLevel;
    band.MaxHealth = maxHealth;
    return band;
}

// The boss band is zeroed explicitly and IsBossLevel keeps the record's default.
inline core::LevelProperties NormalLevel(core::LevelsData projectile, core::LevelsData melee) {
    core::LevelProperties level;
    level.ProjectilePlayer = projectile;
    level.MeleePlayer = melee;
    level.Boss = Band(0, 0, 0);
    return level;
}

// Starts from a normal level with wide bands, levels 0 to 8 and 5000 health for both families,
// then replaces the zeroed boss band and raises the flag. The order matters, because NormalLevel
// returns a fresh record.
inline core::LevelProperties BossLevel(core::LevelsData boss) {
    core::LevelProperties level = NormalLevel(Band(0, 8, 5000), Band(0, 8, 5000));
    level.Boss = boss;
    level.IsBossLevel = true;
    return level;
}

// Physics layers and collision pairs as the game's data sets them up.
inline void DefineGameLayers() {
    // Starts from an empty table, as the definitions are static and may still hold what an earlier
    // test set up.
    engine::PhysicsLayers::Reset();
    // The position in this list is the layer's number, so Ground is 1, Projectile is 6 and Portal
    // is 8. The loop below has the length written out as 10 and must change along with the list.
    const char* names[] = {
        "Default",      "Ground",     "Ally_Tesskar", "Enemy_Tesskar", "Ally_Vorbin",
        "Enemy_Vorbin", "Projectile", "GridPoint",    "Portal",        "FX"};
    for (int i = 0; i < 10; ++i) {
        engine::PhysicsLayers::Define(i, names[i]);
    }
    // Switches every combination off first, including layers that have no name here, so that the
    // pairs listed below are the complete set that collides whatever the table's defaults are.
    for (int a = 0; a < engine::PhysicsLayers::Count; ++a) {
        for (int b = 0; b < engine::PhysicsLayers::Count; ++b) {
            engine::PhysicsLayers::SetCollision(a, b, false);
        }
    }
    // Each combination appears once, in one order. Portal is paired with the two Ally layers and
    // with neither Enemy layer. Ground, Projectile, GridPoint and FX appear in no pair, so they
    // collide with nothing through this table.
    const char* pairs[][2] = {{"Default", "Default"},
                              {"Ally_Tesskar", "Enemy_Tesskar"},
                              {"Ally_Tesskar", "Enemy_Vorbin"},
                              {"Ally_Vorbin", "Enemy_Tesskar"},
                              {"Ally_Vorbin", "Enemy_Vorbin"},
                              {"Ally_Tesskar", "Ally_Tesskar"},
                              {"Ally_Tesskar", "Ally_Vorbin"},
                              {"Ally_Vorbin", "Ally_Vorbin"},
                              {"Enemy_Tesskar", "Enemy_Tesskar"},
                              {"Enemy_Tesskar", "Enemy_Vorbin"},
                              {"Enemy_Vorbin", "Enemy_Vorbin"},
                              {"Portal", "Ally_Tesskar"},
                              {"Portal", "Ally_Vorbin"}};
    for (const auto& pair : pairs) {
        engine::PhysicsLayers::SetCollision(engine::PhysicsLayers::NameToLayer(pair[0]),
                                            engine::PhysicsLayers::NameToLayer(pair[1]), true);
    }
}

// A battlefield built in code: both grids (player cells "Cell_0".."Cell_8", enemy cells
// "Enemy_0".. with cell 5 in the middle), a catalogue of unit templates, the army controller
// and the services the units call. What the army announces is noted in `announced`. Construct
// it inside the test: it owns the world, which becomes current.
class GridFixture {
public:
    // Health and damage per catalogue level.
    static constexpr int32_t MeleeHealth[] = {100, 160, 270, 450, 740, 1220, 2020, 3330};
    // Runs parallel to MeleeHealth: the same index describes one catalogue entry. Index 2, for
    // example, gives a melee unit with 270 health and 51 damage.
    static constexpr int32_t MeleeDamage[] = {20, 32, 51, 82, 131, 210, 336, 537};
    static constexpr int32_t ProjectileHealth[] = {80, 130, 215, 360, 590, 975, 1615, 2665};
    static constexpr int32_t ProjectileDamage[] = {25, 40, 64, 102, 164, 262, 420, 671};
    // Bosses have no damage table; BuildCatalogue takes a fifth of the health, which gives 200 and
    // 400.
    static constexpr int32_t BossHealth[] = {1000, 2000};
    // Bounds the loop that reads the four tables above, so it must not exceed the length of the
    // shortest one.
    static constexpr int Levels = 8;

    // The options are moved into the fixture, and the builders read them from m_options. The world
    // and host are members declared earlier, so both exist before this body runs.
    explicit GridFixture(FixtureOptions options = {}) : m_options(std::move(options)) {
        engine::Random::Seed(m_options.seed);
        if (m_options.ads) {
            platform::AdService::SetCurrent(m_options.ads);
        }
        // Has to precede the builders, which look layers up by name with NameToLayer while they
        // create objects.
        DefineGameLayers();
        if (m_options.physics) {
            world.AddSubsystem<engine::PhysicsWorld>();
        }
        // Written before the controller and services exist, so whatever they load while being set
        // up already sees these values.
        for (const auto& [key, value] : m_options.save) {
            world.Prefs().SetInt(key, value);
        }
        // The projectile template comes first because the catalogue's thrower units store a
        // pointer to it. The controller comes after the catalogue, grids and destinations, since
        // it takes references to all three.
        BuildProjectileTemplate();
        BuildCatalogue();
        BuildServices();
        playerGrid = &BuildGrid("PlayerGrid", {0, 0, -5}, -1, m_options.playerCells, "Cell_");
        aiGrid = &BuildGrid("EnemyGrid", {0, 0, 5}, 1, m_options.enemyCells, "Enemy_");
        BuildDestinations();
        BuildController();
        // The ground box is 1 high and centred at -0.55, so its top lies at -0.05, just under the
        // cells at 0.02 and clear of units standing at height 0.
        if (m_options.physics) {
            auto ground = engine::SceneObject::Create("Ground");
            ground->SetLayer(engine::PhysicsLayers::NameToLayer("Ground"));
            ground->GetTransform().SetLocalPosition({0, -0.55f, 0});
            ground->AddComponent<engine::BoxCollider>().size = {40, 1, 60};
            world.Add(std::move(ground));
        }
        // Listeners are attached before the reset below, so that anything the army announces while
        // it is being reset is noted as well.
        if (m_options.recordEvents) {
            RecordEvents();
        }
        if (m_options.resetArmy) {
            controller->Reset();
        }
    }

    // The body of a destructor runs before the members are destroyed, so the layer table is
    // cleared while the world still exists. This keeps one test's layers from reaching the next.
    ~GridFixture() { engine::PhysicsLayers::Reset(); }

    // Copying is ruled out because the listeners capture this fixture's address and the raw
    // pointers below lead into its own world.
    GridFixture(const GridFixture&) = delete;
    GridFixture& operator=(const GridFixture&) = delete;

    // Uses at(), so an index outside the grid throws instead of reading past the end; with the
    // default nine cells the valid range is 0 to 8.
    battle::GridBox& PlayerCell(int i) { return *playerGrid->Grid.at(static_cast<size_t>(i)); }
    battle::GridBox& EnemyCell(int i) { return *aiGrid->Grid.at(static_cast<size_t>(i)); }

    // Reads the controller's lists rather than the fixture's copies, so a test that edits the
    // controller's catalogue places units from the edited one. Boss entries cannot be reached
    // here, as any weapon other than melee yields the projectile list.
    const std::vector<battle::Toys>& List(PlayerWeapon weapon) const {
        return weapon == PlayerWeapon::Melee ? controller->ToysList_Melee
                                             : controller->ToysList_Projectile;
    }

    // A unit placed through the army controller, as the game places them; null when none was
    // created.
    ObjProperties* Place(PlayerType side, PlayerWeapon weapon, int level, battle::GridBox& cell) {
        // The level is used twice: it selects the catalogue entry, throwing when it is out of
        // range, and it is passed on as the unit's level.
        controller->Spawn(List(weapon).at(static_cast<size_t>(level)), level, &cell, side, false);
        // The result is read back from the cell, not from Spawn. If the cell was occupied
        // beforehand, a non-null result does not prove that a new unit was made.
        return cell.IsOqupied ? cell.CarryObj.Get() : nullptr;
    }
    ObjProperties* PlacePlayer(PlayerWeapon weapon, int level, int cell) {
        return Place(PlayerType::Player, weapon, level, PlayerCell(cell));
    }
    ObjProperties* PlaceEnemy(PlayerWeapon weapon, int level, int cell) {
        return Place(PlayerType::AI, weapon, level, EnemyCell(cell));
    }

    // The cast is unchecked, so this is valid only for fixtures built with Look::Probe; with
    // Look::Attackers the unit's player is a different class.
    static ProbePlayer& Probe(const ObjProperties& unit) {
        return *static_cast<ProbePlayer*>(unit.player.Get());
    }

    // Counts over the whole recording, so a test interested in one phase has to compare the counts
    // before and after it.
    int Cues(services::SoundType type) const {
        const auto& played = soundRequests.Values();
        return static_cast<int>(std::count_if(played.begin(), played.end(),
                                              [type](const auto& c) { return c.type == type; }));
    }

    // The announcements noted so far that start with `prefix`.
    std::vector<std::string> Announced(const std::string& prefix) const {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. "death:" returns every noted death in order, and "merge:" returns the three
        // kinds of merge notes together.
        std::vector<std::string> out;
        for (const std::string& a : announced) {
            if (a.rfind(prefix, 0) == 0) {
                out.push_back(a);
            }
        }
        return out;
    }

    // Time moves only through the host, so nothing in the scene advances between these calls.
    void Frames(int n) { host.StepFrames(n); }
    void Seconds(double s) { host.AdvanceSeconds(s); }
    double Now() const { return engine::Time::GameTime(); }

    // Declared first on purpose: the host below is constructed from it, and since members are
    // destroyed in reverse order, the world outlives the host, the recorders and the unit
    // templates.
    engine::World world;
    engine::HeadlessHost host{world};
    // These pointers do not own anything. The constructor fills them in, and they stay valid only
    // while the world keeps the objects.
    battle::GridController* playerGrid = nullptr;
    battle::GridController* aiGrid = nullptr;
    battle::PlayerController* controller = nullptr;
    services::SoundManager* sound = nullptr;
    engine::SceneObject* portal = nullptr;
    EnableProbe* portalProbe = nullptr;
    engine::SceneObject* finishPoint = nullptr;
    // What the services were asked for since the scene was built, in order.
    engine::EventRecorder<services::SoundManager::Cue> soundRequests;
    engine::EventRecorder<services::ParticleManager::Request> effectRequests;
    // What the army announced, in order: "started", "result:Player 45000" (winner and
    // earnings), "death:<unit>", "bought:melee paid" or "bought:projectile free", "placed",
    // "merge:started", "merge:no panel", "merge:transition".
    std::vector<std::string> announced;
    // The balance each time the shop said it had changed.
    std::vector<int32_t> coinsAnnounced;

private:
    // Builds one unmanaged template. Every pointer stored in `op` leads to a part of the same
    // object, except the projectile, which all throwers share.
    std::unique_ptr<engine::SceneObject> MakeUnit(const std::string& name, PlayerWeapon weapon,
                                                  int identity, bool boss) {
        auto root = engine::SceneObject::Create(name);
        auto& op = root->AddComponent<ObjProperties>();
        op._PlayerWeapon = weapon;
        op.UniquePlayerID = identity;
        op.IsBoss = boss;
        op.Scale = {0.8f, 0.8f, 0.8f};
        op.enemyHealthBar = "bar_red";
        auto& body = root->AddComponent<engine::Rigidbody>();
        op.Rb = &body;
        auto& shape = root->AddComponent<engine::CapsuleCollider>();
        // Wide enough that two units touch before they come within the stop distance.
        shape.radius = 0.4f;
        // The centre sits at half the height, 0.8 of 1.6, so the capsule rises from the unit's
        // origin instead of straddling it.
        shape.height = 1.6f;
        shape.center = {0, 0.8f, 0};

        // The health bar's grandparent is the display that placement hides.
        auto bar = engine::SceneObject::Create("HealthBar");
        auto frame = engine::SceneObject::Create("Frame");
        auto fill = engine::SceneObject::Create("Fill");
        // The image is stored before the moves below, because a moved unique_ptr is null
        // afterwards. The object itself stays where it is, so the stored pointer remains good.
        op.HealthBar = &fill->AddComponent<engine::Image>();
        frame->AddChild(std::move(fill));
        bar->AddChild(std::move(frame));
        root->AddChild(std::move(bar));

        // The probe is used for both weapons, so probe units have no FirePoint and launch nothing,
        // even when they come from the projectile list.
        if (m_options.look == Look::Probe) {
            op.player = &root->AddComponent<ProbePlayer>();
        } else if (weapon == PlayerWeapon::Melee) {
            auto& attacker = root->AddComponent<battle::MeleeAttacker>();
            attacker.op = &op;
            op.player = &attacker;
        } else {
            // The muzzle is 1.0 up and 0.5 ahead, which puts its centre outside the body's radius
            // of 0.4. Its transform is taken before the object is handed to the root.
            auto firePoint = engine::SceneObject::Create("FirePoint");
            firePoint->GetTransform().SetLocalPosition({0, 1.0f, 0.5f});
            auto& attacker = root->AddComponent<battle::ProjectileAttacker>();
            attacker.op = &op;
            attacker.FirePoint = &firePoint->GetTransform();
            // Needs BuildProjectileTemplate to have run; otherwise every thrower in the catalogue
            // would store null.
            attacker.Projectile = m_projectile.get();
            attacker.speed = 600;
            attacker.Delay = 0.8f;
            root->AddChild(std::move(firePoint));
            op.player = &attacker;
        }
        return root;
    }

    void BuildProjectileTemplate() {
        m_projectile = engine::SceneObject::Create("Projectile");
        m_projectile->SetLayer(engine::PhysicsLayers::NameToLayer("Projectile"));
        m_projectile->AddComponent<engine::Rigidbody>();
        m_projectile->AddComponent<engine::SphereCollider>().radius = 0.18f;
        m_projectile->AddComponent<battle::ExplodingProjectile>();
    }

    // Makes the two stage templates of one catalogue entry. They share weapon, identity and boss
    // flag and differ in name: melee level 0 gives "Melee_0_S1" and "Melee_0_S2".
    battle::Toys Entry(PlayerWeapon weapon, int level, int identity, int32_t health, int32_t damage,
                       bool boss, const std::string& family) {
        std::string base = family + "_" + std::to_string(level);
        auto stage1 = MakeUnit(base + "_S1", weapon, identity, boss);
        auto stage2 = MakeUnit(base + "_S2", weapon, identity, boss);
        battle::Toys toy;
        toy.Toy_1 = stage1->GetComponent<ObjProperties>();
        toy.Toy_2 = stage2->GetComponent<ObjProperties>();
        toy.health = health;
        toy.Damage = damage;
        // The entry refers to its templates without owning them, so they are kept here for the
        // fixture's lifetime. Moving the unique_ptr, or growing the vector, does not move the
        // objects.
        m_templates.push_back(std::move(stage1));
        m_templates.push_back(std::move(stage2));
        return toy;
    }

    void BuildCatalogue() {
        // Identities are spaced so that the families cannot clash: melee uses 0 to 7, projectile
        // 10 to 17 and bosses 20 and 21. More than ten levels would make melee and projectile
        // identities overlap.
        for (int k = 0; k < Levels; ++k) {
            m_melee.push_back(
                Entry(PlayerWeapon::Melee, k, k, MeleeHealth[k], MeleeDamage[k], false, "Melee"));
            m_projectiles.push_back(Entry(PlayerWeapon::Projectile, k, 10 + k, ProjectileHealth[k],
                                          ProjectileDamage[k], false, "Projectile"));
        }
        for (int k = 0; k < 2; ++k) {
            m_bosses.push_back(Entry(PlayerWeapon::Projectile, k, 20 + k, BossHealth[k],
                                     BossHealth[k] / 5, true, "Boss"));
        }
    }

    // The local variable has the same name as the namespace. This compiles because a name before
    // :: is looked up as a namespace or type, never as a variable.
    void BuildServices() {
        auto services = engine::SceneObject::Create("Services");
        sound = &services->AddComponent<services::SoundManager>();
        // The recorders are connected before the object joins the world, so requests made from
        // that moment on are captured.
        soundRequests.Follow(sound, &services::SoundManager::requested);
        effectRequests.Follow(&services->AddComponent<services::ParticleManager>(),
                              &services::ParticleManager::requested);
        services->AddComponent<battle::CharacterEvolution>();
        world.Add(std::move(services));
    }

    // `away` is the direction along z in which the rows recede from the other grid.
    battle::GridController& BuildGrid(const std::string& name, engine::Vec3 origin, int away,
                                      int cells, const std::string& cellPrefix) {
        auto gridObject = engine::SceneObject::Create(name);
        gridObject->GetTransform().SetLocalPosition(origin);
        auto& grid = gridObject->AddComponent<battle::GridController>();
        for (int i = 0; i < cells; ++i) {
            auto cell = engine::SceneObject::Create(cellPrefix + std::to_string(i));
            cell->SetTag("GridPoint");
            cell->SetLayer(engine::PhysicsLayers::NameToLayer("GridPoint"));
            // The first row faces the other grid, as on the game's grids.
            const int columns = m_options.columns;
            float x =
                2.2f * (static_cast<float>(i % columns) - static_cast<float>(columns - 1) / 2.0f);
            // Subtracting 1 centres three rows on the origin. The player grid at z -5 has rows at
            // -2.8, -5 and -7.2, and the enemy grid at z 5 has them at 2.8, 5 and 7.2, so cells
            // with the same index face each other.
            float z = 2.2f * static_cast<float>(away * (i / columns - 1));
            cell->GetTransform().SetLocalPosition({x, 0.02f, z});
            auto& box = cell->AddComponent<battle::GridBox>();
            box.SpriteBox = &cell->AddComponent<engine::SpriteRenderer>();
            cell->AddComponent<engine::BoxCollider>().size = {2.0f, 0.05f, 2.0f};
            // The list order is the cell index that PlayerCell and EnemyCell use, and it agrees
            // with the number in the cell's name.
            grid.Grid.emplace_back(&box);
            gridObject->AddChild(std::move(cell));
        }
        world.Add(std::move(gridObject));
        return grid;
    }

    void BuildDestinations() {
        auto portalObject = engine::SceneObject::Create("Portal");
        portalObject->SetTag("Portal");
        portalObject->SetLayer(engine::PhysicsLayers::NameToLayer("Portal"));
        // Lies beyond the enemy grid's last default row at z 7.2. The finish point at -12 lies in
        // the same way behind the player's last row at -7.2.
        portalObject->GetTransform().SetLocalPosition({0, 0, 11});
        auto& trigger = portalObject->AddComponent<engine::BoxCollider>();
        trigger.isTrigger = true;
        trigger.size = {3.4f, 3.4f, 1.2f};
        // With a height of 3.4 the trigger spans from -0.1 to 3.3, so it reaches slightly below
        // the level at which units stand.
        trigger.center = {0, 1.6f, 0};
        portalProbe = &portalObject->AddComponent<EnableProbe>();
        // Switched off before it joins the world, so the scene starts without an active portal.
        portalObject->SetActive(false);
        portal = &world.Add(std::move(portalObject));

        auto finish = engine::SceneObject::Create("EnemyFinishPoint");
        finish->GetTransform().SetLocalPosition({0, 0, -12});
        finishPoint = &world.Add(std::move(finish));
    }

    // Everything is wired before the object is added, so the controller enters the world with its
    // grids, catalogue, level and destinations already in place.
    void BuildController() {
        auto object = engine::SceneObject::Create("PlayerController");
        auto& c = battle::PlayerController::AddTo(*object);
        c.PlayerGrid = playerGrid;
        c.AiGrid = aiGrid;
        c.ToysList_Melee = m_melee;
        c.ToysList_Projectile = m_projectiles;
        c.ToysList_Bosses = m_bosses;
        c.builder->level = m_options.level;
        c.referee->finalPortal = portal;
        c.referee->enemyFinishPoint = finishPoint;
        controller = &c;
        world.Add(std::move(object));
    }

    void RecordEvents() {
        battle::PlayerController& c = *controller;
        // Each listener keeps its own copy of this lambda, so the local may go out of scope. What
        // they share is the captured fixture, and thus one list that preserves the order across
        // all sources.
        auto note = [this](std::string what) { announced.push_back(std::move(what)); };
        c.referee->OnBattleStarted.AddListener([note] { note("started"); });
        c.referee->OnBattleEnded.AddListener([note](battle::BattleResult r) {
            note(std::string("result:") + (r.winner == PlayerType::Player ? "Player " : "AI ") +
                 std::to_string(r.earnings));
        });
        // The name is copied at the time of death, so the note stays readable even if the unit is
        // destroyed later.
        c.referee->OnDeath.AddListener(
            [note](ObjProperties& unit) { note("death:" + unit.GetSceneObject().Name()); });
        c.shop->OnUnitBought.AddListener([note](PlayerWeapon family, bool paid) {
            note(std::string("bought:") + (family == PlayerWeapon::Melee ? "melee" : "projectile") +
                 (paid ? " paid" : " free"));
        });
        // Takes the balance from the game data at the moment of the event, so several changes in
        // one frame each leave their own value.
        c.shop->OnCoinsChanged.AddListener(
            [this] { coinsAnnounced.push_back(core::GameData::Coins()); });
        c.dragger->OnUnitPlaced.AddListener([note] { note("placed"); });
        c.dragger->OnMergeStarted.AddListener([note] { note("merge:started"); });
        c.dragger->OnMergeWithoutPanel.AddListener([note] { note("merge:no panel"); });
        c.dragger->OnUnlockTransition.AddListener([note] { note("merge:transition"); });
    }

    FixtureOptions m_options;
    std::unique_ptr<engine::SceneObject> m_projectile;
    // Both stages of every catalogue entry, none of them ever added to the world.
    std::vector<std::unique_ptr<engine::SceneObject>> m_templates;
    std::vector<battle::Toys> m_melee;
    std::vector<battle::Toys> m_projectiles;
    std::vector<battle::Toys> m_bosses;
};

}  // namespace battletest
