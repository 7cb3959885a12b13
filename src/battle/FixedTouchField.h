#pragma once

#include "engine/Component.h"
#include "engine/PerWorld.h"
#include "engine/Ref.h"
#include "engine/ui/IPointerHandler.h"

namespace engine {
class SceneObject;
}

namespace battle {

// The touch area of the preparation screen: reports whether a finger is down on it, for the
// army controller's drag input. The engine's pointer is a single finger, so there is no
// multi-touch to turn off.
class FixedTouchField : public engine::Cloneable<FixedTouchField>, public engine::IPointerHandler {
public:
    // From a press on the touch area until that pointer is released; false while the
    // component is not running. One flag per world.
    static inline engine::PerWorld<bool> Pressed{false};

    // A hint shown while the touch area is not pressed.
    engine::Ref<engine::SceneObject> Help;

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerDown(const engine::PointerEvent& event) override;
    void OnPointerUp(const engine::PointerEvent& event) override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Help", &FixedTouchField::Help)};
    }

private:
    void ShowHelp(bool shown);
};

}  // namespace battle
