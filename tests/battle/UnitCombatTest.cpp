#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CombatFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"

namespace battle {
namespace {

using combattest::CombatFixture;
using combattest::Near;
using combattest::UnitOptions;

// A player attacker and an enemy victim paired with each other, standing apart.
struct Duel {
    explicit Duel(CombatFixture& f, const UnitOptions& options = {}, int32_t victimHealth = 100,
                  int32_t attackerDamage = 10, int32_t victimLevel = 0)
        : attacker(f.Place(f.MakeTemplate(options), PlayerType::Player, {0, 0, -3}, 100,
                           attackerDamage)),
          victim(f.Place(f.MakeTemplate(options), PlayerType::AI, {0, 0, 3}, victimHealth, 10,
                         victimLevel)) {
        CombatFixture::Pair(attacker, victim);
    }
    ObjProperties& attacker;
    ObjProperties& victim;
};

// Every hit on an enemy unit pays (level + 1) × 15000 and is announced with its prize where it
// landed; hits on the player's units are announced too and pay nothing.
TEST(UnitCombat, HitsOnEnemyUnitsPayCoins) {
    struct Case {
        int32_t level;
        PlayerType victimSide;
        int32_t coins;
        int32_t prize;  // announced with each hit
    };
    const Case cases[] = {
        {0, PlayerType::AI, 3 * 15000, 15000},
        {2, PlayerType::AI, 3 * 45000, 45000},
        {1, PlayerType::Player, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        CombatFixture f;
        f.Controller();  // announces the hits
        ObjProperties& tmpl = f.MakeTemplate();
        const PlayerType otherSide =
            c.victimSide == PlayerType::AI ? PlayerType::Player : PlayerType::AI;
        ObjProperties& attacker = f.Place(tmpl, otherSide, {0, 0, -3});
        ObjProperties& victim = f.Place(tmpl, c.victimSide, {0, 0, 3}, 100, 10, c.level);
        CombatFixture::Pair(attacker, victim);
        const engine::Vec3 points[] = {{0, 1, 2.5f}, {0.2f, 1, 2.5f}, {0.4f, 1, 2.5f}};
        for (const engine::Vec3& p : points) {
            victim.ApplyDamage(p, attacker.MakeBlow());
            f.Run(0.6f);
        }
        EXPECT_EQ(victim.health, 70);
        EXPECT_EQ(core::GameData::CoinsCollected, c.coins);
        ASSERT_EQ(f.hits.size(), 3u);
        for (size_t i = 0; i < f.hits.size(); ++i) {
            EXPECT_EQ(f.hits[i].attacker.Get(), &attacker);
            EXPECT_EQ(f.hits[i].victim.Get(), &victim);
            EXPECT_EQ(f.hits[i].damage, 10);
            EXPECT_EQ(f.hits[i].coins, c.prize);
            EXPECT_TRUE(Near(f.hits[i].point, points[i], 1e-6f));
        }
        if (c.victimSide == PlayerType::AI) {
            EXPECT_EQ(victim.hitPrize, c.prize);
        }
    }
}

// A hit from 10 to -5 empties the bar, kills the unit, reports the death at once and still
// pays its prize; later hits are ignored.
TEST(UnitCombat, FatalHitKillsAndStillPays) {
    CombatFixture f;
    Duel duel(f, {}, 10, 15);
    ObjProperties& victim = duel.victim;
    ObjProperties& spare = f.Place(f.MakeTemplate(), PlayerType::AI, {3, 0, 3});
    f.Controller().PlayerObjects = {duel.attacker};
    f.Controller().AIObjects = {victim, spare};
    victim.StartFighting();
    f.Run(Frame);

    victim.ApplyDamage({0, 1, 2.5f}, duel.attacker.MakeBlow());
    EXPECT_EQ(victim.health, -5);
    EXPECT_FLOAT_EQ(victim.HealthBar->fillAmount, 0.0f);
    EXPECT_TRUE(victim.die);
    EXPECT_FALSE(victim.IsFighting);
    EXPECT_EQ(core::GameData::CoinsCollected, 15000);
    EXPECT_EQ(f.hits.size(), 1u) << "the fatal blow is announced like any other";
    // Reported at once: out of its army, and its opponent re-paired with the spare.
    EXPECT_EQ(f.Controller().AIObjects.size(), 1u);
    EXPECT_EQ(duel.attacker.Opponent.Get(), &spare);
    EXPECT_EQ(victim.Opponent.Get(), nullptr);
    EXPECT_TRUE(victim.Rb->IsKinematic());
    EXPECT_FALSE(victim.GetSceneObject().GetComponent<engine::Collider>()->Enabled());
    EXPECT_FALSE(victim.HealthBarRoot()->ActiveSelf());
    ASSERT_FALSE(f.soundRequests.Values().empty());
    EXPECT_EQ(f.soundRequests.Values().back().type, services::SoundType::Exposion);
    EXPECT_EQ(CombatFixture::AnimOf(victim).TriggerCount("Die"), 1);
    EXPECT_EQ(CombatFixture::AnimOf(victim).GetInteger("stage"), 4);

    CombatFixture::Pair(duel.attacker, victim);
    victim.ApplyDamage({0, 1, 2.5f}, duel.attacker.MakeBlow());
    EXPECT_EQ(victim.health, -5);
    EXPECT_EQ(core::GameData::CoinsCollected, 15000);
}

// Every blow deals its striker's own damage: a strong unit ganging up on an enemy paired with a
// weak one hits as hard as it is, and each blow pays once. A blow that lands on a unit without
// an opponent (a winner, once the battle is over) does nothing.
TEST(UnitCombat, BlowsDealTheStrikersOwnDamage) {
    struct Case {
        const char* name;
        bool victimPaired;
        int32_t health;
        int32_t coins;
    };
    const Case cases[] = {
        {"victim paired with the weak unit", true, 1000 - 2 * 10 - 2 * 55, 4 * 30000},
        {"victim unpaired", false, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatFixture f;
        f.Controller();  // announces the hits
        ObjProperties& tmpl = f.MakeTemplate();
        ObjProperties& weak = f.Place(tmpl, PlayerType::Player, {-3, 0, -3}, 100, 10);
        ObjProperties& strong = f.Place(tmpl, PlayerType::Player, {3, 0, -3}, 100, 55);
        ObjProperties& victim = f.Place(tmpl, PlayerType::AI, {0, 0, 3}, 1000, 10, 1);
        weak.Opponent = victim;
        strong.Opponent = victim;
        victim.Opponent = c.victimPaired ? &weak : nullptr;
        for (int blow = 0; blow < 2; ++blow) {
            weak.Attack(&victim, nullptr);
            strong.Attack(&victim, nullptr);
            f.Run(0.95f);
            EXPECT_EQ(victim.health, blow == 0 || !c.victimPaired ? 1000 : 1000 - 65)
                << "each blow lands one second after its attack";
            f.Run(0.1f);
        }
        EXPECT_EQ(victim.health, c.health);
        EXPECT_EQ(core::GameData::CoinsCollected, c.coins);
        ASSERT_EQ(f.hits.size(), c.victimPaired ? 4u : 0u);
        for (const CombatFixture::HitNote& hit : f.hits) {
            const bool fromStrong = hit.attacker.Get() == &strong;
            EXPECT_TRUE(fromStrong || hit.attacker.Get() == &weak);
            EXPECT_EQ(hit.damage, fromStrong ? 55 : 10);
            EXPECT_EQ(hit.coins, 30000);
        }
    }
}

// Only the player's blows on enemy units pay: an enemy's blow on a player unit pays nothing,
// and so does a blow between two units of one side.
TEST(UnitCombat, OnlyThePlayersBlowsOnEnemiesPay) {
    struct Case {
        PlayerType striker;
        PlayerType victim;
        int32_t coins;
    };
    const Case cases[] = {
        {PlayerType::Player, PlayerType::AI, 15000},
        {PlayerType::AI, PlayerType::Player, 0},
        {PlayerType::AI, PlayerType::AI, 0},
    };
    for (const Case& c : cases) {
        CombatFixture f;
        ObjProperties& tmpl = f.MakeTemplate();
        ObjProperties& striker = f.Place(tmpl, c.striker, {0, 0, -3}, 100, 10);
        ObjProperties& victim = f.Place(tmpl, c.victim, {0, 0, 3});
        CombatFixture::Pair(striker, victim);
        victim.ApplyDamage({}, striker.MakeBlow());
        EXPECT_EQ(victim.health, 90);
        EXPECT_EQ(core::GameData::CoinsCollected, c.coins);
    }
}

// The stagger lasts 0.2 to 0.5 s from the newest hit: an earlier hit's reset is cancelled.
TEST(UnitCombat, StaggerIsRenewedByTheNewestHit) {
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        CombatFixture f;
        engine::Random::Seed(seed);
        Duel duel(f);
        ObjProperties& victim = duel.victim;
        auto cleared = std::make_shared<double>(-1);
        f.EveryFrame([&victim, cleared, &f] {
            if (!victim.IsHit && *cleared < 0) {
                *cleared = f.Now();
            }
        });
        victim.ApplyDamage({}, duel.attacker.MakeBlow());
        EXPECT_TRUE(victim.IsHit);
        f.Run(0.19f);
        ASSERT_LT(*cleared, 0) << "cleared before the second hit";
        const double second = f.Now();
        victim.ApplyDamage({}, duel.attacker.MakeBlow());
        ASSERT_TRUE(f.RunUntil([&] { return *cleared >= 0; }, 1.0f));
        EXPECT_GE(*cleared - second, 0.2 - 1e-6);
        EXPECT_LE(*cleared - second, 0.5 + Frame + 1e-6);
    }
}

// The red flash runs 0.2 s and never stacks; without a body renderer there is none.
TEST(UnitCombat, RedFlashDoesNotStack) {
    CombatFixture f;
    Duel duel(f);
    ObjProperties& victim = duel.victim;
    engine::MeshRenderer& body = *victim.bodyRenderer;
    victim.ApplyDamage({}, duel.attacker.MakeBlow());
    engine::Tween flash = victim.damageColor;
    EXPECT_TRUE(flash.IsActive());
    f.Run(3 * Frame);
    EXPECT_EQ(body.material.color.r, 1.0f);
    EXPECT_LT(body.material.color.g, 0.9f);
    victim.ApplyDamage({}, duel.attacker.MakeBlow());
    EXPECT_EQ(victim.damageColor, flash) << "a hit during a flash adds no second one";
    EXPECT_EQ(engine::Tweens::ActiveCount(), 1u);
    f.Run(0.25f);
    EXPECT_FALSE(victim.damageColor.IsActive());
    EXPECT_EQ(body.material.color, engine::Color::White());
    victim.ApplyDamage({}, duel.attacker.MakeBlow());
    EXPECT_TRUE(victim.damageColor.IsActive());
    EXPECT_NE(victim.damageColor, flash);
    EXPECT_EQ(victim.health, 70);
}

TEST(UnitCombat, NoFlashWithoutBodyRenderer) {
    CombatFixture f;
    Duel duel(f, {.bodyRenderer = false});
    duel.victim.ApplyDamage({}, duel.attacker.MakeBlow());
    f.Run(Frame);
    EXPECT_FALSE(duel.victim.damageColor.IsActive());
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);
    EXPECT_EQ(duel.victim.health, 90);
}

// Hit sounds and buzzes from one unit are 0.5 to 1 s apart, with buzzes of 20 to 39 ms.
TEST(UnitCombat, HitSoundsAreRateLimited) {
    CombatFixture f;
    Duel duel(f);
    for (int i = 0; i < 6 * 60; ++i) {
        duel.attacker.HitConfirmed();
        f.Run(Frame);
    }
    std::vector<double> times = f.HitSoundTimes();
    ASSERT_GE(times.size(), 6u);
    ASSERT_LE(times.size(), 13u);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 0.5 - 1e-6);
        EXPECT_LE(times[i] - times[i - 1], 1.0 + Frame + 1e-6);
    }
    ASSERT_EQ(f.vibration.Durations().size(), times.size());
    for (int ms : f.vibration.Durations()) {
        EXPECT_GE(ms, 20);
        EXPECT_LE(ms, 39);
    }
}

