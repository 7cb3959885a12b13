#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Text.h"

namespace ui {

// One coin text of the hit fly-out: the object that grows, holds and shrinks over a hit.
class UI_CoinTextPrefeb : public engine::Cloneable<UI_CoinTextPrefeb> {
public:
    // Shows the amount.
    engine::Ref<engine::Text> CollectedCash;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("CollectedCash", &UI_CoinTextPrefeb::CollectedCash)};
    }
};

}  // namespace ui
