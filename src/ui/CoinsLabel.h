#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Text.h"

namespace core {
class Wallet;
}

namespace ui {

// Keeps a label showing the world's coin balance in its short form: written when the label
// is created, then on every change of the Wallet, shown or not, until the label goes.
class CoinsLabel : public engine::Cloneable<CoinsLabel> {
public:
    engine::Ref<engine::Text> label;

    // What the label shows for a balance.
    static std::string Format(int32_t coins);

    void OnCreate() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("label", &CoinsLabel::label)};
    }

private:
    void Show(int32_t coins);

    // The wallet listened to: that of the label's world, which outlives every component of it.
    core::Wallet* m_wallet = nullptr;
    uint64_t m_listener = 0;
};

}  // namespace ui