// An attack confirms the hit (sound) only on a unit of the other army, by its tag.
TEST(UnitCombat, AttackConfirmsOnlyHitsOnTheOtherArmy) {
    struct Case {
        PlayerType attacker;
        PlayerType target;
        bool sound;
    };
    const Case cases[] = {
        {PlayerType::Player, PlayerType::AI, true},
        {PlayerType::AI, PlayerType::Player, true},
        {PlayerType::Player, PlayerType::Player, false},
        {PlayerType::AI, PlayerType::AI, false},
    };
    for (const Case& c : cases) {
        CombatFixture f;
        ObjProperties& tmpl = f.MakeTemplate();
        ObjProperties& a = f.Place(tmpl, c.attacker, {0, 0, -3});
        ObjProperties& t = f.Place(tmpl, c.target, {0, 0, 3});
        f.Run(Frame);  // the clock must be past the sound timer's 0
        a.Attack(&t, nullptr);
        EXPECT_EQ(f.HitSoundTimes().size(), c.sound ? 1u : 0u);
        EXPECT_FALSE(a._AllowMovement);
        EXPECT_NEAR(a.AttackTimer, f.Now() + 1.0, 1e-5);
    }
    CombatFixture f;
    ObjProperties& a = f.Place(f.MakeTemplate(), PlayerType::Player, {});
    a.Attack(nullptr, nullptr);
    EXPECT_EQ(a.AttackTimer, 0.0f) << "an attack on nobody changes nothing";
    EXPECT_TRUE(a._AllowMovement);
}

