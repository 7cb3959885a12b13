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

    // Reads the level flow's key count; built before the level flow, the bar waits for it
    // until its first frame.
    void OnCreate() override;
    void OnStart() override;
    void VisitRefs(engine::RefVisitor& v) override { v.All(keys); }

private:
    // True once the bar has shown the level flow's count.
    bool RefreshFromLevelFlow();

    bool m_shown = false;
};

}  // namespace ui
