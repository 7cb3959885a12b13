#include "ui/Tutorial_Control.h"

#include "core/GameData.h"

namespace ui {

void Tutorial_Control::Setup() {
    ++m_setupCount;
}

void Tutorial_Control::OnBattleTutorialCompleted() {
    core::GameData::SetTutorial(1);
}

// The tutorial's steps after the purchase come with the tutorial itself.
void Tutorial_Control::OnSpawnTutorialCompleted() {}

// The hand, the mask and the button stacking come with the tutorial's own work.
void Tutorial_Control::AnimateHand() {}
void Tutorial_Control::OnObjectsMerged() {}
void Tutorial_Control::FirstMergeDone() {}

}  // namespace ui
