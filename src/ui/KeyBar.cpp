/*
 * Switches every icon off, then the leading ones on; m_shown keeps OnCreate from wiping a count
 * set earlier.
 */
#include "ui/KeyBar.h"

#include <algorithm>

#include "engine/Delay.h"

namespace ui {

void KeyBar::ShowKeys(int count) {
    m_shown = true;
    for (auto& key : keys) {
        if (engine::SceneObject* o = key.Get()) {
            o->SetActive(false);
        }
    }
    if (keys.empty()) {
        return;
    }
    for (int j = 0; j < count; ++j) {
        // Past three, j stays on icon 2: count 5 visits 0, 1, 2, 2, 2. A shorter row caps it at
        // its last icon.
        auto icon = std::min(static_cast<size_t>(std::min(j, 2)), keys.size() - 1);
        if (engine::SceneObject* o = keys[icon].Get()) {
            o->SetActive(true);
        }
    }
}

void KeyBar::OnCreate() {
    if (!m_shown) {
        ShowKeys(0);
    }
}

void KeyBar::HideWithDelay(float delay) {
    StartRoutine(engine::Delay([this] { GetSceneObject().SetActive(false); }, delay));
}

}  // namespace ui
