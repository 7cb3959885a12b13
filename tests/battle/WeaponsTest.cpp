/*
 * Checks that weapon components drive their models and particle effects correctly, first alone,
 * then mounted on units from the shipped catalogue, and last in a whole scripted battle. The
 * component tests build a unit by hand, call one weapon operation through the shared player
 * interface and read the model's rotation, the spin rate or the emitter state, both right after
 * the call and after stepping the world. Time moves only when a test steps the world, so a check
 * with no step before it proves an immediate effect. The catalogue tests need the shipped data to
 * load, and stop early if it does not.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/Frame.h"
#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "battle/Blade_Weapon.h"
#include "battle/Buildozer_Weapon.h"
#include "battle/ContinuousRotator.h"
#include "battle/Fire_Weapon.h"
#include "battle/Hammor_Weapon.h"
#include "battle/MeleeAttacker.h"
#include "battle/MountedWeapon.h"
#include "battle/ObjProperties.h"
#include "battle/ProjectileAttacker.h"
#include "battle/Rotator.h"
#include "battle/RoundBlade_Weapon.h"
#include "content/GameContent.h"
#include "content/UnitCatalogueData.h"
#include "engine/ParticleSystem.h"
#include "engine/Quat.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"
#include "engine/physics/BoxCollider.h"

namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

// A world with one unit object carrying the weapon under test and its weapon model child.
struct WeaponsTest : ::testing::Test {
    // Owns the units a test adds. Tests that loop over cases keep adding to the same world, so
    // units from earlier cases are still stepped alongside the newest one.
    engine::World world;

    // The mount callback runs before the unit joins the world, so weapon fields and start angles
    // are in place by the time the world first sees the unit. Pointers taken inside the callback
    // stay usable afterwards, because only the owning handle moves into the world, not the object.
    SceneObject& AddUnit(std::function<void(SceneObject& unit, SceneObject& model)> mount) {
        auto unit = SceneObject::Create("Unit");
        SceneObject& model = unit->AddChild(SceneObject::Create("Model"));
        mount(*unit, model);
        return world.Add(std::move(unit));
    }

    // Steps a whole number of frames. Adding 0.5 before truncating rounds to the nearest count, so
    // a quotient that comes out as 29.999 gives 30 frames instead of 29.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / Frame + 0.5f); ++i) {
            world.Step(Frame);
        }
    }

    // Angle in degrees between the model's local rotation and the given Euler angles.
    static float Off(const engine::Transform& t, const Vec3& euler) {
        // Comparing rotations rather than Euler components avoids false differences between equal
        // poses: -30 and 330 degrees about X are 0 apart here.
        return Quat::Angle(t.LocalRotation(), Quat::Euler(euler));
    }
};

// The spinning weapons: each operation sets the spin rate, and only DuringFight and
// StopAttacking slow an attacking blade again.
TEST_F(WeaponsTest, BladesSpinAtTheRateOfTheLastFightingOperation) {
    struct Step {
        const char* op;
        float rate;
    };
    // The order matters, as one weapon goes through the whole list and keeps its rate between
    // rows. Victory and Die follow an attack to show that they leave 1500 alone, and the last two
    // rows show DuringFight bringing 1500 down to 600 without a StopAttacking in between.
    const std::vector<Step> steps = {
        {"Idle", 400},
        {"DuringFight", 600},
        {"StartAttacking", 1500},
        {"StartAttacking", 1500},
        {"Victory", 1500},
        {"Die", 1500},
        {"StopAttacking", 600},
        {"StartAttacking", 1500},
        {"DuringFight", 600},
    };
    for (bool round : {false, true}) {
        SCOPED_TRACE(round ? "RoundBlade_Weapon" : "Blade_Weapon");
        battle::Player* weapon = nullptr;
        battle::ContinuousRotator* spinner = nullptr;
        AddUnit([&](SceneObject& unit, SceneObject& model) {
            spinner = &model.AddComponent<battle::ContinuousRotator>();
            if (round) {
                auto& w = unit.AddComponent<battle::RoundBlade_Weapon>();
                w.blade = spinner;
                // The round blade also swings an arm, so it gets a separate child for that; the
                // spin under test stays on the model.
                w.Hand = &unit.AddChild(SceneObject::Create("Arm")).GetTransform();
                weapon = &w;
            } else {
                auto& w = unit.AddComponent<battle::Blade_Weapon>();
                w.blade = spinner;
                weapon = &w;
            }
        });
        // The round blade spins about its X axis and the plain blade about Y, so a rate of 400 is
        // expected as (400, 0, 0) or (0, 400, 0).
        const Vec3 axis = round ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        for (const Step& s : steps) {
            SCOPED_TRACE(s.op);
            const std::string op = s.op;
            if (op == "Idle")
                weapon->Idle();
            if (op == "DuringFight")
                weapon->DuringFight();
            if (op == "StartAttacking")
                weapon->StartAttacking();
            if (op == "StopAttacking")
                weapon->StopAttacking();
            if (op == "Victory")
                weapon->Victory();
            if (op == "Die")
                weapon->Die();
            // No frame has run since the call, so the operation itself must write the rate.
            // Comparing the whole vector also proves that the other two axes stay at zero.
            EXPECT_EQ(spinner->rotationRate, axis * s.rate);
        }
    }
}

// The continuous rotator turns by rate × frame time about its own axes.
TEST_F(WeaponsTest, ContinuousRotatorTurnsByItsRateEachFrame) {
    battle::ContinuousRotator* spinner = nullptr;
    AddUnit([&](SceneObject&, SceneObject& model) {
        model.GetTransform().SetLocalEulerAngles({90, 0, 0});
        spinner = &model.AddComponent<battle::ContinuousRotator>();
        spinner->rotationRate = {0, 0, 120};
    });
    // 120 degrees per second for 0.5 s makes the 60 degree turn expected below. It is multiplied
    // on the right of the tilt because the turn is about the model's own axis; on the left it
    // would be about the parent's.
    Run(0.5f);
    // About the model's own z axis, which the 90° tilt has turned.
    Quat expected = Quat::Euler(90, 0, 0) * Quat::Euler(0, 0, 60);
    // Half a degree of slack absorbs the rounding that builds up over many small per-frame turns.
    EXPECT_LT(Quat::Angle(spinner->GetTransform().LocalRotation(), expected), 0.5f);
}

// The swinging weapons: each operation turns the model's local X over 0.5 s; "from rest"
// snaps it to (0, 0, 0) first.
TEST_F(WeaponsTest, SwingWeaponsTurnTheirModelOverHalfASecond) {
    enum class Kind { Hammer, Dozer, Arm };
    struct Case {
        const char* name;
        Kind kind;
        std::function<void(battle::Player&)> op;
        float startX;   // where the model stands before the call
        // This column tells the two kinds of operation apart: it is 0 for the idle rows, which
        // snap to rest first, and equals startX for the rows that carry on from where the model
        // stands.
        float atCallX;  // right after the call, before any frame
        float endX;
    };
    auto idle = [](battle::Player& p) { p.Idle(); };
    auto fight = [](battle::Player& p) { p.DuringFight(); };
    auto attack = [](battle::Player& p) { p.StartAttacking(); };
    auto stop = [](battle::Player& p) { p.StopAttacking(); };
    // Idle starts from the raised or tilted pose on purpose, since from 0 the snap could not be
    // seen. For the hammer, 90 becomes 0 at the call and then swings back up to 90, while a fight
    // from 90 stays at 90 at the call and sinks to 0.
    const std::vector<Case> cases = {
        {"hammer idle from raised", Kind::Hammer, idle, 90, 0, 90},
        {"hammer fight", Kind::Hammer, fight, 90, 90, 0},
        {"hammer attack", Kind::Hammer, attack, 0, 0, 90},
        {"hammer stop", Kind::Hammer, stop, 90, 90, 0},
        {"dozer idle from tilted", Kind::Dozer, idle, -30, 0, -30},
        {"dozer fight", Kind::Dozer, fight, -30, -30, 0},
        {"dozer attack", Kind::Dozer, attack, 0, 0, -30},
        {"dozer stop", Kind::Dozer, stop, -30, -30, 0},
        {"arm idle from raised", Kind::Arm, idle, 35, 0, 35},
        {"arm fight", Kind::Arm, fight, 35, 35, 0},
        {"arm attack", Kind::Arm, attack, 0, 0, 35},
        {"arm stop", Kind::Arm, stop, 35, 35, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        battle::Player* weapon = nullptr;
        engine::Transform* model = nullptr;
        AddUnit([&](SceneObject& unit, SceneObject& m) {
            model = &m.GetTransform();
            model->SetLocalEulerAngles({c.startX, 0, 0});
            // The model is held in Weapon on two of the types and in Hand on the third, so it has
            // to be set through the concrete type. The static_cast is valid because the pointer
            // was assigned from that same type one line earlier.
            switch (c.kind) {
                case Kind::Hammer:
                    weapon = &unit.AddComponent<battle::Hammor_Weapon>();
                    static_cast<battle::Hammor_Weapon*>(weapon)->Weapon = model;
                    break;
                case Kind::Dozer:
                    weapon = &unit.AddComponent<battle::Buildozer_Weapon>();
                    static_cast<battle::Buildozer_Weapon*>(weapon)->Weapon = model;
                    break;
                case Kind::Arm:
                    weapon = &unit.AddComponent<battle::RoundBlade_Weapon>();
                    static_cast<battle::RoundBlade_Weapon*>(weapon)->Hand = model;
                    break;
            }
        });
        c.op(*weapon);
        EXPECT_LT(Off(*model, {c.atCallX, 0, 0}), 0.01f);
        // Half of the 0.5 s swing, so the model should have left its start and not yet reached its
        // target.
        Run(0.25f);
        // Under way, strictly between its start and its target.
        const float total = Off(*model, {c.endX, 0, 0}) + Off(*model, {c.atCallX, 0, 0});
        // On a direct path the distances to both ends add up to the full span, for example 30 + 60
        // = 90 for the hammer. Overshooting or leaving the X axis would make the sum larger.
        EXPECT_NEAR(total, std::abs(c.endX - c.atCallX), 0.5f);
        EXPECT_GT(Off(*model, {c.endX, 0, 0}), 1.0f);
        EXPECT_GT(Off(*model, {c.atCallX, 0, 0}), 1.0f);
        // Brings the total to 0.55 s, just past the end of the swing, so the model must now rest
        // on its target.
        Run(0.3f);
        EXPECT_LT(Off(*model, {c.endX, 0, 0}), 0.01f);
    }
}

// The push stroke follows the curve: a curve that holds still until the last moment keeps the
// blade level at mid-stroke, where the default-eased idle tilt is well under way.
TEST_F(WeaponsTest, BulldozerAttackIsEasedByItsCurve) {
    battle::Buildozer_Weapon* dozer = nullptr;
    engine::Transform* blade = nullptr;
    AddUnit([&](SceneObject& unit, SceneObject& model) {
        blade = &model.GetTransform();
        dozer = &unit.AddComponent<battle::Buildozer_Weapon>();
        dozer->Weapon = blade;
        // The first two keys hold the value at 0 up to 0.9 of the stroke, and the last one brings
        // it to 1 at the end, so nearly all the movement falls in the final tenth.
        dozer->Behavior = engine::AnimationCurve({{0, 0, 0, 0}, {0.9f, 0, 0, 0}, {1, 1, 0, 0}});
    });
    dozer->StartAttacking();
    // 0.3 s of a 0.5 s stroke is 0.6 of the way, still inside the flat part of the curve, so the
    // blade must be level.
    Run(0.3f);
    EXPECT_LT(Off(*blade, Vec3::Zero()), 0.5f);
    // At 0.55 s the stroke is over and the curve has reached 1, which means the full -30 degrees.
    Run(0.25f);
    EXPECT_LT(Off(*blade, {-30, 0, 0}), 0.01f);
}

// A hammer disabled, deactivated or destroyed mid-swing stops at the angle it had reached.
TEST_F(WeaponsTest, HammerStopsWhereItStandsWhenItsComponentGoesAway) {
    struct Case {
        const char* name;
        // Takes the world as well as the hammer because destroying a component goes through the
        // world, while the other two ways need only the hammer.
        std::function<void(engine::World&, battle::Hammor_Weapon&)> stop;
    };
    const std::vector<Case> cases = {
        {"disabled", [](engine::World&, battle::Hammor_Weapon& h) { h.SetEnabled(false); }},
        {"deactivated",
         [](engine::World&, battle::Hammor_Weapon& h) { h.GetSceneObject().SetActive(false); }},
        {"component destroyed", [](engine::World& w, battle::Hammor_Weapon& h) { w.Destroy(&h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        battle::Hammor_Weapon* hammer = nullptr;
        engine::Transform* head = nullptr;
        // The head lives outside the unit so that it still stands after the unit goes away.
        auto headObject = SceneObject::Create("Head");
        head = &world.Add(std::move(headObject)).GetTransform();
        head->SetLocalEulerAngles({90, 0, 0});
        AddUnit([&](SceneObject& unit, SceneObject&) {
            hammer = &unit.AddComponent<battle::Hammor_Weapon>();
            hammer->Weapon = head;
        });
        hammer->DuringFight();
        // The tween handle is copied out before the hammer is stopped. In the last case the
        // component no longer exists when the handle is queried, so it cannot be read through the
        // hammer then.
        engine::Tween moving = hammer->Moving;
        Run(0.25f);
        c.stop(world, *hammer);
        // A destroy takes effect at the end of the frame.
        world.Step(Frame);
        // The angle is read after the extra frame, not at the moment of the stop, because a
        // destroyed component may still swing until that frame ends.
        const Quat reached = head->LocalRotation();
        // At least 10 degrees from both ends shows that the swing really was interrupted; a
        // finished or unstarted one would also stand still and pass the checks below.
        ASSERT_GT(Off(*head, Vec3::Zero()), 10.0f);
        ASSERT_GT(Off(*head, {90, 0, 0}), 10.0f);
        // The swing had about 0.25 s left, so 0.5 s is long enough for a tween that was still
        // running to show itself.
        Run(0.5f);
        EXPECT_FALSE(moving.IsActive());
        EXPECT_LT(Quat::Angle(head->LocalRotation(), reached), 0.01f);
    }
}

// The particle effects each weapon plays or stops.
TEST_F(WeaponsTest, HammerAndSawPlayTheirEffects) {
    battle::Hammor_Weapon* hammer = nullptr;
    battle::RoundBlade_Weapon* saw = nullptr;
    engine::ParticleSystem* dust = nullptr;
    engine::ParticleSystem* sparks = nullptr;
    AddUnit([&](SceneObject& unit, SceneObject& model) {
        hammer = &unit.AddComponent<battle::Hammor_Weapon>();
        hammer->Weapon = &model.GetTransform();
        dust = &unit.AddChild(SceneObject::Create("Dust")).AddComponent<engine::ParticleSystem>();
        // With automatic start off, any emission seen later must come from a weapon call. The
        // frame stepped before the first checks gives an automatic start the chance to show.
        dust->playOnAwake = false;
        dust->burst = 5;
        dust->rate = 0;
        hammer->Particles = dust;
    });
    AddUnit([&](SceneObject& unit, SceneObject& model) {
        saw = &unit.AddComponent<battle::RoundBlade_Weapon>();
        saw->Hand = &model.GetTransform();
        sparks =
            &unit.AddChild(SceneObject::Create("Sparks")).AddComponent<engine::ParticleSystem>();
        sparks->playOnAwake = false;
        sparks->looping = true;
        saw->particle = sparks;
    });
    world.Step(Frame);
    ASSERT_FALSE(dust->IsEmitting());
    ASSERT_FALSE(sparks->IsEmitting());

    // These three calls must start nothing. For the saw that includes Idle, although the hammer's
    // Idle does raise dust.
    hammer->DuringFight();
    saw->Idle();
    saw->DuringFight();
    EXPECT_FALSE(dust->IsEmitting());
    EXPECT_FALSE(sparks->IsEmitting());
    hammer->Idle();
    EXPECT_TRUE(dust->IsEmitting());
    // Stopped by hand so that the next check proves StartAttacking plays the dust again, instead
    // of seeing what Idle left running.
    dust->Stop();
    hammer->StartAttacking();
    EXPECT_TRUE(dust->IsEmitting());
    saw->StartAttacking();
    EXPECT_TRUE(sparks->IsEmitting());
    // The sparks loop, so they must last as long as the attack does, until StopAttacking ends
    // them.
    Run(2.0f);
    EXPECT_TRUE(sparks->IsEmitting());
    saw->StopAttacking();
    EXPECT_FALSE(sparks->IsEmitting());
}

// Flame jets burn out after Idle and burn without end after DuringFight; attacks leave them.
TEST_F(WeaponsTest, FlameJetsBurnOutWhenIdleAndLoopWhileFighting) {
    battle::Fire_Weapon* fire = nullptr;
    std::vector<engine::ParticleSystem*> jets;
    AddUnit([&](SceneObject& unit, SceneObject&) {
        fire = &unit.AddComponent<battle::Fire_Weapon>();
        for (const char* name : {"JetL", "JetR"}) {
            auto& ps =
                unit.AddChild(SceneObject::Create(name)).AddComponent<engine::ParticleSystem>();
            ps.playOnAwake = false;
            // A jet that does not loop emits for 0.5 s and its last particles live 0.3 s more, so
            // it is finished after 0.8 s, inside the 1 s run that follows Idle.
            ps.duration = 0.5f;
            ps.lifetime = 0.3f;
            jets.push_back(&ps);
            fire->Fire.push_back(&ps);
        }
    });
    fire->Fire.push_back(nullptr);  // a missing jet is skipped

    fire->Idle();
    for (engine::ParticleSystem* jet : jets) {
        EXPECT_FALSE(jet->looping);
        EXPECT_TRUE(jet->IsEmitting());
    }
    Run(1.0f);
    for (engine::ParticleSystem* jet : jets) {
        EXPECT_FALSE(jet->IsPlaying());
    }

    // The jets have burnt out by now, so DuringFight has to restart them as well as make them
    // loop. The two attack calls come after it to show that they change neither.
    fire->DuringFight();
    fire->StartAttacking();
    fire->StopAttacking();
    // Six times the emission duration, so a jet still emitting at the end can only be looping.
    Run(3.0f);
    for (engine::ParticleSystem* jet : jets) {
        EXPECT_TRUE(jet->looping);
        EXPECT_TRUE(jet->IsEmitting());
    }

    // With both arguments false the jets stop emitting at once, whereas Idle also clears looping
    // but leaves them burning for one last duration.
    fire->ActiveLoop(false, false);
    for (engine::ParticleSystem* jet : jets) {
        EXPECT_FALSE(jet->looping);
        EXPECT_FALSE(jet->IsEmitting());
    }
}

// Single flags turn the unit by 90 degrees in the one second run, with the sign given by the
// direction. A forward and reverse pair on one axis must end at the identity, just like no flag at
// all.
TEST_F(WeaponsTest, RotatorSpinsAboutEachFlaggedAxisAndOppositeFlagsCancel) {
    struct Case {
        const char* name;
        std::function<void(battle::Rotator&)> flags;
        Quat expected;  // after one second at 90 degrees per second
    };
    const std::vector<Case> cases = {
        {"none", [](battle::Rotator&) {}, Quat::Identity()},
        {"forward and reverse y", [](battle::Rotator& r) { r.ForwardY = r.ReverseY = true; },
         Quat::Identity()},
        {"forward x", [](battle::Rotator& r) { r.ForwardX = true; }, Quat::Euler(90, 0, 0)},
        {"reverse z", [](battle::Rotator& r) { r.ReverseZ = true; }, Quat::Euler(0, 0, -90)},
        {"forward and reverse z", [](battle::Rotator& r) { r.ForwardZ = r.ReverseZ = true; },
         Quat::Identity()},
        {"reverse x", [](battle::Rotator& r) { r.ReverseX = true; }, Quat::Euler(-90, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        battle::Rotator* rotator = nullptr;
        AddUnit([&](SceneObject& unit, SceneObject&) {
            rotator = &unit.AddComponent<battle::Rotator>();
            rotator->speed = 90;
            c.flags(*rotator);
        });
        Run(1.0f);
        EXPECT_LT(Quat::Angle(rotator->GetTransform().LocalRotation(), c.expected), 0.5f);
    }
}

// ---- Mounting from the catalogue ----

nlohmann::json ShippedUnits() {
    // A failed read is recorded with EXPECT because the fatal ASSERT macros cannot be used in a
    // function that returns a value. The caller then gets a null JSON value and carries on.
    auto read = engine::DataNode::ReadFile(testsupport::ShippedDataDir() + "/units.json");
    EXPECT_TRUE(read) << read.ErrorMessage();
    return read ? *read : nlohmann::json();
}

// Spoils one entry of the shipped unit data in memory and expects the load to fail, so the file on
// disk is untouched and the rest of the data stays as shipped.
TEST(WeaponCatalogue, AnUnknownWeaponNameIsADataErrorNamingIt) {
    nlohmann::json j = ShippedUnits();
    j["melee"][2]["weapon"] = "axe";
    try {
        (void)content::UnitCatalogueData::Load(engine::DataNode("units.json", j));
        FAIL() << "the unknown weapon was accepted";
    } catch (const engine::DataError& e) {
        // The whole message is compared: the name given to the data node, then the path to the
        // entry, then the weapon name that was refused.
        EXPECT_EQ(std::string(e.what()), "units.json: melee[2].weapon: no weapon named 'axe'");
    }
    // A value of the wrong type must be refused too; here only the kind of error is checked, not
    // its wording.
    j["melee"][2]["weapon"] = 3;
    EXPECT_THROW((void)content::UnitCatalogueData::Load(engine::DataNode("units.json", j)),
                 engine::DataError);
}

// Low levels keep their attackers; the levels the data arms get the weapon component in its
// place, pointing at a model on a child object.
TEST(WeaponCatalogue, ArmedTemplatesCarryTheirWeaponInPlaceOfTheAttacker) {
    engine::World world;
    auto loaded = testsupport::ShippedContent();
    ASSERT_TRUE(loaded);
    const content::GameContent& c = *loaded;
    struct Family {
        const char* name;
        // These references point into the loaded content, so that content has to outlive the
        // table.
        const std::vector<content::UnitRecipe>& recipes;
        const std::vector<battle::Toys>& entries;
        // The first level expected to carry a weapon: with 4, levels 0 to 3 must be unarmed and
        // level 4 onwards armed. The 1000 in the projectile row means that no weapon is expected
        // below level 1000.
        int firstArmed;
    };
    const Family families[] = {
        {"melee", c.units.melee, c.catalogue.melee, 4},
        // Projectile units keep their throwers: a weapon deals no blow of its own, so an army of
        // armed projectile units could never finish a battle.
        {"projectile", c.units.projectile, c.catalogue.projectile, 1000},
    };
    for (const Family& f : families) {
        // Recipes and catalogue entries are read with the same index, so the catalogue must hold
        // one entry per recipe in the same order.
        for (size_t k = 0; k < f.recipes.size(); ++k) {
            SCOPED_TRACE(std::string(f.name) + " level " + std::to_string(k));
            const std::string& weapon = f.recipes[k].weapon;
            EXPECT_EQ(weapon.empty(), static_cast<int>(k) < f.firstArmed);
            for (const battle::ObjProperties* op :
                 {f.entries[k].Toy_1.Get(), f.entries[k].Toy_2.Get()}) {
                ASSERT_NE(op, nullptr);
                const SceneObject& unit = op->GetSceneObject();
                battle::Player* player = op->player.Get();
                ASSERT_NE(player, nullptr);
                EXPECT_EQ(player->Owner(), &unit);
                bool attacker = unit.GetComponent<battle::MeleeAttacker>() ||
                                unit.GetComponent<battle::ProjectileAttacker>();
                // Exactly one of the two must hold: an unarmed unit has an attacker, and an armed
                // one has none. A unit with both, or with neither, fails here.
                EXPECT_EQ(attacker, weapon.empty());
                if (weapon == "blade") {
                    auto* w = dynamic_cast<battle::Blade_Weapon*>(player);
                    ASSERT_NE(w, nullptr);
                    // The spinning part must sit on another object than the unit, otherwise the
                    // whole unit would turn with its blade.
                    EXPECT_NE(&w->blade->GetSceneObject(), &unit);
                } else if (weapon == "hammer") {
                    auto* w = dynamic_cast<battle::Hammor_Weapon*>(player);
                    ASSERT_NE(w, nullptr);
                    EXPECT_TRUE(w->Weapon && w->Particles);
                    EXPECT_NE(&w->Weapon->GetSceneObject(), &unit);
                } else if (weapon == "bulldozer") {
                    auto* w = dynamic_cast<battle::Buildozer_Weapon*>(player);
                    ASSERT_NE(w, nullptr);
                    EXPECT_NE(&w->Weapon->GetSceneObject(), &unit);
                } else if (weapon == "roundBlade") {
                    auto* w = dynamic_cast<battle::RoundBlade_Weapon*>(player);
                    ASSERT_NE(w, nullptr);
                    EXPECT_TRUE(w->Hand && w->blade && w->particle);
                } else if (weapon == "fire") {
                    auto* w = dynamic_cast<battle::Fire_Weapon*>(player);
                    ASSERT_NE(w, nullptr);
                    EXPECT_FALSE(w->Fire.empty());
                }
            }
        }
    }
}

// An armed unit leaves the field as every unit does: dead, it takes the dead pose and shrinks
// away after the melee delay; victorious, it celebrates a frame later; at the portal it is gone
// at once.
TEST(WeaponCatalogue, ArmedUnitsLeaveTheFieldLikeEveryUnit) {
    engine::World world;
    auto loaded = testsupport::ShippedContent();
    ASSERT_TRUE(loaded);
    // Only the tag and the trigger collider matter, because the portal is handed straight to the
    // trigger callback later and no unit has to walk into it.
    auto portalObject = SceneObject::Create("Portal");
    portalObject->SetTag("Portal");
    engine::BoxCollider& portal = portalObject->AddComponent<engine::BoxCollider>();
    portal.isTrigger = true;
    world.Add(std::move(portalObject));
    auto run = [&world](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / Frame + 0.5f); ++i) {
            world.Step(Frame);
        }
    };
    // Counts the armed entries so that the test cannot pass by skipping the whole catalogue.
    int armed = 0;
    for (const battle::Toys& entry : loaded->catalogue.melee) {
        const battle::ObjProperties* unitTemplate = entry.Toy_1.Get();
        ASSERT_NE(unitTemplate, nullptr);
        if (!dynamic_cast<const battle::MountedWeapon*>(unitTemplate->player.Get())) {
            continue;
        }
        ++armed;
        SCOPED_TRACE(unitTemplate->GetSceneObject().Name());
        // Makes a fresh copy of the template for each way of leaving, so the death of one copy
        // cannot affect the next.
        auto place = [&] {
            SceneObject& unit =
                world.Instantiate(unitTemplate->GetSceneObject(), Vec3::Zero(), Quat::Identity());
            return unit.GetComponent<battle::ObjProperties>();
        };
        battle::ObjProperties* dying = place();
        // The weapon's link to its unit's record must be redirected when the template is copied.
        // If it still pointed at the template, the calls below would act on the wrong unit.
        ASSERT_EQ(dynamic_cast<battle::MountedWeapon*>(dying->player.Get())->op.Get(), dying)
            << "the copy's weapon knows the copy's record";
        dying->die = true;
        dying->player->Die();
        EXPECT_EQ(dying->player->anim->GetInteger("stage"), 4);
        // 2.9 s and then 0.2 s more bracket the end of the shrinking: the unit is smaller but
        // still active at 2.9 s, and inactive by 3.1 s.
        run(2.9f);
        EXPECT_TRUE(dying->GetSceneObject().ActiveSelf()) << "shrinking";
        EXPECT_LT(dying->GetTransform().LocalScale().x, 1.0f);
        run(0.2f);
        EXPECT_FALSE(dying->GetSceneObject().ActiveSelf()) << "gone after the shrink-away";

        battle::ObjProperties* winner = place();
        winner->player->Victory();
        // One frame divided by itself plus 0.5 is 1.5, which truncates to exactly one step.
        run(Frame);
        EXPECT_EQ(winner->player->anim->GetInteger("stage"), 2);
        winner->player->OnTriggerEnter(portal);
        EXPECT_FALSE(winner->GetSceneObject().ActiveSelf()) << "through the portal at once";
    }
    EXPECT_GT(armed, 0);
}

// A blade unit from the shipped catalogue, restored on the grid, fights the first level to its
// end: it spins at 400 while placed, 600 or 1500 during the battle, and wins.
TEST(WeaponBattle, ABladeUnitFightsTheFirstLevelToItsEnd) {
    auto loaded = testsupport::ShippedContent();
    ASSERT_TRUE(loaded);
    // The script below puts a 4 in the first grid cell, so this pins the shipped data that the
    // test relies on. If level 4 got another weapon, the test would stop here with a clear cause.
    ASSERT_EQ(loaded->units.melee[4].weapon, "blade");
    app::GameSession session(loaded, {});
    // The fixed seed makes the battle repeatable, and the wait at the end lets the restored unit
    // appear and idle before its spin is read.
    auto parsed = app::ScriptParser::Parse(
        "seed 5\nset Tutorial 1\nset Coins 100000\nset Grid_Cell_0 4\nwait 1\n");
    ASSERT_TRUE(parsed) << parsed.ErrorMessage();
    std::ostringstream out, err;
    app::ScriptRunner runner(session, out, err);
    ASSERT_EQ(runner.Run(*parsed, false), 0) << err.str();

    battle::Blade_Weapon* blade = nullptr;
    session.World().ForEachLiveObject([&](SceneObject& o) {
        // The tag check leaves out blades that are not on the player's side. The search runs over
        // all live objects and keeps the last match, which is enough with a single filled cell.
        if (auto* b = o.GetComponent<battle::Blade_Weapon>(); b && o.CompareTag("Player")) {
            blade = b;
        }
    });
    ASSERT_NE(blade, nullptr);
    // Held as a Ref so that it can be tested after the battle, when the spinner may be gone.
    engine::Ref<battle::ContinuousRotator> spinner = blade->blade;
    EXPECT_EQ(spinner->rotationRate, Vec3(0, 400, 0));

    // The script does its own checking: a failed expectation makes the run return something other
    // than 0, and the collected error text is then shown.
    auto fight = app::ScriptParser::Parse(
        "tap Battle_Btn\nexpect /battle/fighting true\nwait 30\n"
        "expect /screens [\"LevelCompleteScreen\"]\nexpect /level/VisibleLevelId 1\n");
    ASSERT_TRUE(fight) << fight.ErrorMessage();
    EXPECT_EQ(runner.Run(*fight, false), 0) << err.str();
    if (spinner) {
        // Either battle rate is accepted, 600 or 1500, because the one that remains depends on the
        // last operation before the fight ended. Only a return to the idle 400 would fail.
        EXPECT_GE(spinner->rotationRate.y, 600.0f);
    }
    EXPECT_FALSE(blade->GetSceneObject().ActiveSelf()) << "the winner left through the portal";
}

}  // namespace
