/*
 * Builds a small battle scene in code and offers the steps a combat test needs. MakeTemplate
 * assembles a unit that stays outside the world, Place clones it for one side and fills in its
 * values, and Run or RunUntil then advances the world frame by frame. What happens is gathered in
 * lists: service requests through recorders, spawns through probe components, hits through the
 * controller's referee. Layers and the current vibration device are process-wide state, which the
 * constructor sets and the destructor clears, so fixtures must not overlap in time.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/Frame.h"
#include "battle/ArmyBuilder.h"
#include "battle/BattleReferee.h"
#include "battle/ExplodingProjectile.h"
#include "battle/Hit.h"
#include "battle/MeleeAttacker.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "battle/ProjectileAttacker.h"
#include "battle/Toys.h"
#include "core/GameData.h"
#include "engine/Animator.h"
#include "engine/EventRecorder.h"
#include "engine/MeshRenderer.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Image.h"
#include "platform/RecordingVibration.h"
#include "services/ParticleManager.h"
#include "services/SoundManager.h"

namespace combattest {

// Calls `onFrame` at the end of every frame's updates; tests use it to record what they watch.
class FrameProbe : public engine::Cloneable<FrameProbe> {
public:
    std::function<void()> onFrame;
    void OnLateUpdate() override {
        if (onFrame) {
            onFrame();
        }
    }
};

// Notes each copy of the template it sits on as it enters the scene.
class SpawnProbe : public engine::Cloneable<SpawnProbe> {
public:
    // Points at a list owned elsewhere that must outlive the component. With null nothing is
    // recorded.
    std::vector<double>* spawnTimes = nullptr;
    void OnCreate() override {
        if (spawnTimes) {
            spawnTimes->push_back(engine::Time::GameTime());
        }
    }
};

struct UnitOptions {
    battle::PlayerWeapon weapon = battle::PlayerWeapon::Melee;
    bool bodyRenderer = true;
    bool boss = false;
    // MeleeAttacker::Delay or ProjectileAttacker::Delay.
    float attackDelay = 1.0f;
    float throwForce = 450.0f;
    float radius = 0.5f;
    int32_t id = 0;
};

// A small battlefield: physics with the game's layers, a ground, the services the combat
// calls, and unit templates built in code the way the content loader builds them. The army
// controller the units report to comes with the first call of Controller(); from then on the
// hits it announces are noted in `hits`.
class CombatFixture {
public:
    engine::World world;
    // Bound in the constructor's initializer list to a subsystem of `world`, so `world` has to
    // stay declared above it.
    engine::PhysicsWorld& physics;
    platform::RecordingVibration vibration;
    services::SoundManager* sound = nullptr;
    services::ParticleManager* particles = nullptr;
    // What the services were asked for, in order.
    engine::EventRecorder<services::SoundManager::Cue> soundRequests;
    engine::EventRecorder<services::ParticleManager::Request> effectRequests;
    // A hit as the battle announced it.
    struct HitNote {
        // The units are held by Ref, so a test can ask later whether an attacker or victim still
        // exists.
        engine::Ref<battle::ObjProperties> attacker;
        engine::Ref<battle::ObjProperties> victim;
        int32_t damage;
        int32_t coins;
        engine::Vec3 point;
    };
    std::vector<HitNote> hits;
    // Times at which projectiles and impact effects entered the scene.
    std::vector<double> projectileSpawns;
    std::vector<double> impactSpawns;

    CombatFixture() : physics(world.AddSubsystem<engine::PhysicsWorld>()) {
        engine::Random::Seed(1234);
        platform::Vibration::SetCurrent(&vibration);
        // Must run before the ground is built, which looks its layer up by name.
        DefineLayers();

        auto ground = engine::SceneObject::Create("Ground");
        ground->SetLayer(engine::PhysicsLayers::NameToLayer("Ground"));
        // The box is 1 high and centred at -0.5, so its top face lies at y = 0, the height units
        // are placed on.
        ground->GetTransform().SetLocalPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>().size = {200, 1, 200};
        world.Add(std::move(ground));

        sound = &AddService<services::SoundManager>("SoundManager");
        particles = &AddService<services::ParticleManager>("ParticleManager");
        // The recorders attach once both services exist. Requests made before this point would not
        // be in the lists.
        soundRequests.Follow(sound, &services::SoundManager::requested);
        effectRequests.Follow(particles, &services::ParticleManager::requested);
    }

    ~CombatFixture() {
        // Clears the global pointer while `vibration` still exists, because the members are
        // destroyed only after this body has run.
        platform::Vibration::SetCurrent(nullptr);
        engine::PhysicsLayers::Reset();
    }

    // A copy would be wrong in two ways: the global vibration pointer and the hit listener both
    // hold addresses inside this one object.
    CombatFixture(const CombatFixture&) = delete;
    CombatFixture& operator=(const CombatFixture&) = delete;

    static int Layer(const char* name) { return engine::PhysicsLayers::NameToLayer(name); }

    template <class T>
    T& AddService(const char* name) {
        auto object = engine::SceneObject::Create(name);
        // The reference is taken before the object moves into the world, which then owns the
        // service, so callers must not delete it.
        T& service = object->AddComponent<T>();
        world.Add(std::move(object));
        return service;
    }

    // The projectile template: a small ball on the projectile layer, with an impact effect.
    engine::SceneObject& MakeProjectileTemplate() {
        auto impact = engine::SceneObject::Create("Impact");
        impact->AddComponent<SpawnProbe>().spawnTimes = &impactSpawns;
        // The impact object gets its permanent owner first, so that the projectile's reference to
        // it has something lasting to point at.
        engine::SceneObject& impactRef = Keep(std::move(impact));

        auto ball = engine::SceneObject::Create("Projectile");
        ball->SetLayer(Layer("Projectile"));
        ball->AddComponent<engine::Rigidbody>();
        ball->AddComponent<engine::SphereCollider>().radius = 0.18f;
        ball->AddComponent<battle::ExplodingProjectile>().impactTemplate = impactRef;
        ball->AddComponent<SpawnProbe>().spawnTimes = &projectileSpawns;
        return Keep(std::move(ball));
    }

    // A unit template; returns the record on its root.
    battle::ObjProperties& MakeTemplate(const UnitOptions& options = {}) {
        auto root = engine::SceneObject::Create(
            options.weapon == battle::PlayerWeapon::Melee ? "MeleeUnit" : "ProjectileUnit");
        auto& record = root->AddComponent<battle::ObjProperties>();
        record._PlayerWeapon = options.weapon;
        record.UniquePlayerID = options.id;
        record.IsBoss = options.boss;
        record.aiTexture = "team_red";
        record.playerTexture = "team_blue";
        record.enemyHealthBar = "bar_red";
        auto& body = root->AddComponent<engine::Rigidbody>();
        auto& capsule = root->AddComponent<engine::CapsuleCollider>();
        // With height 2 and centre at y = 1 the capsule reaches from 0 to 2, so the unit's origin
        // is at its feet.
        capsule.radius = options.radius;
        capsule.height = 2.0f;
        capsule.center = {0, 1, 0};
        auto& anim = root->AddComponent<engine::Animator>();
        using State = engine::AnimatorState;
        anim.states = {State::Looping("Idle", 0),          State::Looping("Walk", 1),
                       State::Looping("Victory", 2),       State::Looping("Throw", 3),
                       State::Looping("Dead", 4),          State::OneShot("Swing", "Attack", 0.4f),
                       State::OneShot("Fall", "Die", 1.0f)};
        record.Rb = body;

        // Points at whichever attacker the branch below adds, so the fields both kinds share are
        // filled in once after it.
        battle::Player* look = nullptr;
        if (options.weapon == battle::PlayerWeapon::Melee) {
            auto& melee = root->AddComponent<battle::MeleeAttacker>();
            melee.Delay = options.attackDelay;
            melee.op = record;
            look = &melee;
        } else {
            auto& thrower = root->AddComponent<battle::ProjectileAttacker>();
            thrower.Delay = options.attackDelay;
            thrower.speed = options.throwForce;
            thrower.op = record;
            // Adds two more objects, projectile and impact, to the kept templates, so a projectile
            // unit takes up three entries there and a melee unit one.
            thrower.Projectile = MakeProjectileTemplate();
            auto firePoint = engine::SceneObject::Create("FirePoint");
            // At the default radius of 0.5 a point 0.7 ahead lies outside the unit's own capsule.
            // A radius above 0.7 would put it inside.
            firePoint->GetTransform().SetLocalPosition({0, 1.2f, 0.7f});
            thrower.FirePoint = &root->AddChild(std::move(firePoint)).GetTransform();
            look = &thrower;
        }
        look->anim = anim;
        record.player = look;

        // Turned off, the unit has no Body child and the record's renderer reference stays unset,
        // which lets a test cover units without one.
        if (options.bodyRenderer) {
            auto bodyObject = engine::SceneObject::Create("Body");
            auto& mesh = bodyObject->AddComponent<engine::MeshRenderer>();
            mesh.mesh = "capsule";
            mesh.material.mainTexture = "plain";
            record.bodyRenderer = mesh;
            root->AddChild(std::move(bodyObject));
        }
        auto barRoot = engine::SceneObject::Create("HealthBarRoot");
        auto frame = engine::SceneObject::Create("Frame");
        auto fill = engine::SceneObject::Create("Fill");
        // `bar` is taken before its object is moved into the hierarchy. The moves below go from
        // the innermost object outwards, since each parent takes over a finished child.
        auto& bar = fill->AddComponent<engine::Image>();
        bar.type = engine::ImageType::Filled;
        bar.sprite = "bar_green";
        record.HealthBar = bar;
        frame->AddChild(std::move(fill));
        barRoot->AddChild(std::move(frame));
        root->AddChild(std::move(barRoot));

        // The record is looked up again through the kept object, because `root` is empty after the
        // move.
        return *Keep(std::move(root)).GetComponent<battle::ObjProperties>();
    }

    // A copy of the template placed for a side, as a grid cell places it: tag and layer by
    // side and family, then SetValues.
    battle::ObjProperties& Place(const battle::ObjProperties& unitTemplate, battle::PlayerType side,
                                 const engine::Vec3& position, int32_t health = 100,
                                 int32_t damage = 10, int32_t level = 0) {
        // Works on a clone, so one template can serve many units on both sides and keeps its own
        // tag, layer and position.
        std::unique_ptr<engine::SceneObject> copy =
            engine::World::Clone(unitTemplate.GetSceneObject());
        const bool player = side == battle::PlayerType::Player;
        const bool melee = unitTemplate._PlayerWeapon == battle::PlayerWeapon::Melee;
        copy->SetTag(player ? "Player" : "AI");
        // Family and side give four layers: a melee unit of the player gets Ally_Tesskar, a
        // projectile unit of the other side Enemy_Vorbin.
        copy->SetLayer(Layer(melee ? (player ? "Ally_Tesskar" : "Enemy_Tesskar")
                                   : (player ? "Ally_Vorbin" : "Enemy_Vorbin")));
        copy->GetTransform().SetLocalPosition(position);
        // The half turn about the vertical axis makes the two sides face each other along z.
        copy->GetTransform().SetLocalEulerAngles({0, player ? 0.0f : 180.0f, 0});
        auto& record = *copy->GetComponent<battle::ObjProperties>();
        // Side and level are written before the copy enters the world, so whatever runs on entry
        // already finds them. Health and damage follow through SetValues.
        record._PlayerType = side;
        record.ObjLevel = level;
        world.Add(std::move(copy));
        // Serves only to carry the two numbers into SetValues. It has no variants and is gone when
        // the call returns, while the unit lives on in the world.
        battle::Toys toy;
        toy.health = health;
        toy.Damage = damage;
        record.SetValues(toy);
        return record;
    }

    static void Pair(battle::ObjProperties& a, battle::ObjProperties& b) {
        // Sets the link in both directions. Linking one side only would leave the other unit
        // without this opponent.
        a.Opponent = b;
        b.Opponent = a;
    }

    void Run(float seconds) {
        // Rounds to the nearest count, so a quotient such as 59.9999 gives 60 frames and not 59.
        int frames = static_cast<int>(std::lround(seconds / Frame));
        for (int i = 0; i < frames; ++i) {
            world.Step(Frame);
        }
    }
    // Steps until `done` holds, at most `limit` seconds; false if it never did.
    bool RunUntil(const std::function<bool()>& done, float limit) {
        // The condition is looked at after each step and not before the first, so at least one
        // frame passes even if it holds already. A limit shorter than one frame takes no step and
        // gives false.
        for (int i = 0; i < static_cast<int>(limit / Frame); ++i) {
            world.Step(Frame);
            if (done()) {
                return true;
            }
        }
        return false;
    }

    double Now() const { return engine::Time::GameTime(); }

    // Calls `fn` at the end of every frame from now on.
    void EveryFrame(std::function<void()> fn) {
        auto object = engine::SceneObject::Create("Probe");
        // The probe stays in the world from here on, so whatever `fn` captures by reference must
        // live as long as the world is stepped.
        object->AddComponent<FrameProbe>().onFrame = std::move(fn);
        world.Add(std::move(object));
    }

    // Records the game time of every health change of `unit`, and the health after it.
    struct HitLog {
        std::vector<double> times;
        std::vector<int32_t> healths;
    };
    std::shared_ptr<HitLog> WatchHits(battle::ObjProperties& unit) {
        auto log = std::make_shared<HitLog>();
        engine::Ref<battle::ObjProperties> ref(unit);
        // Starts at the present health, so only later changes are noted. It is shared, because the
        // callback needs a value that survives from one frame to the next.
        auto last = std::make_shared<int32_t>(unit.health);
        EveryFrame([this, log, ref, last] {
            // The Ref gives null once the unit is destroyed, and the log then simply stops
            // growing. Health is compared once a frame: losses of 10 and 5 within the same frame
            // appear as one entry, 15 lower.
            if (battle::ObjProperties* u = ref.Get(); u && u->health != *last) {
                *last = u->health;
                log->times.push_back(Now());
                log->healths.push_back(u->health);
            }
        });
        return log;
    }

    battle::PlayerController& Controller() {
        if (!m_controller) {
            auto object = engine::SceneObject::Create("PlayerController");
            m_controller = &battle::PlayerController::AddTo(*object);
            // The listener is attached before the controller enters the world, so no hit it
            // announces there is missed. It captures `this`, which ties the controller's use to
            // the fixture's lifetime.
            m_controller->referee->OnHit.AddListener([this](const battle::Hit& hit) {
                hits.push_back({hit.attacker, hit.victim, hit.damage, hit.coins, hit.point});
            });
            world.Add(std::move(object));
        }
        return *m_controller;
    }

    // The level being played is a boss level, as the level flow hands it down.
    void BossLevel(bool bossLevel) { Controller().builder->level.IsBossLevel = bossLevel; }

    // The Hit cues asked for so far, by game time.
    std::vector<double> HitSoundTimes() const {
        std::vector<double> times;
        for (const auto& cue : soundRequests.Values()) {
            if (cue.type == services::SoundType::Hit) {
                times.push_back(cue.time);
            }
        }
        return times;
    }

    static engine::Animator& AnimOf(const battle::ObjProperties& unit) {
        // Needs a record whose `player` and `anim` are set, as MakeTemplate leaves them.
        return *unit.player->anim;
    }

private:
    engine::SceneObject& Keep(std::unique_ptr<engine::SceneObject> object) {
        m_templates.push_back(std::move(object));
        // Returns the object and not the vector slot. The vector may move its pointers when it
        // grows, but the objects stay in place, so earlier references remain good.
        return *m_templates.back();
    }

    // The game's layers and collision matrix: units collide within and across armies, the
    // portal meets the player's units, and the ground and projectiles collide with nothing
    // (a projectile finds what it meets by its own ray).
    static void DefineLayers() {
        // Starts from a clean table, so definitions left by another test cannot mix with these.
        engine::PhysicsLayers::Reset();
        const char* names[] = {
            "Default",      "Ground",     "Ally_Tesskar", "Enemy_Tesskar", "Ally_Vorbin",
            "Enemy_Vorbin", "Projectile", "GridPoint",    "Portal",        "FX"};
        constexpr int Count = sizeof(names) / sizeof(names[0]);
        // Begins at 1 because index 0, Default, is not defined here. The ten names therefore take
        // the indices 0 to 9.
        for (int i = 1; i < Count; ++i) {
            engine::PhysicsLayers::Define(i, names[i]);
        }
        for (int a = 0; a < engine::PhysicsLayers::Count; ++a) {
            // Starting at `a` visits each unordered pair once, which relies on SetCollision
            // treating (a, b) and (b, a) alike. The pairs that do collide are switched on
            // afterwards, so this loop has to come first.
            for (int b = a; b < engine::PhysicsLayers::Count; ++b) {
                engine::PhysicsLayers::SetCollision(a, b, false);
            }
        }
        const char* units[] = {"Ally_Tesskar", "Enemy_Tesskar", "Ally_Vorbin", "Enemy_Vorbin"};
        for (const char* a : units) {
            for (const char* b : units) {
                engine::PhysicsLayers::SetCollision(Layer(a), Layer(b), true);
            }
        }
        // Objects left on the default layer still collide with each other, but not with units.
        engine::PhysicsLayers::SetCollision(0, 0, true);
        engine::PhysicsLayers::SetCollision(Layer("Portal"), Layer("Ally_Tesskar"), true);
        engine::PhysicsLayers::SetCollision(Layer("Portal"), Layer("Ally_Vorbin"), true);
    }

    // Owns the templates, which are deliberately not added to the world. Units are cloned from
    // them, so a template must stay here as long as a test may still place copies.
    std::vector<std::unique_ptr<engine::SceneObject>> m_templates;
    battle::PlayerController* m_controller = nullptr;
};

inline testing::AssertionResult Near(const engine::Vec3& actual, const engine::Vec3& expected,
                                     float tolerance) {
    if (std::abs(actual.x - expected.x) <= tolerance &&
        std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.z - expected.z) <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not near ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

}  // namespace combattest
