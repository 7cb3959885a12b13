#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ContactProbe.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace enginetest {

enum class BodyKind { Static, Kinematic, Dynamic };

// A world with physics, a journal for probes and builders for the usual bodies.
class PhysicsFixture : public ::testing::Test {
protected:
    static constexpr float Step = 0.02f;  // one frame = one fixed step

    PhysicsFixture() {
        engine::PhysicsLayers::Reset();
        physics = &world->AddSubsystem<engine::PhysicsWorld>();
    }
    ~PhysicsFixture() override {
        world.reset();
        engine::PhysicsLayers::Reset();
        engine::Screen::Reset();
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            world->Step(Step);
        }
    }

    // A box object; a probe labelled with its name records its hooks.
    engine::SceneObject& Box(const std::string& name, const engine::Vec3& position,
                             BodyKind kind = BodyKind::Dynamic,
                             const engine::Vec3& size = {1, 1, 1}, bool trigger = false) {
        auto o = engine::SceneObject::Create(name);
        o->GetTransform().SetLocalPosition(position);
        auto& box = o->AddComponent<engine::BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        if (kind != BodyKind::Static) {
            o->AddComponent<engine::Rigidbody>().SetKinematic(kind == BodyKind::Kinematic);
        }
        Probe(*o, name);
        return world->Add(std::move(o));
    }

    // A static slab whose top face is at y = 0.
    engine::SceneObject& Ground(const std::string& name = "Ground") {
        return Box(name, {0, -0.5f, 0}, BodyKind::Static, {40, 1, 40});
    }

    ContactProbe& Probe(engine::SceneObject& o, const std::string& label) {
        auto& p = o.AddComponent<ContactProbe>();
        p.journal = &journal;
        p.label = label;
        return p;
    }

    static engine::Rigidbody& Body(engine::SceneObject& o) {
        return *o.GetComponent<engine::Rigidbody>();
    }
    static ContactProbe& ProbeOf(engine::SceneObject& o) { return *o.GetComponent<ContactProbe>(); }

    // The journal so far; it starts empty again.
    std::vector<std::string> Take() {
        std::vector<std::string> out = std::move(journal);
        journal.clear();
        return out;
    }

    // Declared before the world: the world's teardown still reports into it.
    std::vector<std::string> journal;
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::PhysicsWorld* physics = nullptr;
};

}  // namespace enginetest
