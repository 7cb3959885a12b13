#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CombatFixture.h"

namespace battle {
namespace {

using combattest::CombatFixture;
using combattest::Near;
using combattest::UnitOptions;

constexpr PlayerWeapon Melee = PlayerWeapon::Melee;
constexpr PlayerWeapon Thrower = PlayerWeapon::Projectile;

const char* Name(PlayerWeapon w) {
    return w == Melee ? "melee" : "projectile";
}

// The game times at which `trigger` fired on the unit's animator.
std::shared_ptr<std::vector<double>> WatchTrigger(CombatFixture& f, ObjProperties& unit,
                                                  const char* trigger) {
    auto times = std::make_shared<std::vector<double>>();
    engine::Animator* anim = unit.player->anim.Get();
    auto seen = std::make_shared<int>(0);
    f.EveryFrame([&f, anim, trigger, times, seen] {
        while (*seen < anim->TriggerCount(trigger)) {
            ++*seen;
            times->push_back(f.Now());
        }
    });
    return times;
}

// Contact attacks come at the first physics step past the deadline, up to a 0.02 s step
// late each, so the n-th one may lag by n steps.
double Slack(size_t attacks) {
    return 0.03 * static_cast<double>(attacks + 1);
}

// With Delay 1.5 and 4.5 s of contact: four hits, one a second from one second after contact,
// but swings only at contact, 2 s and 4 s later.
TEST(Attackers, MeleeSwingCooldownLimitsOnlyTheAnimation) {
    CombatFixture f;
    ObjProperties& tmpl = f.MakeTemplate({.attackDelay = 1.5f});
    ObjProperties& a = f.Place(tmpl, PlayerType::Player, {0, 0, -1.5f});
    ObjProperties& b = f.Place(tmpl, PlayerType::AI, {0, 0, 1.5f});
    CombatFixture::Pair(a, b);
    auto swings = WatchTrigger(f, a, "Attack");
    auto hitsOnB = f.WatchHits(b);
    a.StartFighting();
    b.StartFighting();
    ASSERT_TRUE(f.RunUntil([&] { return a.AttackTimer > 0; }, 2.0f));
    const double contact = a.AttackTimer - 1.0;
    f.Run(4.5f - static_cast<float>(f.Now() - contact));

    ASSERT_EQ(hitsOnB->times.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(hitsOnB->times[i] - contact, 1.0 + i, Slack(i)) << "hit " << i;
    }
    ASSERT_EQ(swings->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR((*swings)[i] - contact, 2.0 * i, Slack(2 * i)) << "swing " << i;
    }
}

// Idle and the fight stance as the animator integer "stage".
TEST(Attackers, PosesSetTheStage) {
    CombatFixture f;
    ObjProperties& melee = f.Place(f.MakeTemplate(), PlayerType::Player, {});
    ObjProperties& thrower =
        f.Place(f.MakeTemplate({.weapon = Thrower}), PlayerType::AI, {3, 0, 0});
    melee.StopMovement();
    melee.player->DuringFight();
    EXPECT_EQ(CombatFixture::AnimOf(melee).GetInteger("stage"), 1);
    EXPECT_TRUE(melee._AllowMovement) << "the fight stance lets a melee unit walk";
    // A projectile unit keeps its idle pose until it throws; without an opponent it does
    // nothing at all.
    thrower.player->DuringFight();
    EXPECT_EQ(CombatFixture::AnimOf(thrower).GetInteger("stage"), 0);
    EXPECT_EQ(thrower.AttackTimer, 0.0f);
    melee.player->Idle();
    EXPECT_EQ(CombatFixture::AnimOf(melee).GetInteger("stage"), 0);
}

// StopAttacking changes nothing on a living unit; on a dead one it plays the death.
TEST(Attackers, StopAttackingMattersOnlyForTheDead) {
    struct Case {
        PlayerWeapon weapon;
        bool dead;
        int stage;
        int dieTriggers;
    };
    const Case cases[] = {
        {Melee, false, 1, 0},
        {Thrower, false, 1, 0},
        {Melee, true, 4, 1},
        {Thrower, true, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.weapon) << (c.dead ? " dead" : " alive"));
        CombatFixture f;
        ObjProperties& unit = f.Place(f.MakeTemplate({.weapon = c.weapon}), PlayerType::Player, {});
        engine::Animator& anim = CombatFixture::AnimOf(unit);
        anim.SetInteger("stage", 1);
        unit.die = c.dead;
        unit.player->StopAttacking();
        EXPECT_EQ(anim.GetInteger("stage"), c.stage);
        EXPECT_EQ(anim.TriggerCount("Die"), c.dieTriggers);
        EXPECT_EQ(anim.TriggerCount("Attack"), 0);
        f.Run(3.5f);
        EXPECT_EQ(unit.GetSceneObject().ActiveSelf(), !c.dead);
    }
}

// Die: the death pose, then after 2.5 s (melee) or 2 s (projectile) the unit shrinks to
// nothing in 0.5 s and is deactivated.
TEST(Attackers, DeathShrinksTheUnitAway) {
    struct Case {
        PlayerWeapon weapon;
        float delay;
        int dieTriggers;
    };
    const Case cases[] = {{Melee, 2.5f, 1}, {Thrower, 2.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.weapon));
        CombatFixture f;
        ObjProperties& unit = f.Place(f.MakeTemplate({.weapon = c.weapon}), PlayerType::Player, {});
        engine::Transform& t = unit.GetTransform();
        unit.player->Die();
        EXPECT_EQ(CombatFixture::AnimOf(unit).GetInteger("stage"), 4);
        EXPECT_EQ(CombatFixture::AnimOf(unit).TriggerCount("Die"), c.dieTriggers);
        f.Run(c.delay - 0.05f);
        EXPECT_EQ(t.LocalScale(), engine::Vec3::One());
        f.Run(0.3f);
        EXPECT_TRUE(unit.GetSceneObject().ActiveSelf());
        EXPECT_NE(t.LocalScale(), engine::Vec3::One());
        f.Run(0.3f);
        EXPECT_FALSE(unit.GetSceneObject().ActiveSelf());
        EXPECT_TRUE(Near(t.LocalScale(), {}, 1e-6f));
    }
}

