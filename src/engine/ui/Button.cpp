/*
 * Gates clicks and picks the tint, both through IsInteractable, so a button drawn as disabled also
 * refuses clicks.
 */
#include "engine/ui/Button.h"

#include "engine/SceneObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

// Fields are copied by hand: a new one must be added here or copies get its default.
Button::Button(const Button& other)
    : Cloneable<Button>(other),
      IPointerHandler(other),
      interactable(other.interactable),
      onClick(other.onClick),
      colors(other.colors) {}

bool Button::IsInteractable() const {
    return interactable && Enabled() && (!Owner() || CanvasGroup::AllowsInteraction(*Owner()));
}

bool Button::Click() {
    if (!Owner() || !Owner()->ActiveInHierarchy() || !IsInteractable()) {
        return false;
    }
    onClick.Invoke();
    return true;
}

Color Button::CurrentTint() const {
    if (!colors) {
        return Color::White();
    }
    // Tested before m_pressed, so a button locked while held shows as disabled.
    if (!IsInteractable()) {
        return colors->disabled;
    }
    return m_pressed ? colors->pressed : colors->normal;
}

}  // namespace engine
