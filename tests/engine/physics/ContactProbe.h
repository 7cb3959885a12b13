#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"

namespace enginetest {

// Records the physics hooks it receives as "label:hook:other" into a shared journal, keeps
// the last contact it saw, and can run an action from inside a hook.
class ContactProbe : public engine::Cloneable<ContactProbe> {
public:
    std::vector<std::string>* journal = nullptr;
    std::string label;
    engine::Contact lastEnter;
    engine::Contact lastStay;
    engine::Contact lastExit;
    // Runs once, at the first OnContactEnter or OnTriggerEnter.
    std::function<void()> onFirstEnter;

    void OnContactEnter(const engine::Contact& c) override {
        lastEnter = c;
        Note("enter", c.other);
        Fire();
    }
    void OnContactStay(const engine::Contact& c) override {
        lastStay = c;
        Note("stay", c.other);
    }
    void OnContactExit(const engine::Contact& c) override {
        lastExit = c;
        Note("exit", c.other);
    }
    void OnTriggerEnter(engine::Collider& other) override {
        Note("trigger-enter", other.Owner());
        Fire();
    }
    void OnTriggerExit(engine::Collider& other) override { Note("trigger-exit", other.Owner()); }

private:
    void Note(const char* hook, const engine::SceneObject* other) {
        if (journal) {
            journal->push_back(label + ":" + hook + ":" + (other ? other->Name() : "?"));
        }
    }
    void Fire() {
        if (onFirstEnter) {
            auto action = std::move(onFirstEnter);
            onFirstEnter = nullptr;
            action();
        }
    }
};

}  // namespace enginetest
