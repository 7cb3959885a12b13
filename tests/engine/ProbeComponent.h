/*
 * Turns the hooks a component receives into strings such as "a:create" for a probe labelled "a",
 * so probes that share a journal show the order of calls across objects.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace enginetest {

// Records every hook it receives, prefixed with its label, into a shared journal.
class Probe : public engine::Cloneable<Probe> {
public:
    // Not owned, so it must outlive the probe. While it is null, hooks are dropped without a
    // trace.
    std::vector<std::string>* journal = nullptr;
    std::string label;

    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override { Note("update"); }
    void OnFixedUpdate() override { Note("fixed"); }
    void OnLateUpdate() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void OnQuit() override { Note("quit"); }

private:
    void Note(const char* hook) {
        if (journal) {
            journal->push_back(label + ":" + hook);
        }
    }
};

}  // namespace enginetest
