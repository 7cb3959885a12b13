#include "ui/LevelId_Text.h"

#include <algorithm>
#include <limits>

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
    // Wide sum: a save's largest level id plus one must not wrap around to a negative label.
    const int64_t shown = static_cast<int64_t>(core::GameData::VisibleLevelId()) + offset + 1;
    label->text =
        Format(PreString,
               static_cast<int32_t>(std::clamp<int64_t>(shown, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max())));
}

}  // namespace ui
