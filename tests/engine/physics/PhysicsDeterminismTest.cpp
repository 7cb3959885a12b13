/*
 * Runs one physics scene twice and compares the recorded poses byte for byte, so the smallest
 * drift between runs fails. One test repeats a pile of boxes in two fresh worlds; the other
 * compares a box dropped into a fresh world with the same box dropped after four bodies joined and
 * were destroyed. Each run builds its own World and adds PhysicsWorld before the first object.
 * Both tests also check that something fell, since two motionless runs would agree as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

namespace {

// Compared with memcmp, so each byte counts: a member that brings padding would let indeterminate
// bytes into the comparison, and 0.0 differs from -0.0.
struct Pose {
    Vec3 position;
    Quat rotation;
};

// A 30 x 30 slab whose top is at height 0.
void AddGround(engine::World& world) {
    auto ground = SceneObject::Create("Ground");
    ground->GetTransform().SetLocalPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>().size = {30, 1, 30};
    world.Add(std::move(ground));
}

// A loose pile of 20 boxes dropped onto a ground slab, stepped 300 times in a fresh world.
std::vector<Pose> RunPile() {
    engine::World world;
    world.AddSubsystem<engine::PhysicsWorld>();
    AddGround(world);
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 20; ++i) {
        auto o = SceneObject::Create("Box" + std::to_string(i));
        float fi = static_cast<float>(i);
        // The x and z offsets repeat every 3 and 4 boxes, so the pile leans unevenly: box 5 starts
        // at (0.62, 5.85, 0.27).
        o->GetTransform().SetLocalPosition({0.31f * static_cast<float>(i % 3), 0.6f + 1.05f * fi,
                                            0.27f * static_cast<float>(i % 4)});
        o->GetTransform().SetLocalEulerAngles({7.0f * fi, 13.0f * fi, 3.0f * fi});
        o->AddComponent<engine::BoxCollider>();
        o->AddComponent<engine::Rigidbody>().mass = 1.0f + 0.1f * fi;
        boxes.push_back(&world.Add(std::move(o)));
    }
    for (int i = 0; i < 300; ++i) {
        world.Step(0.02f);
    }
    std::vector<Pose> out;
    for (SceneObject* b : boxes) {
        out.push_back({b->GetTransform().Position(), b->GetTransform().Rotation()});
    }
    return out;
}

TEST(PhysicsDeterminism, SamePileTwiceGivesBitIdenticalPoses) {
    engine::PhysicsLayers::Reset();
    std::vector<Pose> first = RunPile();
    std::vector<Pose> second = RunPile();
    ASSERT_EQ(first.size(), second.size());
    bool toppled = false;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(Pose)), 0) << "box " << i;
        // Repeats the start height used in RunPile, so the two must change together. Box 19 starts
        // at 20.55 and counts as toppled below 18.55; one such box is enough.
        float startY = 0.6f + 1.05f * static_cast<float>(i);
        toppled = toppled || first[i].position.y < startY - 2.0f;
    }
    EXPECT_TRUE(toppled) << "the pile really fell: the comparison is not of untouched boxes";
}

// The body dropped in ByItself, in a world where others have already come and gone: the
// physics keeps the entries of bodies and colliders that leave for the next to join, and a
// body on a kept entry must move exactly as a new one.
SceneObject& DropLateBox(engine::World& world) {
    auto o = SceneObject::Create("Late");
    o->GetTransform().SetLocalPosition({0.2f, 1.5f, -0.1f});
    o->GetTransform().SetLocalEulerAngles({20, 35, 10});
    auto& box = o->AddComponent<engine::BoxCollider>();
    // Half the height of 0.6 as offset puts the collider's bottom face at the object's origin.
    box.center = {0, 0.3f, 0};
    box.size = {1, 0.6f, 0.8f};
    o->AddComponent<engine::Rigidbody>().mass = 2.0f;
    return world.Add(std::move(o));
}

std::vector<Pose> RunLateBox(bool othersCameAndWent) {
    engine::World world;
    world.AddSubsystem<engine::PhysicsWorld>();
    AddGround(world);
    if (othersCameAndWent) {
        // Kinematic, heavy, offset, resting and moving: whatever an entry could keep.
        std::vector<SceneObject*> others;
        for (int i = 0; i < 4; ++i) {
            auto o = SceneObject::Create("Other" + std::to_string(i));
            o->GetTransform().SetLocalPosition({0.3f * static_cast<float>(i), 0.5f, 0});
            o->AddComponent<engine::BoxCollider>().center = {0, 0.2f * static_cast<float>(i), 0};
            auto& body = o->AddComponent<engine::Rigidbody>();
            body.mass = 5.0f + static_cast<float>(i);
            body.drag = 0.5f;
            // Bodies 0 and 2 become kinematic, 1 and 3 stay dynamic.
            body.SetKinematic(i % 2 == 0);
            body.SetVelocity({1, 2, 0});
            others.push_back(&world.Add(std::move(o)));
        }
        for (int i = 0; i < 30; ++i) {
            world.Step(0.02f);
        }
        for (SceneObject* o : others) {
            world.Destroy(o);
        }
        // One step runs between the destroy calls and the late box, so leaving and joining never
        // share a step.
        world.Step(0.02f);
    }
    SceneObject& late = DropLateBox(world);
    std::vector<Pose> out;
    // The used world has already run 31 steps and the fresh one none; recording starts at the drop
    // in both, so equal indices mean equal time since then.
    for (int i = 0; i < 150; ++i) {
        world.Step(0.02f);
        out.push_back({late.GetTransform().Position(), late.GetTransform().Rotation()});
    }
    return out;
}

TEST(PhysicsDeterminism, ABodyJoiningAfterOthersLeftMovesAsInAFreshWorld) {
    engine::PhysicsLayers::Reset();
    std::vector<Pose> fresh = RunLateBox(false);
    std::vector<Pose> late = RunLateBox(true);
    ASSERT_EQ(fresh.size(), late.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        // Stops at the first differing step, because the later ones build on it.
        ASSERT_EQ(std::memcmp(&fresh[i], &late[i], sizeof(Pose)), 0) << "step " << i;
    }
    EXPECT_LT(fresh.back().position.y, 0.6f) << "the box really fell";
}

}  // namespace
