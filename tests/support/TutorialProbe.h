#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "ui/Tutorial_Control.h"

namespace testsupport {

// A tutorial that records the hooks the game calls on it, in order, and does nothing else.
class TutorialProbe : public engine::Cloneable<TutorialProbe, ui::Tutorial_Control> {
public:
    std::vector<std::string> calls;

    void OnSpawnTutorialCompleted() override { calls.push_back("OnSpawnTutorialCompleted"); }
    void AnimateHand() override { calls.push_back("AnimateHand"); }
    void OnObjectsMerged() override { calls.push_back("OnObjectsMerged"); }
    void FirstMergeDone() override { calls.push_back("FirstMergeDone"); }
};

}  // namespace testsupport
