/*
 * Paints bitmaps on the CPU, pixel by pixel: a texture built from a base colour and layered bands,
 * and a round black spot with a soft edge.
 */
#include "render/TexturePainter.h"

#include <algorithm>
#include <cmath>

namespace render {

Bitmap TexturePainter::Paint(const ModelData::Texture& texture) {
    Bitmap b(texture.width, texture.height);
    for (int y = 0; y < b.height; ++y) {
        // Samples at pixel centres with v pointing up: at height 4, row 0 has v = 0.875 and row 3
        // has 0.125.
        const float v = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(b.height);
        for (int x = 0; x < b.width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(b.width);
            engine::Color c = texture.base;
            for (const ModelData::TextureLayer& l : texture.layers) {
                if (v < l.v0 || v > l.v1) {
                    continue;
                }
                if (l.kind == ModelData::TextureLayer::Kind::Checker) {
                    const float span = l.v1 - l.v0 > 1e-6f ? l.v1 - l.v0 : 1.0f;
                    int cu = static_cast<int>(u * static_cast<float>(l.columns));
                    int cv = static_cast<int>((v - l.v0) / span * static_cast<float>(l.rows));
                    // Odd cells let the colour below show through. With 4 columns and 2 rows over
                    // the full height, u = 0.3 and v = 0.875 give cell (1, 1), whose even sum is
                    // painted.
                    if ((cu + cv) % 2 != 0) {
                        continue;
                    }
                }
                c = l.color;
            }
            b.Set(x, y, c);
        }
    }
    return b;
}

Bitmap TexturePainter::SoftDisc(int size) {
    Bitmap b(size, size);
    const float half = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - half) / half;
            float dy = (static_cast<float>(y) + 0.5f - half) / half;
            float d = std::sqrt(dx * dx + dy * dy);
            // Opaque up to d = 0.35 and clear from 0.95, before the bitmap's edge; the cubic below
            // smooths both ends, and d = 0.65 gives an alpha of 0.5.
            float a = std::clamp((0.95f - d) / 0.6f, 0.0f, 1.0f);
            b.Set(x, y, engine::Color(0, 0, 0, a * a * (3 - 2 * a)));
        }
    }
    return b;
}

}  // namespace render
