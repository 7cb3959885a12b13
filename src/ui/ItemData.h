#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "engine/Fields.h"

namespace ui {

// The collection record of one character: its card's picture and figures and its identity.
struct ItemData {
    // Sprite name of the character's picture.
    std::string Icon;
    // Display figures only; nothing derives them from the unit catalogue.
    int32_t Health = 0;
    int32_t Damage = 0;
    // Unit identity: k for the melee unit of level k, 10 + k for the projectile one.
    int32_t ID = 0;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Icon", &ItemData::Icon),
                          engine::MakeField("Health", &ItemData::Health),
                          engine::MakeField("Damage", &ItemData::Damage),
                          engine::MakeField("ID", &ItemData::ID)};
    }

    bool operator==(const ItemData&) const = default;
};

}  // namespace ui
