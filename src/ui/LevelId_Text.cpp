#include "ui/LevelId_Text.h"

#include "core/GameData.h"
#include "engine/Log.h"

namespace ui {

std::string LevelId_Text::Format(const std::string& prefix, int32_t n) {
    return prefix + (n <= 9 ? "0" : "") + std::to_string(n);
}

void LevelId_Text::OnEnable() {
    engine::Text* label = txt.Get();
    if (!label) {
        engine::Log::Warning("LevelId_Text: no label to write the level number into");
        return;
    }
    label->text = Format(PreString, core::GameData::VisibleLevelId() + offset + 1);
}

}  // namespace ui
