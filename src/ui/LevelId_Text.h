#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Text.h"

namespace ui {

// The HUD's level label: a prefix and the level number shown to the player, two digits at least.
class LevelId_Text : public engine::Cloneable<LevelId_Text> {
public:
    // Added to the level number.
    int32_t offset = 0;
    // Written before the number.
    std::string PreString;
    engine::Ref<engine::Text> txt;

    // The label for the stored level: PreString, then n with a leading zero below 10.
    static std::string Format(const std::string& prefix, int32_t n);

    // Refreshed only here: a screen must be re-enabled to show a new level.
    void OnEnable() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("offset", &LevelId_Text::offset),
                          engine::MakeField("PreString", &LevelId_Text::PreString),
                          engine::MakeField("txt", &LevelId_Text::txt)};
    }
};

}  // namespace ui
