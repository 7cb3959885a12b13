#pragma once

#include <algorithm>

#include "engine/Vec2.h"

namespace engine {

// An axis-aligned rectangle in screen pixels or canvas units. Both spaces have their origin at
// the bottom-left corner of the screen with y going up, so (x, y) is the bottom-left corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_)
        : x(x_), y(y_), width(width_), height(height_) {}

    // The rect spanned by two corners, in any order.
    static constexpr Rect FromCorners(Vec2 a, Vec2 b) {
        float minX = std::min(a.x, b.x);
        float minY = std::min(a.y, b.y);
        return {minX, minY, std::max(a.x, b.x) - minX, std::max(a.y, b.y) - minY};
    }

    constexpr float XMin() const { return x; }
    constexpr float YMin() const { return y; }
    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + width, y + height}; }
    constexpr Vec2 Size() const { return {width, height}; }
    constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    // Half-open, so that two rects sharing an edge never both contain a point on it.
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }

    constexpr Rect Scaled(float s) const { return {x * s, y * s, width * s, height * s}; }

    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
