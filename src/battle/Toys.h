#pragma once

#include <cstdint>
#include <tuple>

#include "engine/Fields.h"
#include "engine/Ref.h"

namespace battle {

class ObjProperties;

// One catalogue entry: the stage-1 and stage-2 templates of a unit level, with its health and
// damage.
struct Toys {
    engine::Ref<ObjProperties> Toy_1;
    engine::Ref<ObjProperties> Toy_2;
    int32_t health = 1;
    int32_t Damage = 1;

    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("Toy_1", &Toys::Toy_1), engine::MakeField("Toy_2", &Toys::Toy_2),
            engine::MakeField("health", &Toys::health), engine::MakeField("Damage", &Toys::Damage)};
    }

    // The template to spawn for this side, by the character's evolution stage; null (and a log
    // line) when there is none.
    ObjProperties* GetObj(bool isAI) const;
};

}  // namespace battle
