#pragma once

#include <variant>

#include "engine/Color.h"
#include "engine/Vec2.h"
#include "engine/Vec3.h"

namespace engine {

// A value a tween can animate, as handed to From(value).
using TweenValue = std::variant<float, int, Vec2, Vec3, Color>;

}  // namespace engine