// The victory pose comes one frame after Victory, so a pose set in the same frame loses.
TEST(Attackers, VictoryPoseComesOneFrameLater) {
    for (PlayerWeapon weapon : {Melee, Thrower}) {
        SCOPED_TRACE(Name(weapon));
        CombatFixture f;
        ObjProperties& unit = f.Place(f.MakeTemplate({.weapon = weapon}), PlayerType::Player, {});
        engine::Animator& anim = CombatFixture::AnimOf(unit);
        unit.player->Victory();
        anim.SetInteger("stage", 0);
        EXPECT_EQ(anim.GetInteger("stage"), 0);
        f.Run(Frame);
        EXPECT_EQ(anim.GetInteger("stage"), 2);
        f.Run(Frame);
        EXPECT_EQ(anim.CurrentState(), "Victory");
    }
}

// A player unit that enters the portal's trigger volume is deactivated in that step, without
// shrinking; enemy units do not meet the portal, and other volumes do nothing.
TEST(Attackers, PortalTakesThePlayersUnitsAtOnce) {
    struct Case {
        PlayerWeapon weapon;
        PlayerType side;
        const char* volumeTag;
        bool leaves;
    };
    const Case cases[] = {
        {Melee, PlayerType::Player, "Portal", true},
        {Thrower, PlayerType::Player, "Portal", true},
        {Melee, PlayerType::AI, "Portal", false},
        {Melee, PlayerType::Player, "Untagged", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.weapon) << " " << c.volumeTag
                                        << (c.side == PlayerType::AI ? " AI" : " player"));
        CombatFixture f;
        auto portal = engine::SceneObject::Create("Portal");
        portal->SetTag(c.volumeTag);
        portal->SetLayer(CombatFixture::Layer("Portal"));
        portal->GetTransform().SetLocalPosition({0, 1, 6});
        auto& volume = portal->AddComponent<engine::BoxCollider>();
        volume.isTrigger = true;
        volume.size = {2, 2, 2};
        f.world.Add(std::move(portal));
        ObjProperties& unit = f.Place(f.MakeTemplate({.weapon = c.weapon}), c.side, {});
        f.Run(0.1f);
        ASSERT_TRUE(unit.GetSceneObject().ActiveSelf());
        // The body is kinematic after placement, so moving it drives the physics.
        unit.GetTransform().SetPosition({0, 0, 6});
        f.RunUntil([&] { return !unit.GetSceneObject().ActiveSelf(); }, 2 * Frame + 1e-4f);
        EXPECT_EQ(!unit.GetSceneObject().ActiveSelf(), c.leaves);
        f.Run(0.1f);
        EXPECT_EQ(unit.GetTransform().LocalScale(), engine::Vec3::One());
    }
}

}  // namespace
}  // namespace battle
