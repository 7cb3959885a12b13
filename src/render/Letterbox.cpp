/*
 * Fits a 9:16 game area into the framebuffer and maps pointer positions into it. The constructor
 * fixes the area and the window-to-pixel scales once, and the mapping methods only read them. Both
 * public mappings share one conversion and differ in how they treat a point outside the area.
 */
#include "render/Letterbox.h"

#include <algorithm>

namespace render {

Letterbox::Letterbox(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight)
    : m_drawableHeight(std::max(drawableHeight, 0)) {
    drawableWidth = std::max(drawableWidth, 0);
    // A window with a zero side leaves both scales at 1 instead of dividing by zero.
    if (windowWidth > 0 && windowHeight > 0) {
        m_scaleX = static_cast<float>(drawableWidth) / static_cast<float>(windowWidth);
        m_scaleY = static_cast<float>(m_drawableHeight) / static_cast<float>(windowHeight);
    }
    // Integer arithmetic: the wider-than-tall test must not suffer float rounding at exactly
    // 9:16.
    const long long w = drawableWidth;
    const long long h = m_drawableHeight;
    if (w * AspectHeight > h * AspectWidth) {
        // Wider than 9:16: bars left and right.
        m_area.height = static_cast<int>(h);
        // Division truncates: 1920x1080 gives width 1080 * 9 / 16 = 607 and, below, x = 1313 / 2 =
        // 656.
        m_area.width = static_cast<int>(h * AspectWidth / AspectHeight);
    } else {
        // Taller (or exact): bars top and bottom.
        m_area.width = static_cast<int>(w);
        m_area.height = static_cast<int>(w * AspectHeight / AspectWidth);
    }
    m_area.x = static_cast<int>((w - m_area.width) / 2);
    m_area.y = static_cast<int>((h - m_area.height) / 2);
}

engine::Vec2 Letterbox::ToGameUnclamped(engine::Vec2 p) const {
    float px = p.x * m_scaleX;
    float pyDown = p.y * m_scaleY;
    // The flip uses the whole drawable's height, because the area's y is itself measured from the
    // drawable's bottom.
    float pyUp = static_cast<float>(m_drawableHeight) - pyDown;
    return engine::Vec2{px - static_cast<float>(m_area.x), pyUp - static_cast<float>(m_area.y)};
}

std::optional<engine::Vec2> Letterbox::ToGame(engine::Vec2 windowPoint) const {
    if (Empty()) {
        return std::nullopt;
    }
    engine::Vec2 g = ToGameUnclamped(windowPoint);
    if (g.x < 0 || g.y < 0 || g.x > static_cast<float>(m_area.width) ||
        g.y > static_cast<float>(m_area.height)) {
        return std::nullopt;
    }
    return g;
}

engine::Vec2 Letterbox::ToGameClamped(engine::Vec2 windowPoint) const {
    engine::Vec2 g = ToGameUnclamped(windowPoint);
    // An empty area has no early return here; a zero side simply pins its coordinate to 0.
    g.x = std::clamp(g.x, 0.0f, static_cast<float>(std::max(m_area.width, 0)));
    g.y = std::clamp(g.y, 0.0f, static_cast<float>(std::max(m_area.height, 0)));
    return g;
}

}  // namespace render
