#pragma once

#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/ui/Rect.h"

namespace render {

// Plain rectangles and one-line labels in target pixels (origin bottom-left, y up), drawn
// over everything by UiRenderer::DrawOverlay: the debug overlay's picture, built by the host
// without scene objects, so that showing it changes nothing in the game.
struct OverlayDrawList {
    struct Quad {
        engine::Rect rect;
        engine::Color color;
    };
    struct Label {
        float x = 0;    // left edge
        float top = 0;  // top edge
        std::string text;
        int pixelSize = 14;
        engine::Color color = engine::Color::White();
    };

    // Quads are drawn in order, then labels over them.
    std::vector<Quad> quads;
    std::vector<Label> labels;

    void Clear() {
        quads.clear();
        labels.clear();
    }
};

}  // namespace render
