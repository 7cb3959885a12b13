#include "battle/PlayerController.h"

namespace battle {

engine::Ref<PlayerController> PlayerController::instance;

void PlayerController::OnCreate() {
    if (!instance) {
        instance = this;
    }
}

void PlayerController::Reset() {
    if (!instance) {
        instance = this;
    }
    IsFighiting = false;
}

}  // namespace battle
