#pragma once

#include <vector>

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
    SpriteDrawer() = default;
    ~SpriteDrawer();
    SpriteDrawer(const SpriteDrawer&) = delete;
    SpriteDrawer& operator=(const SpriteDrawer&) = delete;

    // Builds the program and the two quads.
    engine::Status Init();

    // Puts the program in use: once before a run of Draw calls.
    void Use() const { m_program.Use(); }
    // Draws one sprite with the depth and blend state the caller set, its texture bound to the
    // active unit (a white texel when it has none). Sprites that follow one another with the
    // same texture and quad go to the GPU together, in order, in one instanced call (a
    // browser's WebGL pays dearly for each call): Flush() before other drawing and at the end
    // of a run.
    void Draw(const SceneCollector::SpriteItem& s, const ViewMatrices& view);
    void Flush();

private:
    // One sprite's per-instance attributes, at locations 6 to 11 of the sprite program.
    struct Instance {
        float mvp[16];
        float uvRect[4];
        float tint[4];
    };

    ShaderProgram m_program;
    GpuMesh m_groundQuad;
    GpuMesh m_billboardQuad;
    GlTexture m_white;
    GLuint m_instanceBuffer = 0;
    // The run waiting to be drawn: its texture, its quad, its sprites.
    GLuint m_pendingTexture = 0;
    const GpuMesh* m_pendingQuad = nullptr;
    std::vector<Instance> m_pending;
};

}  // namespace render
