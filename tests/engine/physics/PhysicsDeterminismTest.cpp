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

struct Pose {
    Vec3 position;
    Quat rotation;
};

// A loose pile of 20 boxes dropped onto a ground slab, stepped 300 times in a fresh world.
std::vector<Pose> RunPile() {
    engine::World world;
    world.AddSubsystem<engine::PhysicsWorld>();
    auto ground = SceneObject::Create("Ground");
    ground->GetTransform().SetLocalPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>().size = {30, 1, 30};
    world.Add(std::move(ground));
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 20; ++i) {
        auto o = SceneObject::Create("Box" + std::to_string(i));
        float fi = static_cast<float>(i);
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
        float startY = 0.6f + 1.05f * static_cast<float>(i);
        toppled = toppled || first[i].position.y < startY - 2.0f;
    }
    EXPECT_TRUE(toppled) << "the pile really fell: the comparison is not of untouched boxes";
}

}  // namespace
