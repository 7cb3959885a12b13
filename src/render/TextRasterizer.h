#pragma once

#include <string_view>

#include "render/Bitmap.h"

namespace render {

// Horizontal placement of the lines of a wrapped text inside its own image.
enum class TextLineAlign { Left = 0, Center = 1, Right = 2 };

// Turns a string into a white image whose alpha is the glyph coverage (colour is applied when
// drawing). The UI uses SDL2_ttf; tests use fakes.
class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    // Width in pixels of the widest line ('\n' separates lines) at the pixel size.
    virtual int MeasureWidth(std::string_view text, int pixelSize) = 0;
    // The text at the pixel size; wrapWidth > 0 breaks lines to fit it, and '\n' always
    // breaks. An empty bitmap for empty text.
    virtual Bitmap Render(std::string_view text, int pixelSize, int wrapWidth,
                          TextLineAlign align) = 0;
};

}  // namespace render