// On a boss level a dying unit is thrown 6 to 9 units along +x and +z over 2 s and then
// deactivated, without its death animation; its death is reported at once.
TEST(UnitCombat, BossLevelKnocksTheDeadAway) {
    struct Case {
        engine::Vec3 relativeVelocity;
        float dx;
        float dz;
    };
    const Case cases[] = {
        {{0, 0, 0}, 6, 6},
        {{1, 0, 1}, 9, 9},
        {{-0.5f, 0, 0.25f}, 6, 7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "relative velocity " << c.relativeVelocity.x << ", "
                                        << c.relativeVelocity.z);
        CombatFixture f;
        f.BossLevel(true);
        Duel duel(f, {}, 10, 50);
        ObjProperties& victim = duel.victim;
        f.Controller().PlayerObjects = {duel.attacker};
        f.Controller().AIObjects = {victim};
        victim.StartFighting();
        f.Run(Frame);
        const engine::Vec3 start = victim.GetTransform().Position();
        victim.relativeVelocity = c.relativeVelocity;
        victim.ApplyDamage({}, duel.attacker.MakeBlow());
        EXPECT_TRUE(f.Controller().AIObjects.empty()) << "death reported at once";
        f.Run(1.9f);
        EXPECT_TRUE(victim.GetSceneObject().ActiveSelf());
        f.Run(0.15f);
        EXPECT_FALSE(victim.GetSceneObject().ActiveSelf());
        EXPECT_TRUE(
            Near(victim.GetTransform().Position(), start + engine::Vec3{c.dx, 0, c.dz}, 1e-3f));
        EXPECT_EQ(CombatFixture::AnimOf(victim).TriggerCount("Die"), 0);
        EXPECT_NE(CombatFixture::AnimOf(victim).GetInteger("stage"), 4);
        EXPECT_EQ(victim.GetTransform().LocalScale(), engine::Vec3::One()) << "no shrink-away";
    }
}

