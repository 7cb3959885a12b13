#include "ui/UI_CoinsText.h"

#include "engine/Time.h"

namespace ui {

engine::Ref<UI_CoinsText> UI_CoinsText::Instance;

void UI_CoinsText::OnCreate() {
    if (!Instance) {
        Instance = this;
    }
}

void UI_CoinsText::Spawn(engine::Vec3 worldPoint, std::string text) {
    m_requests.push_back({worldPoint, std::move(text), engine::Time::GameTime()});
}

}  // namespace ui
