#include "ui/KeyBar.h"

#include <algorithm>

#include "engine/Delay.h"
#include "engine/Log.h"
#include "flow/GameManager.h"

namespace ui {

void KeyBar::ShowKeys(int count) {
    for (auto& key : keys) {
        if (engine::SceneObject* o = key.Get()) {
            o->SetActive(false);
        }
    }
    if (keys.empty()) {
        return;
    }
    for (int j = 0; j < count; ++j) {
        auto icon = std::min(static_cast<size_t>(std::min(j, 2)), keys.size() - 1);
        if (engine::SceneObject* o = keys[icon].Get()) {
            o->SetActive(true);
        }
    }
}

bool KeyBar::RefreshFromLevelFlow() {
    flow::GameManager* gm = flow::GameManager::Instance.Get();
    if (!gm) {
        return false;
    }
    ShowKeys(gm->Keys());
    m_shown = true;
    return true;
}

void KeyBar::OnCreate() {
    ShowKeys(0);
    RefreshFromLevelFlow();
}

void KeyBar::OnStart() {
    if (!m_shown && !RefreshFromLevelFlow()) {
        engine::Log::Warning("KeyBar: no level flow to read the keys from");
    }
}

void KeyBar::HideWithDelay(float delay) {
    StartRoutine(engine::Delay([this] { GetSceneObject().SetActive(false); }, delay));
}

}  // namespace ui
