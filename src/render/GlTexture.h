#pragma once

#include "render/Bitmap.h"
#include "render/Gl.h"

namespace render {

// A 2D RGBA texture on the GPU, owned.
class GlTexture {
public:
    enum class Filter { Nearest, Linear, LinearMipmaps };
    enum class Wrap { Clamp, Repeat };

    GlTexture() = default;
    ~GlTexture();
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;
    GlTexture(GlTexture&& other) noexcept;
    GlTexture& operator=(GlTexture&& other) noexcept;

    // Uploads the bitmap (row 0 at the top becomes texture row v = 1... v = 0 at the bottom:
    // the rows are flipped so that v grows upwards, as GL expects).
    void Upload(const Bitmap& bitmap, Filter filter = Filter::Linear, Wrap wrap = Wrap::Clamp);
    void Bind(int unit) const;
    bool Valid() const { return m_id != 0; }
    GLuint Id() const { return m_id; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    GLuint m_id = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace render
