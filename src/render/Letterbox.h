#pragma once

#include <optional>

#include "engine/Vec2.h"
#include "render/Viewport.h"

namespace render {

// Where the portrait game area sits in a window of any shape, and how a pointer in window
// points maps into it. No GL here, so the arithmetic is testable headless.
class Letterbox {
public:
    static constexpr int AspectWidth = 9;
    static constexpr int AspectHeight = 16;

    // drawableWidth x drawableHeight: the framebuffer in pixels; windowWidth x windowHeight:
    // the window in points (smaller on a high-DPI display).
    Letterbox(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight);

    // The largest 9:16 rectangle centred in the drawable, origin bottom-left. Empty when the
    // drawable is.
    const Viewport& Area() const { return m_area; }
    bool Empty() const { return m_area.width <= 0 || m_area.height <= 0; }

    // A window point (y down, in points) as game pixels (y up from the area's bottom-left).
    // Outside the area: nothing. Presses use this, so a click on the black bars is ignored.
    std::optional<engine::Vec2> ToGame(engine::Vec2 windowPoint) const;
    // The same, clamped onto the area's edge: moves and releases of a press in progress keep
    // reaching the game when the pointer leaves the area.
    engine::Vec2 ToGameClamped(engine::Vec2 windowPoint) const;

    // Pixels per window point, per axis.
    float ScaleX() const { return m_scaleX; }
    float ScaleY() const { return m_scaleY; }

private:
    engine::Vec2 ToGameUnclamped(engine::Vec2 windowPoint) const;

    Viewport m_area;
    int m_drawableHeight = 0;
    float m_scaleX = 1;
    float m_scaleY = 1;
};

}  // namespace render
