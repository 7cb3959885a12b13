#pragma once

#include "engine/Result.h"
#include "render/Gl.h"
#include "render/GlTexture.h"
#include "render/GpuMesh.h"
#include "render/SceneCollector.h"
#include "render/ShaderProgram.h"
#include "render/ViewMatrices.h"

namespace render {

// Unlit textured quads in the world: ground sprites lying in the x-z plane under their
// matrix, and camera-facing ones (sprites and bars) at a point.
class SpriteDrawer {
public:
    // Builds the program and the two quads.
    engine::Status Init();

    // Puts the program in use: once before a run of Draw calls.
    void Use() const { m_program.Use(); }
    // Draws one sprite with the depth and blend state the caller set, its texture bound to the
    // active unit (a white texel when it has none).
    void Draw(const SceneCollector::SpriteItem& s, const ViewMatrices& view) const;

private:
    ShaderProgram m_program;
    struct {
        GLint mvp, uvRect, texture, color;
    } m_u{};
    GpuMesh m_groundQuad;
    GpuMesh m_billboardQuad;
    GlTexture m_white;
};

}  // namespace render
