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
// texture, the shadow map when there is one. Built in a variant for each of the texture and
// the shadow map there or not, so that nothing is paid for what a mesh does not use.
class MeshDrawer {
public:
    struct Light {
        engine::Vec3 direction;  // the way the sun shines, normalized
        float sun[3];
        float sky[3];  // ambient from above, fading to `ground` from below
        float ground[3];
    };

    // Builds the programs and sets the light and the shadow map's lookup constants.
    engine::Status Init(const Light& light);

    // Draws the items with the depth, blend and cull state the caller set. `shadowMap` is the
    // depth texture looked up through `lightMatrix`, 0 for none. Items of the same mesh,
    // texture and handedness go in one instanced call (a browser's WebGL pays dearly for each
    // call), in the order of their first item; so the caller passes only items whose order
    // does not matter to the picture (opaque ones under the depth test), or one at a time.
    // Leaves one of its programs in use (when it drew), texture unit 0 active and clockwise
    // front faces.
    void Draw(const SceneCollector::MeshItem* items, size_t count,
              const std::vector<GpuMesh>& meshes, const ViewMatrices& view, const Mat4& lightMatrix,
              GLuint shadowMap);

    MeshDrawer() = default;
    ~MeshDrawer();
    MeshDrawer(const MeshDrawer&) = delete;
    MeshDrawer& operator=(const MeshDrawer&) = delete;

private:
    // One item's per-instance attributes, at locations 6 to 13 of the mesh program.
    struct Instance {
        float model[16];
        float normal[9];
        float tint[4];
    };
    void PointInstances();

    struct Group {
        int mesh;
        GLuint texture;
        bool mirrored;
        size_t first;  // the group's first item, which orders the groups
    };

    // A variant of the program and the uniforms a frame sets; the light's constants are set
    // once, at Init.
    struct Program {
        ShaderProgram program;
        GLint viewProjection = -1;
        GLint light = -1;
    };
    // By whether the shadow map is looked up, then whether the texture is.
    Program m_programs[2][2];
    GLuint m_instanceBuffer = 0;
    // Per call, kept from call to call so that a frame allocates nothing once warm.
    std::vector<size_t> m_groupOf;
    std::vector<Group> m_groups;
    std::vector<size_t> m_groupStart;
    std::vector<Instance> m_instances;
};

}  // namespace render
