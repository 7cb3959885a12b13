#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"

namespace ui {

// The row of key icons in the HUD.
class KeyBar : public engine::Cloneable<KeyBar> {
public:
    std::vector<engine::Ref<engine::SceneObject>> keys;

    // Shows the first min(count, 3) icons and hides the rest.
    void ShowKeys(int count);
    // Deactivates the bar's own object after `delay` seconds of game time.
    void HideWithDelay(float delay);

    // No key shown until the level flow tells the bar its count (which it may do before the
    // bar's own creation).
    void OnCreate() override;
    static constexpr auto Fields() { return std::tuple{engine::MakeField("keys", &KeyBar::keys)}; }

private:
    bool m_shown = false;
};

}  // namespace ui
