#pragma once

#include <cstddef>
#include <vector>

#include "engine/Result.h"
#include "engine/Vec3.h"
#include "render/Gl.h"
#include "render/GlTexture.h"
#include "render/GpuMesh.h"
#include "render/Mat4.h"
#include "render/SceneCollector.h"
#include "render/ShaderProgram.h"
#include "render/ViewMatrices.h"

namespace render {

// The lit mesh program of the 3D view: sun and hemisphere ambient, the material colour and
// texture, the shadow map when there is one.
class MeshDrawer {
public:
    struct Light {
        engine::Vec3 direction;  // the way the sun shines, normalized
        float sun[3];
        float sky[3];  // ambient from above, fading to `ground` from below
        float ground[3];
    };

    // Builds the program and sets the light and the shadow map's lookup constants.
    engine::Status Init(const Light& light);

    // Draws the items with the depth, blend and cull state the caller set. `shadowMap` is the
    // depth texture looked up through `lightMatrix`, 0 for none. Leaves the program in use,
    // texture unit 0 active and clockwise front faces.
    void Draw(const SceneCollector::MeshItem* items, size_t count,
              const std::vector<GpuMesh>& meshes, const ViewMatrices& view, const Mat4& lightMatrix,
              GLuint shadowMap);

private:
    ShaderProgram m_program;
    struct {
        GLint viewProjection, model, normalMatrix, light, color, texture, shadowMap, shadows,
            toLight, sun, sky, ground, texel, textured, shadowOffset;
    } m_u{};
    GlTexture m_blank;  // clear: bound for meshes without a texture, nothing paints
};

}  // namespace render