// Two melee units touching for 3.5 s deal each other three hits, one second apart, the first
// one second after contact.
TEST(UnitCombat, TouchingMeleeUnitsHitOncePerSecond) {
    CombatFixture f;
    ObjProperties& tmpl = f.MakeTemplate();
    ObjProperties& a = f.Place(tmpl, PlayerType::Player, {0, 0, -1.5f}, 100, 10);
    ObjProperties& b = f.Place(tmpl, PlayerType::AI, {0, 0, 1.5f}, 100, 7);
    CombatFixture::Pair(a, b);
    auto hitsOnA = f.WatchHits(a);
    auto hitsOnB = f.WatchHits(b);
    a.StartFighting();
    b.StartFighting();
    ASSERT_TRUE(f.RunUntil([&] { return a.AttackTimer > 0 && b.AttackTimer > 0; }, 2.0f));
    const double contact = a.AttackTimer - 1.0;
    EXPECT_NEAR(b.AttackTimer - 1.0, contact, 0.021);
    // Both walked at 2 units per second until the capsules met one unit apart.
    EXPECT_NEAR(contact, 0.5, 0.05);
    f.Run(3.5f - static_cast<float>(f.Now() - contact));

    for (const auto& [log, damage] : {std::pair{hitsOnA, 7}, std::pair{hitsOnB, 10}}) {
        ASSERT_EQ(log->times.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // Each attack comes at the first physics step past its deadline, up to a step late.
            EXPECT_NEAR(log->times[i] - contact, 1.0 + i, 0.03 * (i + 1)) << "hit " << i;
            EXPECT_EQ(log->healths[i], 100 - damage * static_cast<int32_t>(i + 1));
        }
    }
    EXPECT_EQ(f.effectRequests.Values().size(), 6u);
    EXPECT_EQ(f.effectRequests.Values().front().type, services::ParticleType::Hit);
    EXPECT_EQ(core::GameData::CoinsCollected, 3 * 15000);
}

