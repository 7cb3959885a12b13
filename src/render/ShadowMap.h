#pragma once

#include <vector>

#include "engine/Result.h"
#include "engine/Vec3.h"
#include "render/Gl.h"
#include "render/GpuMesh.h"
#include "render/Mat4.h"
#include "render/SceneCollector.h"
#include "render/ShaderProgram.h"
#include "render/ViewMatrices.h"

namespace render {

// The sun's depth map: a square depth texture compared on lookup (sampler2DShadow), the
// orthographic light view it is drawn through, and the pass that draws the casters into it.
class ShadowMap {
public:
    static constexpr int Size = 1024;
    // Half the side of the square of ground the map covers, in world units.
    static constexpr float HalfExtent = 17.0f;

    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // Builds the depth program; the texture comes with the first pass.
    engine::Status Init();

    // The light's view-projection over the ground the camera looks at (or a little ahead of
    // it when it looks at no ground nearby).
    static Mat4 LightMatrix(const ViewMatrices& view, const engine::Vec3& lightDirection);
    // One texel of the map in texture coordinates.
    static float Texel() { return 1.0f / static_cast<float>(Size); }
    // How far along the normal the surface is looked up in the map, in world units.
    static float LookupOffset() { return 2.5f * 2.0f * HalfExtent / static_cast<float>(Size); }

    // Draws the depth of the items that cast shadows, both faces, with a polygon offset.
    // Leaves the map's framebuffer bound, its viewport set, depth test and writes on, blending
    // and culling off.
    void Draw(const Mat4& lightViewProjection, const std::vector<SceneCollector::MeshItem>& items,
              const std::vector<GpuMesh>& meshes);
    // 0 before the first pass.
    GLuint Texture() const { return m_texture; }

private:
    void Ensure();

    ShaderProgram m_program;
    GLint m_lightModel = -1;
    GLuint m_fbo = 0;
    GLuint m_texture = 0;
};

}  // namespace render
