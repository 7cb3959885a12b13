/*
 * Checks when coroutines waiting on a gate go on, and that a gate's copy and its waiters are
 * independent of it. A field holds a world with one component, which starts every waiter as a
 * routine. Stepping the world runs the passes, and a waiter that gets through adds its name and
 * frame number to a shared list for the tests to compare.
 */
#include "engine/Gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {
namespace {

using Events = std::vector<std::string>;

struct Owner : Cloneable<Owner> {};

// Waits behind the gate, as a merge waits for its panel, and notes the frame it went on.
Routine Waiter(Routine wait, Events& events, std::string name) {
    co_await wait;
    events.push_back(name + "@" + std::to_string(Time::FrameCount()));
}

struct GateField {
    GateField() {
        auto object = SceneObject::Create("Owner");
        owner = &object->AddComponent<Owner>();
        world.Add(std::move(object));
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            world.Step(1.0f / 60);
        }
    }
    World world;
    Owner* owner = nullptr;
    Events events;
};

TEST(Gate, WaitersGoOnAtTheFirstPassAfterItOpens) {
    GateField f;
    Gate gate;
    f.owner->StartRoutine(Waiter(gate.Wait(), f.events, "a"));
    f.owner->StartRoutine(Waiter(gate.Wait(), f.events, "b"));
    f.Step(3);
    EXPECT_TRUE(f.events.empty());
    EXPECT_FALSE(gate.IsOpen());
    gate.Open();
    EXPECT_TRUE(f.events.empty()) << "not from inside Open";
    f.Step(1);
    // Three steps before Open and one after it make this frame 4. Both waiters pass in it, in the
    // order they were started.
    EXPECT_EQ(f.events, (Events{"a@4", "b@4"}));
    EXPECT_EQ(f.world.Routines().Count(), 0u);

    // An open gate lets a new waiter through at once.
    f.owner->StartRoutine(Waiter(gate.Wait(), f.events, "c"));
    // No step lies between the start and this check, so the frame is still 4.
    EXPECT_EQ(f.events.back(), "c@4");
}

TEST(Gate, WaitersOutliveTheGateAndACopyIsAGateOfItsOwn) {
    GateField f;
    {
        Gate gone;
        f.owner->StartRoutine(Waiter(gone.Wait(), f.events, "orphan"));
    }
    Gate original;
    Gate copy = original;
    f.owner->StartRoutine(Waiter(copy.Wait(), f.events, "copy"));
    original.Open();
    f.Step(2);
    EXPECT_TRUE(f.events.empty()) << "neither the lost gate nor the copy opened";
    EXPECT_FALSE(copy.IsOpen());
    copy.Open();
    f.Step(1);
    EXPECT_EQ(f.events, Events{"copy@3"});
    EXPECT_EQ(f.world.Routines().Count(), 1u) << "the orphan waits until its owner goes";
    f.world.Destroy(&f.owner->GetSceneObject());
    // The count is read only after a step, so Destroy itself need not end the routine at once.
    f.Step(1);
    EXPECT_EQ(f.world.Routines().Count(), 0u);
}

}  // namespace
}  // namespace engine
