/*
 * Uploads a triangle list once and owns the vertex array and buffer that hold it. The constructor
 * records the attribute layout in the vertex array, so drawing later needs only that array bound.
 * Moves hand over the GL names and leave zeros behind, which Release skips.
 */
#include "render/GpuMesh.h"

#include <cstddef>
#include <utility>

namespace render {

GpuMesh::GpuMesh(const MeshData& data)
    : m_count(static_cast<GLsizei>(data.vertices.size())),
      m_boundsMin(data.boundsMin),
      m_boundsMax(data.boundsMax) {
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshData::Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshData::Vertex);
    auto attrib = [&](GLuint index, GLint size, size_t offset) {
        // The pointer call stores the currently bound array buffer in the bound vertex array, so
        // both must be bound before this runs.
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, offsetof(MeshData::Vertex, position));
    attrib(1, 3, offsetof(MeshData::Vertex, normal));
    attrib(2, 2, offsetof(MeshData::Vertex, uv));
    // Four floats starting at color run on into the tint, so no member may be put between them.
    attrib(3, 4, offsetof(MeshData::Vertex, color));  // colour and tint, adjacent
    attrib(4, 1, offsetof(MeshData::Vertex, textured));
    attrib(5, 1, offsetof(MeshData::Vertex, glow));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

GpuMesh::~GpuMesh() {
    Release();
}

// The instance layout travels with the vertex array, because that is where those attribute
// pointers are stored.
GpuMesh::GpuMesh(GpuMesh&& other) noexcept
    : m_vao(std::exchange(other.m_vao, 0)),
      m_vbo(std::exchange(other.m_vbo, 0)),
      m_count(std::exchange(other.m_count, 0)),
      m_instanceLayout(std::exchange(other.m_instanceLayout, nullptr)),
      m_boundsMin(other.m_boundsMin),
      m_boundsMax(other.m_boundsMax) {}

GpuMesh& GpuMesh::operator=(GpuMesh&& other) noexcept {
    if (this != &other) {
        // The old GL objects go first; overwriting their names would leak them.
        Release();
        m_vao = std::exchange(other.m_vao, 0);
        m_vbo = std::exchange(other.m_vbo, 0);
        m_count = std::exchange(other.m_count, 0);
        m_instanceLayout = std::exchange(other.m_instanceLayout, nullptr);
        m_boundsMin = other.m_boundsMin;
        m_boundsMax = other.m_boundsMax;
    }
    return *this;
}

void GpuMesh::Release() {
    if (m_vbo != 0) {
        glDeleteBuffers(1, &m_vbo);
    }
    if (m_vao != 0) {
        glDeleteVertexArrays(1, &m_vao);
    }
    // Zeroed names make a second Release do nothing.
    m_vao = m_vbo = 0;
    m_count = 0;
    m_instanceLayout = nullptr;
}

}  // namespace render
