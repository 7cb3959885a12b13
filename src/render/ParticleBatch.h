#pragma once

#include <cstddef>
#include <vector>

#include "engine/Result.h"
#include "render/Gl.h"
#include "render/ShaderProgram.h"
#include "render/ViewMatrices.h"

namespace engine {
class ParticleSystem;
}

namespace render {

// The particles of a frame as one stream: a camera-facing quad per live particle, soft round
// and in its colour, rebuilt and drawn each frame. The buffer grows and keeps its capacity.
class ParticleBatch {
public:
    ParticleBatch() = default;
    ~ParticleBatch();
    ParticleBatch(const ParticleBatch&) = delete;
    ParticleBatch& operator=(const ParticleBatch&) = delete;

    // Builds the program and the vertex array. Leaves no vertex array and no array buffer
    // bound.
    engine::Status Init();
    // Draws with the blending and depth state the caller set; draws nothing, and touches no GL
    // state, when no particle is alive.
    void Draw(const std::vector<const engine::ParticleSystem*>& systems, const ViewMatrices& view);

private:
    // Per vertex: position, quad corner in [-1, 1]^2, colour.
    static constexpr int FloatsPerVertex = 9;

    ShaderProgram m_program;
    GLint m_viewProjection = -1;
    GLuint m_vao = 0;
    GLuint m_vbo = 0;
    size_t m_capacity = 0;
    std::vector<float> m_vertices;
};

}  // namespace render
