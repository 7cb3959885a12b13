/*
 * Checks a single unit's life, from placement through movement and fighting to the march after a
 * victory. Most tests walk a table of cases and build a fresh CombatFixture for each, so no case
 * inherits units or time from the one before. Units are made from a template, placed for a side,
 * given an opponent or destination by hand, and advanced with Run. The results are then read from
 * the unit's fields, rigid body, transform and animator.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CombatFixture.h"
#include "engine/physics/RigidbodyConstraints.h"

namespace battle {
namespace {

using combattest::CombatFixture;
using combattest::Near;
using combattest::UnitOptions;

// Short names for the case tables; Thrower stands for the projectile weapon throughout.
constexpr PlayerWeapon Melee = PlayerWeapon::Melee;
constexpr PlayerWeapon Thrower = PlayerWeapon::Projectile;

// Supplies the label for failure traces; anything other than melee reads as projectile.
const char* Name(PlayerWeapon w) {
    return w == Melee ? "melee" : "projectile";
}

// Every reference inside a template must point into the copy once it is placed.
TEST(ObjProperties, PlacedCopyReferencesItsOwnParts) {
    for (PlayerWeapon weapon : {Melee, Thrower}) {
        SCOPED_TRACE(Name(weapon));
        CombatFixture f;
        ObjProperties& tmpl = f.MakeTemplate({.weapon = weapon});
        ObjProperties& unit = f.Place(tmpl, PlayerType::Player, {});
        engine::SceneObject& root = unit.GetSceneObject();
        // Guards the checks that follow: if placement handed back the template itself, they would
        // all pass without proving anything.
        EXPECT_NE(&root, &tmpl.GetSceneObject());
        EXPECT_EQ(unit.Rb.Get(), root.GetComponent<engine::Rigidbody>());
        // The lookup by the base class Player finds the concrete attacker, so one line covers both
        // weapons.
        EXPECT_EQ(unit.player.Get(), root.GetComponent<Player>());
        EXPECT_EQ(unit.player->anim.Get(), root.GetComponent<engine::Animator>());
        EXPECT_EQ(unit.bodyRenderer.Get(), root.GetComponentInChildren<engine::MeshRenderer>());
        // Passes true because placement leaves the bar under an inactive root, and the search has
        // to include inactive children.
        EXPECT_EQ(unit.HealthBar.Get(), root.GetComponentInChildren<engine::Image>(true));
        // A unit has one kind of attacker, so only one of these two blocks applies in each round.
        if (auto* melee = root.GetComponent<MeleeAttacker>()) {
            EXPECT_EQ(melee->op.Get(), &unit);
        }
        if (auto* thrower = root.GetComponent<ProjectileAttacker>()) {
            EXPECT_EQ(thrower->op.Get(), &unit);
            EXPECT_EQ(thrower->FirePoint.Get(), &root.FindChild("FirePoint")->GetTransform());
            // The projectile template lies outside the unit and is shared.
            EXPECT_EQ(thrower->Projectile.Get(),
                      tmpl.GetSceneObject().GetComponent<ProjectileAttacker>()->Projectile.Get());
        }
    }
}

// SetValues: the entry's numbers, flags cleared, bar hidden, look by side, idle, kinematic.
TEST(ObjProperties, SetValuesPreparesThePlacement) {
    // Two inputs and an option, then the expected look. The bar's sprite depends on the side
    // alone, while the texture also needs a body renderer: without one the side's colour is not
    // applied and "plain" remains.
    struct Case {
        PlayerType side;
        PlayerWeapon weapon;
        bool renderer;  // the template names its body renderer
        const char* texture;
        const char* barSprite;
    };
    const Case cases[] = {
        {PlayerType::AI, Melee, true, "team_red", "bar_red"},
        {PlayerType::Player, Melee, true, "team_blue", "bar_green"},
        {PlayerType::AI, Thrower, true, "team_red", "bar_red"},
        {PlayerType::Player, Thrower, false, "plain", "bar_green"},
        {PlayerType::AI, Melee, false, "plain", "bar_red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << Name(c.weapon) << (c.side == PlayerType::AI ? " AI" : " player")
                     << (c.renderer ? "" : " without renderer"));
        CombatFixture f;
        ObjProperties& tmpl = f.MakeTemplate({.weapon = c.weapon});
        // Leftovers on the template that placement must clear.
        tmpl.IsFighting = tmpl.die = tmpl.IsHit = tmpl.IsFlip = true;
        if (!c.renderer) {
            // Clears only the template's reference. The mesh itself is still there, which is why
            // the check further down can find it and read its texture.
            tmpl.bodyRenderer = nullptr;
        }
        // The last two arguments are the health and damage that the placed unit must report, with
        // 270 expected as both current and total health.
        ObjProperties& unit = f.Place(tmpl, c.side, {}, 270, 51);
        f.Run(Frame);

        EXPECT_EQ(unit.health, 270);
        EXPECT_EQ(unit.totalHealth, 270);
        EXPECT_EQ(unit.damage, 51);
        EXPECT_FALSE(unit.IsFighting || unit.die || unit.IsHit || unit.IsFlip);
        // The next lines dereference this pointer. ASSERT leaves the whole test when it is null,
        // so the remaining cases would not run either.
        ASSERT_NE(unit.HealthBarRoot(), nullptr);
        EXPECT_EQ(unit.HealthBarRoot()->Name(), "HealthBarRoot");
        EXPECT_FALSE(unit.HealthBarRoot()->ActiveSelf());
        EXPECT_EQ(unit.HealthBar->sprite, c.barSprite);
        // Looked up through the children rather than through unit.bodyRenderer, which is null in
        // the cases without a renderer.
        auto* body = unit.GetSceneObject().GetComponentInChildren<engine::MeshRenderer>();
        EXPECT_EQ(body->material.mainTexture, c.texture);
        EXPECT_TRUE(unit.Rb->IsKinematic());
        EXPECT_EQ(CombatFixture::AnimOf(unit).GetInteger("stage"), 0);
        EXPECT_EQ(CombatFixture::AnimOf(unit).CurrentState(), "Idle");
    }
}

// Each operation replaces the whole constraint set.
TEST(ObjProperties, MovementPermissionSetsConstraints) {
    // AllowMovement has three forms here: no argument, true and false. Without an argument the
    // weapon decides, so melee may move and projectile may not. An explicit value wins for both
    // weapons.
    enum class Op { Place, Stop, Allow, AllowOverride, AllowNoOverride };
    struct Case {
        PlayerWeapon weapon;
        Op op;
        // Compared as the exact set, so a leftover flag fails the case. A stopped melee unit must
        // have FreezePositionZ alone, without the FreezePositionY it had when placed.
        int constraints;
        bool allowed;
        int stage;
    };
    const Case cases[] = {
        {Melee, Op::Place, engine::FreezePositionY, true, 0},
        {Thrower, Op::Place, engine::FreezeAll, false, 0},
        {Melee, Op::Stop, engine::FreezePositionZ, false, 0},
        {Thrower, Op::Stop, engine::FreezeAll, false, 0},
        {Melee, Op::Allow, engine::FreezePositionY, true, 0},
        {Thrower, Op::Allow, engine::FreezeAll, false, 0},
        {Melee, Op::AllowOverride, engine::FreezePositionY, true, 1},
        {Thrower, Op::AllowOverride, engine::FreezePositionY, true, 1},
        {Melee, Op::AllowNoOverride, engine::FreezePositionZ, false, 0},
        {Thrower, Op::AllowNoOverride, engine::FreezeAll, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.weapon) << " op " << static_cast<int>(c.op));
        CombatFixture f;
        ObjProperties& unit = f.Place(f.MakeTemplate({.weapon = c.weapon}), PlayerType::Player, {});
        switch (c.op) {
            case Op::Place:
                break;
            case Op::Stop:
                unit.StopMovement();
                break;
            case Op::Allow:
                // Each Allow case stops the unit first, so that a melee unit starts from "not
                // allowed" and the permission seen afterwards must come from the call under test.
                unit.StopMovement();
                unit.AllowMovement();
                break;
            case Op::AllowOverride:
                unit.StopMovement();
                unit.AllowMovement(true);
                break;
            case Op::AllowNoOverride:
                unit.StopMovement();
                unit.AllowMovement(false);
                break;
        }
        EXPECT_EQ(unit.Rb->Constraints(), c.constraints);
        EXPECT_EQ(unit._AllowMovement, c.allowed);
        EXPECT_EQ(CombatFixture::AnimOf(unit).GetInteger("stage"), c.stage);
    }
}

// A melee unit walks only while its opponent is farther than 0.75, measured in three
// dimensions between origins; it moves at SpeedMultiplayer on the ground plane.
TEST(ObjProperties, MeleeWalksUntilWithinStopDistance) {
    struct Case {
        engine::Vec3 opponent;
        bool walks;
    };
    // The first two rows bracket the limit: at exactly 0.75 the unit stays, at 0.76 it walks. The
    // third shows that distance counts in any direction, and the last that height counts too.
    const Case cases[] = {
        {{0.75f, 0, 0}, false},
        {{0.76f, 0, 0}, true},
        {{0, 0, -0.5f}, false},
        {{0.7f, 0.3f, 0}, true},  // 0.7 apart on the ground, 0.76 in space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "opponent at " << c.opponent.x << ", " << c.opponent.y
                                        << ", " << c.opponent.z);
        CombatFixture f;
        // Thin bodies, so that the two never touch.
        ObjProperties& tmpl = f.MakeTemplate({.radius = 0.1f});
        ObjProperties& mover = f.Place(tmpl, PlayerType::Player, {});
        ObjProperties& target = f.Place(tmpl, PlayerType::AI, c.opponent);
        // Set by hand, so the test does not depend on how the army controller picks opponents.
        mover.Opponent = target;
        mover.StartFighting();
        f.Run(Frame);
        engine::Vec3 p = mover.GetTransform().Position();
        // The step is the x and z of the three-dimensional unit vector.
        engine::Vec3 unitVector = c.opponent.Normalized();
        // The height is dropped without normalising again, so an opponent higher up shortens the
        // step. For {0.7, 0.3, 0} the x part is 0.7 / 0.76, about 0.92, and the unit covers about
        // 0.92 of 2 * Frame.
        engine::Vec3 expected =
            c.walks ? engine::Vec3{unitVector.x, 0, unitVector.z} * (2 * Frame) : engine::Vec3{};
        EXPECT_TRUE(Near(p, expected, 1e-4f));
        EXPECT_EQ(mover.SpeedMultiplayer, 2.0f);
    }
}

// Projectile units turn to face their opponent but never walk toward it.
TEST(ObjProperties, OnlyMeleeUnitsWalkToTheirOpponent) {
    for (PlayerWeapon weapon : {Melee, Thrower}) {
        SCOPED_TRACE(Name(weapon));
        CombatFixture f;
        ObjProperties& unit =
            f.Place(f.MakeTemplate({.weapon = weapon, .radius = 0.1f}), PlayerType::Player, {});
        ObjProperties& target =
            f.Place(f.MakeTemplate({.radius = 0.1f}), PlayerType::AI, {6, 0, 0});
        unit.Opponent = target;
        unit.StartFighting();
        f.Run(1.5f);
        engine::Vec3 p = unit.GetTransform().Position();
        if (weapon == Melee) {
            // At speed 2 the unit covers 3 in 1.5 seconds. The opponent is 6 away, so 3 remain and
            // the stop distance of 0.75 does not interfere.
            EXPECT_NEAR(p.x, 3.0f, 0.05f);
        } else {
            EXPECT_TRUE(Near(p, {}, 1e-4f));
        }
        EXPECT_NEAR(p.y, 0.0f, 1e-5f);
        EXPECT_NEAR(p.z, 0.0f, 1e-3f);
        // Turned from +z to +x.
        EXPECT_TRUE(Near(unit.GetTransform().Forward(), {1, 0, 0}, 0.02f));
    }
}

// After its side has won, a unit waits 1.5 s, then walks (either family) to within 0.75 of
// its destination and stays there facing it.
TEST(ObjProperties, VictoryMarchStartsAfterADelayAndStopsShort) {
    for (PlayerWeapon weapon : {Melee, Thrower}) {
        SCOPED_TRACE(Name(weapon));
        CombatFixture f;
        ObjProperties& unit = f.Place(f.MakeTemplate({.weapon = weapon}), PlayerType::Player, {});
        unit.StartFighting();
        f.Run(0.5f);
        EXPECT_TRUE(Near(unit.GetTransform().Position(), {}, 1e-4f))
            << "a unit without an opponent stands still";
        auto portal = engine::SceneObject::Create("Portal");
        portal->GetTransform().SetLocalPosition({4, 0, 4});
        engine::SceneObject& destination = f.world.Add(std::move(portal));
        unit.Rb->SetKinematic(true);
        unit.SetFinalDestination(destination.GetTransform());

        // Together with the 0.1 below this brackets the delay: at 1.45 seconds the march must not
        // have begun, at 1.55 it must have.
        f.Run(1.45f);
        EXPECT_FALSE(unit._Victory);
        EXPECT_TRUE(Near(unit.GetTransform().Position(), {}, 1e-4f));
        f.Run(0.1f);
        EXPECT_TRUE(unit._Victory);
        EXPECT_TRUE(unit._AllowMovement);
        EXPECT_EQ(CombatFixture::AnimOf(unit).GetInteger("stage"), 1);
        // Ample time to arrive: the destination is about 5.66 away, so some 4.9 have to be walked,
        // which takes about 2.5 seconds at speed 2.
        f.Run(5.0f);
        float left = engine::Vec3::Distance(unit.GetTransform().Position(), {4, 0, 4});
        EXPECT_LE(left, 0.75f);
        // The last step starts from beyond 0.75 and covers at most 2 * Frame, so the unit cannot
        // end closer than this. The small extra term allows for rounding.
        EXPECT_GT(left, 0.75f - 2 * Frame - 1e-4f);
        EXPECT_TRUE(Near(unit.GetTransform().Forward(), engine::Vec3{1, 0, 1}.Normalized(), 0.02f));
    }
}

// A fighting unit whose opponent died, or that is asked to flip, drops it and asks the army
// controller for a new one in that frame.
TEST(ObjProperties, DropsADeadOrFlippedOpponentAndAsksForANewOne) {
    // The last case is the control: with neither flag set, the unit must keep its opponent even
    // though the controller could offer another.
    struct Case {
        bool opponentDead;
        bool flip;
        bool replaced;
    };
    const Case cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dead " << c.opponentDead << " flip " << c.flip);
        CombatFixture f;
        ObjProperties& tmpl = f.MakeTemplate({.radius = 0.1f});
        ObjProperties& unit = f.Place(tmpl, PlayerType::Player, {});
        ObjProperties& first = f.Place(tmpl, PlayerType::AI, {0, 0, 5});
        ObjProperties& second = f.Place(tmpl, PlayerType::AI, {5, 0, 0});
        // Lists only the second enemy, so a replacement can be no one else. Both enemies stand 5
        // away, so distance does not favour either of them.
        f.Controller().AIObjects = {second};
        f.Controller().PlayerObjects = {unit};
        unit.Opponent = first;
        // Only the flag is set, which shows that the unit reacts to `die` on its opponent without
        // the rest of a death taking place.
        first.die = c.opponentDead;
        unit.StartFighting();
        unit.IsFlip = c.flip;
        // A single frame is enough, because dropping the old opponent and receiving the new one
        // must happen in the same update.
        f.Run(Frame);
        EXPECT_EQ(unit.Opponent.Get(), c.replaced ? &second : &first);
    }
}

}  // namespace
}  // namespace battle
