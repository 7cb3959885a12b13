#pragma once

#include <memory>
#include <string>

#include "engine/Result.h"
#include "render/TextRasterizer.h"

typedef struct _TTF_Font TTF_Font;

namespace render {

// Text through SDL2_ttf: one open font resized per request (only cache misses render), glyphs
// blended (anti-aliased) in white. Needs no display.
class TtfTextRasterizer : public TextRasterizer {
public:
    // Initializes SDL_ttf and opens the file; the error names the file.
    static engine::Result<std::unique_ptr<TtfTextRasterizer>> Open(const std::string& fontPath);
    ~TtfTextRasterizer() override;

    int MeasureWidth(std::string_view text, int pixelSize) override;
    Bitmap Render(std::string_view text, int pixelSize, int wrapWidth,
                  TextLineAlign align) override;
    // Height of one line at the pixel size.
    int LineHeight(int pixelSize);

private:
    TtfTextRasterizer() = default;
    bool UseSize(int pixelSize);

    TTF_Font* m_font = nullptr;
    int m_size = 0;
};

}  // namespace render
