#include <gtest/gtest.h>

#include <vector>

#include "CombatFixture.h"
#include "battle/BulletCollision.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"

namespace battle {
namespace {

using combattest::CombatFixture;
using combattest::Near;
using combattest::UnitOptions;

std::vector<engine::SceneObject*> LiveNamed(CombatFixture& f, const char* name) {
    std::vector<engine::SceneObject*> found;
    f.world.ForEachLiveObject([&](engine::SceneObject& o) {
        if (o.Name() == name && !o.IsDestroyPending()) {
            found.push_back(&o);
        }
    });
    return found;
}

// A projectile unit facing an enemy melee unit that stands still, the two paired.
struct Range {
    explicit Range(CombatFixture& f, const UnitOptions& options, engine::Vec3 targetAt = {0, 0, 2})
        : thrower(f.Place(f.MakeTemplate(options), PlayerType::Player, {0, 0, -2}, 100, 10)),
          target(f.Place(f.MakeTemplate(), PlayerType::AI, targetAt, 1000, 10)) {
        CombatFixture::Pair(thrower, target);
    }
    ObjProperties& thrower;
    ObjProperties& target;
};

// Delay 0.8: a throw every second while the opponent lives. Delay 1.5: one throw, then the
// cycle stops until the unit is paired again.
TEST(Projectile, ThrowCycleFollowsTheCooldown) {
    struct Case {
        float delay;
        std::vector<double> throws;  // seconds after the battle starts, within 4.5 s
    };
    const Case cases[] = {{0.8f, {1, 2, 3, 4}}, {1.5f, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Delay " << c.delay);
        CombatFixture f;
        Range range(f, {.weapon = PlayerWeapon::Projectile, .attackDelay = c.delay});
        f.Run(Frame);
        const double start = f.Now();
        range.thrower.StartFighting();
        f.Run(4.5f);
        ASSERT_EQ(f.projectileSpawns.size(), c.throws.size());
        for (size_t i = 0; i < c.throws.size(); ++i) {
            EXPECT_NEAR(f.projectileSpawns[i] - start, c.throws[i], 0.05) << "throw " << i;
        }
        EXPECT_EQ(CombatFixture::AnimOf(range.thrower).GetInteger("stage"), 3);
        EXPECT_EQ(range.target.health, 1000 - 10 * static_cast<int>(c.throws.size()))
            << "every throw reached its target";
        EXPECT_TRUE(f.effectRequests.Values().empty()) << "projectiles bring their own effect";

        // Paired again: the cycle restarts a second later.
        const size_t before = f.projectileSpawns.size();
        range.thrower.player->DuringFight();
        f.Run(1.1f);
        EXPECT_EQ(f.projectileSpawns.size(), before + 1);
    }
}

// A throw at a dead opponent, or with no opponent, never leaves the hand.
TEST(Projectile, NoThrowWithoutALivingOpponent) {
    for (bool dead : {true, false}) {
        CombatFixture f;
        Range range(f, {.weapon = PlayerWeapon::Projectile});
        if (dead) {
            range.target.die = true;
        } else {
            range.thrower.Opponent = nullptr;
        }
        range.thrower.player->StartAttacking();
        f.Run(0.5f);
        EXPECT_TRUE(f.projectileSpawns.empty());
        EXPECT_EQ(CombatFixture::AnimOf(range.thrower).GetInteger("stage"), 0);
    }
}

// A boss's projectiles are three times the template's size.
TEST(Projectile, BossProjectilesAreThreeTimesLarger) {
    for (bool boss : {false, true}) {
        CombatFixture f;
        Range range(f, {.weapon = PlayerWeapon::Projectile, .boss = boss});
        range.thrower.player->StartAttacking();
        f.Run(3 * Frame);
        std::vector<engine::SceneObject*> shots = LiveNamed(f, "Projectile");
        ASSERT_EQ(shots.size(), 1u);
        const float size = boss ? 3.0f : 1.0f;
        EXPECT_EQ(shots[0]->GetTransform().LocalScale(), (engine::Vec3{size, size, size}));
        // Launched from the fire point along the thrower's forward axis.
        EXPECT_GT(shots[0]->GetComponent<engine::Rigidbody>()->Velocity().z, 5.0f);
    }
}

// The damage goes to the unit the projectile was thrown at, whatever the ray meets: a shot
// that falls short onto the ground still counts, unless the target has no opponent by then.
TEST(Projectile, DamageGoesToTheTargetWhateverTheShotHits) {
    struct Case {
        float targetDistance;
        bool targetPaired;
        int32_t health;
    };
    const Case cases[] = {
        {2, true, 990},     // strikes the target
        {40, true, 990},    // falls onto the ground far short of it
        {40, false, 1000},  // the target lost its opponent meanwhile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "target at " << c.targetDistance << (c.targetPaired ? "" : ", unpaired"));
        CombatFixture f;
        Range range(f, {.weapon = PlayerWeapon::Projectile}, {0, 0, c.targetDistance});
        range.thrower.player->StartAttacking();
        f.Run(2 * Frame);
        engine::Ref<engine::SceneObject> shot(LiveNamed(f, "Projectile").at(0));
        if (!c.targetPaired) {
            range.target.Opponent = nullptr;
        }
        ASSERT_TRUE(f.RunUntil([&] { return !f.impactSpawns.empty(); }, 2.0f));
        EXPECT_EQ(range.target.health, c.health);
        EXPECT_EQ(shot.Get(), nullptr) << "gone at the end of the frame it hit in";
        std::vector<engine::SceneObject*> impacts = LiveNamed(f, "Impact");
        ASSERT_EQ(impacts.size(), 1u);
        engine::Vec3 at = impacts[0]->GetTransform().Position();
        if (c.targetDistance > 10) {
            // The ray query starts close to the face here and reports the hit a little early.
            EXPECT_NEAR(at.y, 0.0f, 0.03f) << "on the ground";
            EXPECT_LT(at.z, 10.0f);
            // The effect's forward axis points along the ground's normal.
            EXPECT_TRUE(Near(impacts[0]->GetTransform().Forward(), {0, 1, 0}, 1e-3f));
        } else {
            EXPECT_NEAR(at.z, c.targetDistance - 0.5f, 0.1f) << "on the target's surface";
        }
    }
}

// A shot thrown past the ground's edge meets nothing and would fall for ever: once far below
// the ground it goes, leaving no effect and dealing no blow.
TEST(Projectile, AShotPastTheGroundsEdgeGoesWithoutABlow) {
    CombatFixture f;
    ObjProperties& thrower = f.Place(f.MakeTemplate({.weapon = PlayerWeapon::Projectile}),
                                     PlayerType::Player, {0, 0, 96}, 100, 10);
    ObjProperties& target = f.Place(f.MakeTemplate(), PlayerType::AI, {0, 0, 140}, 1000, 10);
    CombatFixture::Pair(thrower, target);
    thrower.player->StartAttacking();
    f.Run(2 * Frame);
    engine::Ref<engine::SceneObject> shot(LiveNamed(f, "Projectile").at(0));
    const double thrown = f.Now();
    ASSERT_TRUE(f.RunUntil([&] { return shot.Get() == nullptr; }, 4.0f)) << "still falling";
    EXPECT_LT(f.Now() - thrown, 2.0) << "ends soon after it passes far below the ground";
    EXPECT_TRUE(f.impactSpawns.empty());
    EXPECT_EQ(target.health, 1000);
}

// The target is fixed when the projectile leaves: re-pairing the thrower mid-flight changes
// nothing for the projectile already on its way.
TEST(Projectile, TargetIsFixedAtTheThrow) {
    CombatFixture f;
    Range range(f, {.weapon = PlayerWeapon::Projectile});
    ObjProperties& other = f.Place(f.MakeTemplate(), PlayerType::AI, {6, 0, -2}, 1000, 10);
    other.Opponent = range.thrower;
    range.thrower.player->StartAttacking();
    f.Run(2 * Frame);
    range.thrower.Opponent = other;
    ASSERT_TRUE(f.RunUntil([&] { return !f.impactSpawns.empty(); }, 2.0f));
    EXPECT_EQ(range.target.health, 990);
    EXPECT_EQ(other.health, 1000);
}

// A shot hurts as its thrower does: the thrower's damage and side go with it, whoever the target
// is paired with, and even when the thrower has died before the shot lands.
TEST(Projectile, ShotCarriesItsThrowersBlow) {
    for (bool throwerDies : {false, true}) {
        SCOPED_TRACE(throwerDies ? "thrower dead in flight" : "thrower alive");
        CombatFixture f;
        f.Controller();  // announces the hits
        ObjProperties& thrower = f.Place(f.MakeTemplate({.weapon = PlayerWeapon::Projectile}),
                                         PlayerType::Player, {0, 0, -2}, 100, 35);
        ObjProperties& weak = f.Place(f.MakeTemplate(), PlayerType::Player, {5, 0, -2}, 100, 10);
        ObjProperties& target = f.Place(f.MakeTemplate(), PlayerType::AI, {0, 0, 2}, 1000, 10, 2);
        thrower.Opponent = target;
        CombatFixture::Pair(weak, target);
        thrower.player->StartAttacking();
        f.Run(2 * Frame);
        ASSERT_EQ(LiveNamed(f, "Projectile").size(), 1u);
        if (throwerDies) {
            thrower.damage = 0;  // what it is now no longer matters
            thrower.die = true;
        }
        ASSERT_TRUE(f.RunUntil([&] { return !f.impactSpawns.empty(); }, 2.0f));
        EXPECT_EQ(target.health, 1000 - 35);
        EXPECT_EQ(core::GameData::CoinsCollected, 3 * 15000);
        ASSERT_EQ(f.hits.size(), 1u);
        EXPECT_EQ(f.hits[0].attacker.Get(), &thrower);
        EXPECT_EQ(f.hits[0].damage, 35);
    }
}

// Touching a body ends the projectile without damage, unless that body is an effect ("FX").
TEST(Projectile, ContactEndsItWithoutDamage) {
    struct Case {
        const char* otherTag;
        bool ends;
    };
    const Case cases[] = {{"Untagged", true}, {"AI", true}, {"FX", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherTag);
        CombatFixture f;
        Range range(f, {.weapon = PlayerWeapon::Projectile});
        range.thrower.player->StartAttacking();
        f.Run(2 * Frame);
        engine::SceneObject* shot = LiveNamed(f, "Projectile").at(0);
        auto wall = engine::SceneObject::Create("Wall");
        wall->SetTag(c.otherTag);
        engine::SceneObject& other = f.world.Add(std::move(wall));
        engine::Contact contact;
        contact.other = &other;
        contact.contacts.push_back({{0, 1, -2}, {0, 0, -1}, 0});
        shot->GetComponent<ExplodingProjectile>()->OnContactEnter(contact);
        EXPECT_EQ(shot->IsDestroyPending(), c.ends);
        EXPECT_EQ(f.impactSpawns.size(), c.ends ? 1u : 0u);
        if (c.ends) {
            engine::SceneObject* impact = LiveNamed(f, "Impact").at(0);
            EXPECT_TRUE(Near(impact->GetTransform().Position(), {0, 1, -2}, 1e-5f));
            EXPECT_TRUE(Near(impact->GetTransform().Forward(), {0, 0, -1}, 1e-4f));
        }
        EXPECT_EQ(range.target.health, 1000);
    }
}

// A timed projectile flies on after a hit and explodes when its timer runs out.
TEST(Projectile, TimedProjectileExplodesOnItsTimer) {
    CombatFixture f;
    auto explosion = engine::SceneObject::Create("Explosion");
    std::vector<double> explosions;
    explosion->AddComponent<combattest::SpawnProbe>().spawnTimes = &explosions;
    ObjProperties& tmpl = f.MakeTemplate({.weapon = PlayerWeapon::Projectile});
    engine::SceneObject& shotTemplate =
        *tmpl.GetSceneObject().GetComponent<ProjectileAttacker>()->Projectile;
    auto& projectile = *shotTemplate.GetComponent<ExplodingProjectile>();
    projectile.explodeOnTimer = true;
    projectile.explosionTimer = 1.0f;
    projectile.explosionTemplate = *explosion;
    ObjProperties& thrower = f.Place(tmpl, PlayerType::Player, {0, 0, -4});
    ObjProperties& target = f.Place(f.MakeTemplate(), PlayerType::AI, {0, 0, -2}, 1000, 10);
    CombatFixture::Pair(thrower, target);
    thrower.player->StartAttacking();
    f.Run(2 * Frame);
    const double thrown = f.Now();
    ASSERT_TRUE(f.RunUntil([&] { return !f.impactSpawns.empty(); }, 1.0f));
    EXPECT_EQ(target.health, 990);
    EXPECT_EQ(LiveNamed(f, "Projectile").size(), 1u) << "flies on after the hit";
    ASSERT_TRUE(f.RunUntil([&] { return !explosions.empty(); }, 1.5f));
    EXPECT_NEAR(explosions[0] - thrown, 1.0, 2 * Frame);
    f.Run(Frame);
    EXPECT_TRUE(LiveNamed(f, "Projectile").empty());
}

// After its first moments a projectile turns to face the way it flies.
TEST(Projectile, FliesFacingItsVelocity) {
    CombatFixture f;
    Range range(f, {.weapon = PlayerWeapon::Projectile}, {0, 0, 40});
    range.thrower.player->StartAttacking();
    f.Run(2 * Frame);
    engine::SceneObject* shot = LiveNamed(f, "Projectile").at(0);
    f.Run(0.25f);
    engine::Vec3 velocity = shot->GetComponent<engine::Rigidbody>()->Velocity();
    EXPECT_LT(velocity.y, -1.0f) << "falling by now";
    EXPECT_TRUE(Near(shot->GetTransform().Forward(), velocity.Normalized(), 0.05f));
}

// A homing projectile steers at the object tagged "Target"; once it hits it is disarmed: no
// collider, no trail, no speed, no further damage, and it is removed 5 s later.
TEST(Projectile, HomingProjectileDisarmsAndGoesLater) {
    CombatFixture f;
    ObjProperties& tmpl = f.MakeTemplate({.weapon = PlayerWeapon::Projectile});
    engine::SceneObject& shotTemplate =
        *tmpl.GetSceneObject().GetComponent<ProjectileAttacker>()->Projectile;
    auto& homing = *shotTemplate.GetComponent<ExplodingProjectile>();
    homing.Missile = true;
    homing.projectileSpeed = 100.0f;
    homing.projectileSpeedMultiplier = 0.02f;
    homing.particleKillGroup = shotTemplate.AddChild(engine::SceneObject::Create("Trail"));
    // The marker sits off the straight line, so only steering brings the shot to the target.
    auto marker = engine::SceneObject::Create("Marker");
    marker->SetTag("Target");
    marker->GetTransform().SetLocalPosition({1.5f, 1, 3});
    f.world.Add(std::move(marker));
    ObjProperties& thrower = f.Place(tmpl, PlayerType::Player, {0, 0, -2});
    ObjProperties& target = f.Place(f.MakeTemplate(), PlayerType::AI, {1.5f, 0, 3}, 1000, 10);
    CombatFixture::Pair(thrower, target);
    thrower.player->StartAttacking();
    f.Run(2 * Frame);
    engine::Ref<engine::SceneObject> shot(LiveNamed(f, "Projectile").at(0));
    float flightSpeed = 0;
    ASSERT_TRUE(f.RunUntil(
        [&] {
            if (f.impactSpawns.empty()) {
                flightSpeed = shot->GetComponent<engine::Rigidbody>()->Velocity().Magnitude();
            }
            return !f.impactSpawns.empty();
        },
        2.0f));
    const double hit = f.Now();
    EXPECT_EQ(target.health, 990);
    engine::Vec3 at = LiveNamed(f, "Impact").at(0)->GetTransform().Position();
    EXPECT_GT(at.y, 0.3f) << "struck the unit, not the ground";
    EXPECT_GT(at.x, 0.9f);
    ASSERT_TRUE(shot);
    EXPECT_FALSE(shot->GetComponent<engine::Collider>()->Enabled());
    EXPECT_FALSE(shot->FindChild("Trail")->ActiveSelf());
    // Stopped at the hit; only the thrust already given in that step still acts.
    EXPECT_LT(shot->GetComponent<engine::Rigidbody>()->Velocity().Magnitude(), 0.4f * flightSpeed);
    f.Run(1.0f);
    EXPECT_EQ(target.health, 990);
    EXPECT_EQ(f.impactSpawns.size(), 1u);
    f.Run(static_cast<float>(hit + 4.9 - f.Now()));
    EXPECT_TRUE(shot);
    f.Run(0.2f);
    EXPECT_FALSE(shot);
}

// The trigger volume remembers the enemy units that enter it, not the player's.
TEST(Projectile, BulletCollisionRemembersEnemyUnits) {
    for (PlayerType side : {PlayerType::AI, PlayerType::Player}) {
        CombatFixture f;
        auto sensor = engine::SceneObject::Create("Sensor");
        sensor->SetLayer(CombatFixture::Layer("Ally_Tesskar"));
        sensor->GetTransform().SetLocalPosition({0, 1, 5});
        sensor->AddComponent<engine::Rigidbody>().SetKinematic(true);
        auto& volume = sensor->AddComponent<engine::SphereCollider>();
        volume.isTrigger = true;
        volume.radius = 1.0f;
        auto& bullet = sensor->AddComponent<BulletCollision>();
        f.world.Add(std::move(sensor));
        ObjProperties& unit = f.Place(f.MakeTemplate(), side, {0, 0, 5});
        f.Run(0.1f);
        EXPECT_EQ(bullet.GetTarget().Get(), side == PlayerType::AI ? &unit : nullptr);
    }
}

}  // namespace
}  // namespace battle
