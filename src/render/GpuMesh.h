#pragma once

#include "engine/Vec3.h"
#include "render/DrawStats.h"
#include "render/Gl.h"
#include "render/MeshData.h"

namespace render {

// A triangle list on the GPU, owned: one vertex array over one static buffer, with the
// MeshData vertex layout at attribute locations 0 (position) to 5 (glow).
class GpuMesh {
public:
    GpuMesh() = default;
    // Uploads the vertices; leaves no vertex array and no array buffer bound.
    explicit GpuMesh(const MeshData& data);
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;
    GpuMesh(GpuMesh&& other) noexcept;
    GpuMesh& operator=(GpuMesh&& other) noexcept;

    // False for an empty (default or moved-from) mesh.
    bool Valid() const { return m_vao != 0; }
    void Bind() const { glBindVertexArray(m_vao); }
    // The drawer whose per-instance attributes (locations 6 and up) the vertex array holds:
    // a drawer points them once, as each call costs a browser's WebGL dearly. Null for none.
    const void* InstanceLayout() const { return m_instanceLayout; }
    void SetInstanceLayout(const void* owner) const { m_instanceLayout = owner; }
    // Draws the bound vertex array's triangles: Bind() this mesh first.
    void Draw() const {
        DrawStats::CountDraw();
        glDrawArrays(GL_TRIANGLES, 0, m_count);
    }
    // The same, `instances` times over, for a program with per-instance attributes.
    void DrawInstances(GLsizei instances) const {
        DrawStats::CountDraw();
        glDrawArraysInstanced(GL_TRIANGLES, 0, m_count, instances);
    }
    const engine::Vec3& BoundsMin() const { return m_boundsMin; }
    const engine::Vec3& BoundsMax() const { return m_boundsMax; }

private:
    void Release();

    GLuint m_vao = 0;
    GLuint m_vbo = 0;
    GLsizei m_count = 0;
    mutable const void* m_instanceLayout = nullptr;
    engine::Vec3 m_boundsMin;
    engine::Vec3 m_boundsMax;
};

}  // namespace render
