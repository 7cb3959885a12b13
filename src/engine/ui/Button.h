#pragma once

#include <optional>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/ui/IPointerHandler.h"

namespace engine {

// A pressable UI element: a down and an up over it click it, which invokes onClick.
class Button : public Cloneable<Button>, public IPointerHandler {
public:
    // Tint the renderer multiplies into the button's graphic in each state.
    struct Colors {
        Color normal = Color::White();
        Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
        Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    };

    Button() = default;
    // A copy is never pressed: the up that would release it goes to the original.
    Button(const Button& other);

    bool interactable = true;
    Event<> onClick;
    // No tint when empty.
    std::optional<Colors> colors;

    // Invokes onClick when the button is interactable and its object active; true if it did.
    bool Click();
    // interactable, the component enabled, and no CanvasGroup above locking it.
    bool IsInteractable() const;
    // Between a down on it and the matching up.
    bool IsPressed() const { return m_pressed; }
    // The tint for the current state (white when there is no tint).
    Color CurrentTint() const;

    void OnPointerDown(const PointerEvent&) override { m_pressed = true; }
    void OnPointerUp(const PointerEvent&) override { m_pressed = false; }
    void OnPointerClick(const PointerEvent&) override { Click(); }
    void OnDisable() override { m_pressed = false; }

private:
    bool m_pressed = false;
};

}  // namespace engine
