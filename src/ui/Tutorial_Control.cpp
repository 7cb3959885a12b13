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

}  // namespace ui
