#include "battle/FixedTouchField.h"

#include "engine/SceneObject.h"

namespace battle {

void FixedTouchField::ShowHelp(bool shown) {
    if (engine::SceneObject* help = Help.Get()) {
        help->SetActive(shown);
    }
}

void FixedTouchField::OnEnable() {
    // A press that began before the area was shown is not a press on it.
    Pressed = false;
    ShowHelp(true);
}

void FixedTouchField::OnDisable() {
    Pressed = false;
}

void FixedTouchField::OnPointerDown(const engine::PointerEvent&) {
    Pressed = true;
    ShowHelp(false);
}

void FixedTouchField::OnPointerUp(const engine::PointerEvent&) {
    Pressed = false;
    ShowHelp(true);
}

}  // namespace battle
