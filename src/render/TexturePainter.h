#pragma once

#include "render/Bitmap.h"
#include "render/ModelData.h"

namespace render {

// Paints the procedural textures of the model data into bitmaps (row 0 at the top is v = 1).
// The alpha of a texel says how much its colour replaces the part's own colour.
class TexturePainter {
public:
    static Bitmap Paint(const ModelData::Texture& texture);
    // A soft dark disc (alpha falls off toward the rim), for blob shadows.
    static Bitmap SoftDisc(int size);
};

}  // namespace render
