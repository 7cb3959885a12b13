#include "ui/UI_UpgradePanel.h"

#include <string>

#include "battle/PlayerController.h"
#include "engine/Log.h"

namespace ui {

engine::Ref<UI_UpgradePanel> UI_UpgradePanel::Instance;

void UI_UpgradePanel::OnCreate() {
    if (!Instance) {
        Instance = this;
    }
}

void UI_UpgradePanel::UpdateSpawnedCharacters(int ID) {
    if (battle::PlayerController* pc = battle::PlayerController::instance.Get()) {
        pc->UpgradePlayers(ID);
    } else {
        engine::Log::Warning("UI_UpgradePanel: no army controller to upgrade character " +
                             std::to_string(ID));
    }
}

}  // namespace ui
