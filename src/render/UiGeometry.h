#pragma once

#include <cstdint>
#include <vector>

#include "engine/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Rect.h"

namespace render {

// One corner of a UI triangle: position in target pixels (origin bottom-left), texture
// coordinate (v up), colour with alpha.
struct UiVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;
};

// Triangles for UI images: plain quads, nine-slice panels, linear and radial fills. Free of
// GL so that the shapes can be checked on the CPU; appends to a caller's vector so that the
// renderer's frame reuses one buffer.
class UiGeometry {
public:
    // A quad over rect showing the uv rect (u0, v0)-(u1, v1).
    static void Quad(std::vector<UiVertex>& out, const engine::Rect& rect, float u0, float v0,
                     float u1, float v1, const engine::Color& color);

    // Nine quads: corners keep `border` pixels of the target each (shrunk evenly when the rect
    // is smaller than two borders), edges stretch one way, the centre both. uvBorder is the
    // border as a fraction of the sprite's width and height.
    static void NineSlice(std::vector<UiVertex>& out, const engine::Rect& rect, float borderX,
                          float borderY, float uvBorderX, float uvBorderY,
                          const engine::Color& color);

    // The visible part of a Filled image. fillAmount is clamped to [0, 1].
    //
    // Horizontal reveals from the left edge (origin Right: from the right), Vertical from the
    // bottom (origin Top: from the top). Radial fills sweep an angle measured in the rect's
    // own unit square, clockwise or not:
    // - Radial360 turns about the centre, starting from the direction of the origin side;
    // - Radial180 turns about the middle of the origin side, starting along that side;
    // - Radial90 turns about the corner of the origin side where that starting ray begins.
    static void Filled(std::vector<UiVertex>& out, const engine::Rect& rect,
                       engine::FillMethod method, engine::FillOrigin origin, bool clockwise,
                       float fillAmount, const engine::Color& color);

    // The rect that keeps the aspect ratio of a width x height sprite, centred inside rect.
    static engine::Rect FitAspect(const engine::Rect& rect, float width, float height);

    // Rotates the vertices from `first` on about a pivot by degrees (counter-clockwise, y up).
    static void Rotate(std::vector<UiVertex>& out, size_t first, float pivotX, float pivotY,
                       float degrees);
};

}  // namespace render
