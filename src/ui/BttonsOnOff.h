#pragma once

#include <string>
#include <tuple>

#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/ui/Image.h"

namespace ui {

// A settings toggle's image with the sprites for its two states.
struct BttonsOnOff {
    engine::Ref<engine::Image> btn;
    std::string OnState;
    std::string OffState;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("btn", &BttonsOnOff::btn),
                          engine::MakeField("OnState", &BttonsOnOff::OnState),
                          engine::MakeField("OffState", &BttonsOnOff::OffState)};
    }

    // Puts the sprite of the state on the image, if there is one.
    void Show(bool on) const;
};

}  // namespace ui
