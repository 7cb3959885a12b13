#pragma once

#include <cstdint>
#include <tuple>

#include "engine/Fields.h"
#include "engine/Ref.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace battle {

// What the shop keeps for one family of units: its two buy buttons, its price and how many
// were bought in this scene load.
struct ShopFamily {
    // The paid buy button, and the buy-for-a-video button shown in its place when the player
    // cannot pay.
    engine::Ref<engine::SceneObject> button;
    engine::Ref<engine::SceneObject> videoButton;
    // The paid button's price label.
    engine::Ref<engine::Text> priceText;
    // The price of the next unit.
    int32_t price = 0;
    // Units bought in this scene load, free ones included.
    int32_t spawnedCount = 0;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("button", &ShopFamily::button),
                          engine::MakeField("videoButton", &ShopFamily::videoButton),
                          engine::MakeField("priceText", &ShopFamily::priceText),
                          engine::MakeField("price", &ShopFamily::price),
                          engine::MakeField("spawnedCount", &ShopFamily::spawnedCount)};
    }
};

}  // namespace battle
