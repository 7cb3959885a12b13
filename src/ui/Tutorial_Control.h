#pragma once

#include "engine/Component.h"

namespace ui {

// The first-run tutorial: guides the player through buying, merging and the first battle.
class Tutorial_Control : public engine::Cloneable<Tutorial_Control> {
public:
    // Prepares the tutorial at every level reset.
    void Setup();
    int SetupCount() const { return m_setupCount; }

    // The first battle has started: the tutorial is finished for good ("Tutorial" = 1).
    void OnBattleTutorialCompleted();
    // The hooks the army controller calls are virtual so that a test can record them.
    // The tutorial's paid purchase has been made.
    virtual void OnSpawnTutorialCompleted();
    // A unit has been dropped into an empty cell.
    virtual void AnimateHand();
    // A merge has begun while the tutorial is unfinished.
    virtual void OnObjectsMerged();
    // The tutorial's merge is over: the battle step begins.
    virtual void FirstMergeDone();

private:
    int m_setupCount = 0;
};

}  // namespace ui
