/*
 * Expands particles into triangles on the CPU and draws them with a single call. Init must succeed
 * once before Draw: it builds the shader and records the vertex layout that Draw's float array has
 * to match. Each Draw refills that array from the given systems, uploads it and issues the draw,
 * in the order the particles arrive, without sorting. The array and the GL buffer persist between
 * frames to save allocations.
 */
#include "render/ParticleBatch.h"

#include "engine/ParticleSystem.h"
#include "render/DrawStats.h"
#include "render/SceneShaders.h"

namespace render {

ParticleBatch::~ParticleBatch() {
    glDeleteBuffers(1, &m_vbo);
    glDeleteVertexArrays(1, &m_vao);
}

engine::Status ParticleBatch::Init() {
    // Built before any GL buffer is made, so a shader failure returns with both names still 0,
    // which the destructor can pass to GL harmlessly.
    engine::Result<ShaderProgram> p = ShaderProgram::Build(
        "particles", SceneShaders::ParticleVertex, SceneShaders::ParticleFragment);
    if (!p) {
        return engine::Error{p.ErrorMessage()};
    }
    m_program = std::move(*p);
    m_viewProjection = m_program.Uniform("uViewProjection");

    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glBindVertexArray(m_vao);
    // Must be bound before the attribute pointers are set, because each pointer call records the
    // buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // 3 + 2 + 4 floats make 9, or 36 bytes; the attributes start at bytes 0, 12 and 20. A change
    // here must be matched by the array written in Draw.
    const GLsizei stride = FloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(5 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return engine::Status::Success();
}

void ParticleBatch::Draw(const std::vector<const engine::ParticleSystem*>& systems,
                         const ViewMatrices& view) {
    m_vertices.clear();
    const engine::Vec3 right = view.Right();
    const engine::Vec3 up = view.Up();
    for (const engine::ParticleSystem* ps : systems) {
        for (const engine::ParticleSystem::Particle& p : ps->Particles()) {
            // Corners lie half a size to each side of the centre, so a particle of size 2 reaches
            // 1 along each camera axis.
            const float half = p.size * 0.5f;
            const engine::Vec3 r = right * half;
            const engine::Vec3 u = up * half;
            const engine::Vec3 corners[4] = {p.position - r - u, p.position + r - u,
                                             p.position + r + u, p.position - r + u};
            static constexpr float cx[4] = {-1, 1, 1, -1};
            static constexpr float cy[4] = {-1, -1, 1, 1};
            // Two triangles share the diagonal from corner 0 to corner 2. There is no index
            // buffer, so those corners are written twice: 6 vertices, 54 floats per particle.
            static constexpr int tri[6] = {0, 1, 2, 0, 2, 3};
            for (int k : tri) {
                const float v[FloatsPerVertex] = {corners[k].x, corners[k].y, corners[k].z,
                                                  cx[k],        cy[k],        p.color.r,
                                                  p.color.g,    p.color.b,    p.color.a};
                m_vertices.insert(m_vertices.end(), v, v + FloatsPerVertex);
            }
        }
    }
    if (m_vertices.empty()) {
        return;
    }
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    const size_t bytes = m_vertices.size() * sizeof(float);
    if (bytes > m_capacity) {
        // Doubling leaves room to grow. 100 particles need 21600 bytes and reserve 43200, so up to
        // 200 fit before the next reallocation.
        m_capacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity), nullptr, GL_STREAM_DRAW);
    }
    // Overwrites the front of the buffer; bytes beyond it may be stale, but the vertex count below
    // stops short of them.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_vertices.data());
    // Comes before the uniform upload, since glUniform calls act on the program in use.
    m_program.Use();
    glUniformMatrix4fv(m_viewProjection, 1, GL_FALSE, view.ViewProjection().m);
    DrawStats::CountDraw();
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size() / FloatsPerVertex));
}

}  // namespace render