// A unit keeps to the arena floor's footprint whatever draws it out: an opponent out of bounds,
// a shove, the march. The floor here is 14 by 30 about (1, 0, 0).
TEST(UnitCombat, UnitsKeepToTheArenaFloor) {
    struct Case {
        const char* name;
        engine::Vec3 start;
        engine::Vec3 opponentAt;
        engine::Vec3 end;
    };
    const Case cases[] = {
        {"walks to the edge after an opponent beyond it", {0, 0, -3}, {30, 0, -3}, {8, 0, -3}},
        {"shoved past the edge, back on it at once", {-9, 0, 16}, {-9, 0, 16}, {-6, 0, 15}},
        {"well inside, free", {0, 0, -3}, {0, 0, 3}, {0, 0, 2.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatFixture f;
        auto floorObject = engine::SceneObject::Create("Floor");
        floorObject->GetTransform().SetLocalPosition({1, -0.05f, 0});
        floorObject->GetTransform().SetLocalScale({14, 0.1f, 30});
        engine::BoxCollider& floor = floorObject->AddComponent<engine::BoxCollider>();
        floorObject->SetLayer(CombatFixture::Layer("Ground"));
        f.world.Add(std::move(floorObject));
        f.Controller().referee->arenaFloor = floor;
        ObjProperties& tmpl = f.MakeTemplate();
        ObjProperties& unit = f.Place(tmpl, PlayerType::Player, c.start);
        ObjProperties& opponent = f.Place(tmpl, PlayerType::AI, c.opponentAt);
        unit.Opponent = opponent;
        unit.StartFighting();
        f.Run(Frame);
        engine::Vec3 p = unit.GetTransform().Position();
        EXPECT_LE(p.x, 8.0f);
        EXPECT_GE(p.x, -6.0f);
        EXPECT_LE(p.z, 15.0f);
        EXPECT_GE(p.z, -15.0f);
        f.Run(20);
        EXPECT_TRUE(Near(unit.GetTransform().Position(), c.end, 0.05f));
    }
}

}  // namespace
}  // namespace battle
