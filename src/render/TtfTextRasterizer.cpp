/*
 * Turns UTF-8 text into white bitmaps whose alpha is the glyph coverage, and measures text without
 * drawing it. One SDL_ttf font serves all requests: UseSize resizes it before each measurement or
 * rendering, so the calls share changing state and must not overlap. Open pairs a library
 * reference with an opened font, and the destructor gives both back. A failed measurement yields 0
 * and a failed rendering an empty bitmap.
 */
#include "render/TtfTextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

namespace render {

namespace {
// Sizes beyond this are clamped: a label that large is a layout mistake, not a reason to
// allocate a screen-sized glyph cache.
constexpr int MaxPixelSize = 512;
}  // namespace

engine::Result<std::unique_ptr<TtfTextRasterizer>> TtfTextRasterizer::Open(
    const std::string& fontPath) {
    // TTF_Init and TTF_Quit count: each rasterizer holds one reference.
    if (TTF_Init() != 0) {
        return engine::Error{std::string("SDL_ttf: ") + TTF_GetError()};
    }
    std::unique_ptr<TtfTextRasterizer> r(new TtfTextRasterizer());
    r->m_font = TTF_OpenFont(fontPath.c_str(), 32);
    if (!r->m_font) {
        std::string error = TTF_GetError();
        // Without a font the destructor skips TTF_Quit, so the reference is given back here, after
        // the error text has been copied.
        TTF_Quit();
        return engine::Error{"cannot open font " + fontPath + ": " + error};
    }
    r->m_size = 32;
    return r;
}

TtfTextRasterizer::~TtfTextRasterizer() {
    if (m_font) {
        TTF_CloseFont(m_font);
        TTF_Quit();
    }
}

bool TtfTextRasterizer::UseSize(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
    // Resizing makes SDL_ttf drop its cached glyphs, so an unchanged size is left alone. On
    // failure m_size keeps its old value and the next request tries again.
    if (pixelSize != m_size) {
        if (TTF_SetFontSize(m_font, pixelSize) != 0) {
            return false;
        }
        m_size = pixelSize;
    }
    return true;
}

int TtfTextRasterizer::LineHeight(int pixelSize) {
    return UseSize(pixelSize) ? TTF_FontLineSkip(m_font) : 0;
}

int TtfTextRasterizer::MeasureWidth(std::string_view text, int pixelSize) {
    if (!UseSize(pixelSize)) {
        return 0;
    }
    int widest = 0;
    size_t start = 0;
    std::string line;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        line.assign(text.substr(start, end - start));
        int w = 0;
        int h = 0;
        if (!line.empty() && TTF_SizeUTF8(m_font, line.c_str(), &w, &h) == 0) {
            widest = std::max(widest, w);
        }
        // Steps over the newline. After the last line `end` is text.size(), so start passes it and
        // the loop stops.
        start = end + 1;
    }
    return widest;
}

Bitmap TtfTextRasterizer::Render(std::string_view text, int pixelSize, int wrapWidth,
                                 TextLineAlign align) {
    if (text.empty() || !UseSize(pixelSize)) {
        return {};
    }
    std::string s(text);
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    // The plain call does not break at newlines, so text with one takes the wrapped call too.
    // There a width of 0 breaks at newlines only.
    if (wrapWidth > 0 || s.find('\n') != std::string::npos) {
        TTF_SetFontWrappedAlign(m_font, align == TextLineAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                        : align == TextLineAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                        : TTF_WRAPPED_ALIGN_CENTER);
        surface = TTF_RenderUTF8_Blended_Wrapped(m_font, s.c_str(), white,
                                                 static_cast<Uint32>(std::max(wrapWidth, 0)));
    } else {
        surface = TTF_RenderUTF8_Blended(m_font, s.c_str(), white);
    }
    if (!surface) {
        return {};
    }
    // RGBA32 means the bytes lie in memory as R, G, B, A on either byte order, so the coverage is
    // at offset 3 below.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) {
        return {};
    }
    Bitmap bitmap(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    const auto* pixels = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        // Rows may be padded: the pitch can exceed 4 * w.
        const uint8_t* row = pixels + static_cast<size_t>(y) * rgba->pitch;
        uint8_t* out = bitmap.Pixel(0, y);
        for (int x = 0; x < rgba->w; ++x) {
            // White glyphs: only the coverage matters, the colour comes from the label.
            out[x * 4 + 0] = 255;
            out[x * 4 + 1] = 255;
            out[x * 4 + 2] = 255;
            out[x * 4 + 3] = row[x * 4 + 3];
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return bitmap;
}

}  // namespace render
