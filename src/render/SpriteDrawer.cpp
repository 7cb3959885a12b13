/*
 * Draws sprites as instanced quads, gathering neighbours that share a texture and a quad into one
 * run. Init prepares the program, the two quads, their instance attributes and a 1x1 white
 * texture. Draw only appends an instance to the pending run, first calling Flush when the texture
 * or quad changes; Flush uploads the run and issues the call. Nothing of the last run reaches the
 * screen until Flush is called, and the program must be in use at that moment.
 */
#include "render/SpriteDrawer.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "render/Bitmap.h"
#include "render/MeshBuilder.h"
#include "render/ModelData.h"
#include "render/SceneShaders.h"

namespace render {

namespace {

// A sprite quad in the x-y plane (for camera-facing sprites and bars), from the x-z one.
MeshData BillboardQuad(MeshData q) {
    // Turns (x, y, z) into (x, z, 0), so the bounds have to be computed anew.
    for (MeshData::Vertex& v : q.vertices) {
        v.position[1] = v.position[2];
        v.position[2] = 0;
    }
    MeshBuilder::ComputeBounds(q);
    return q;
}

}  // namespace

engine::Status SpriteDrawer::Init() {
    engine::Result<ShaderProgram> p = ShaderProgram::Build(
        "world sprite", SceneShaders::SpriteVertex, SceneShaders::SpriteFragment);
    if (!p) {
        return engine::Error{p.ErrorMessage()};
    }
    m_program = std::move(*p);
    const ShaderProgram& sp = m_program;
    sp.Use();
    glUniform1i(sp.Uniform("uTexture"), 0);
    glUseProgram(0);
    glGenBuffers(1, &m_instanceBuffer);

    ModelData::Model quad;
    ModelData::Part part;
    part.primitive = ModelData::Primitive::Quad;
    quad.parts.push_back(part);
    MeshData ground = MeshBuilder::Build(quad);
    m_billboardQuad = GpuMesh(BillboardQuad(ground));
    m_groundQuad = GpuMesh(ground);
    // Both quads read their instances from the start of the one instance buffer, each run
    // in a fresh store of it: the pointers are set here once.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    const GLsizei stride = sizeof(Instance);
    for (const GpuMesh* q : {&m_billboardQuad, &m_groundQuad}) {
        q->Bind();
        auto attrib = [&](GLuint index, size_t at) {
            glEnableVertexAttribArray(index);
            // The pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment in the
            // quad's vertex array, so Flush need not set the attributes again.
            glVertexAttribPointer(index, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(at));
            glVertexAttribDivisor(index, 1);
        };
        // A mat4 attribute takes four consecutive locations, one per column: 6 to 9 here, 16 bytes
        // apart.
        for (GLuint c = 0; c < 4; ++c) {
            attrib(6 + c, offsetof(Instance, mvp) + c * 4 * sizeof(float));
        }
        attrib(10, offsetof(Instance, uvRect));
        attrib(11, offsetof(Instance, tint));
        q->SetInstanceLayout(this);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    Bitmap one(1, 1);
    one.Set(0, 0, engine::Color::White());
    m_white.Upload(one, GlTexture::Filter::Nearest);
    return engine::Status::Success();
}

SpriteDrawer::~SpriteDrawer() {
    if (m_instanceBuffer != 0) {
        glDeleteBuffers(1, &m_instanceBuffer);
    }
}

void SpriteDrawer::Draw(const SceneCollector::SpriteItem& s, const ViewMatrices& view) {
    Mat4 model = s.model;
    if (s.faceCamera) {
        const float w = s.width * s.fill;
        // Shifts a partly filled bar so that one end stays in place. With width 2 and fill 0.25, w
        // is 0.5: for u0 = 0 the offset is -0.75 and a centred unit quad covers -1 to -0.5,
        // keeping the left end; for u0 > 0 it is +0.75 and covers 0.5 to 1, keeping the right end.
        // Sprites that are not bars shrink about their centre.
        const float offset = s.bar ? (s.u0 > 0 ? 0.5f * (s.width - w) : -0.5f * (s.width - w)) : 0;
        model = Mat4::Trs(s.position, view.Rotation(), engine::Vec3::One()) *
                Mat4::Trs({offset, 0, 0}, engine::Quat::Identity(), {w, s.height, 1});
    }
    const GLuint texture = s.texture != 0 ? s.texture : m_white.Id();
    const GpuMesh* quad = s.faceCamera ? &m_billboardQuad : &m_groundQuad;
    // After a flush the pending quad is null, so the next sprite takes this branch and sets both;
    // Flush returns at once on an empty run.
    if (texture != m_pendingTexture || quad != m_pendingQuad) {
        Flush();
        m_pendingTexture = texture;
        m_pendingQuad = quad;
    }
    const Mat4 mvp = view.ViewProjection() * model;
    Instance& in = m_pending.emplace_back();
    std::copy(std::begin(mvp.m), std::end(mvp.m), in.mvp);
    const float uvRect[4] = {s.u0, 0, s.fill, 1};
    std::copy(std::begin(uvRect), std::end(uvRect), in.uvRect);
    const float tint[4] = {s.color.r, s.color.g, s.color.b, s.color.a};
    std::copy(std::begin(tint), std::end(tint), in.tint);
}

void SpriteDrawer::Flush() {
    if (m_pending.empty()) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    // Replacing the whole store lets earlier draws that the GPU has not finished keep their own
    // data.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_pending.size() * sizeof(Instance)),
                 m_pending.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_pendingQuad->Bind();
    glBindTexture(GL_TEXTURE_2D, m_pendingTexture);
    m_pendingQuad->DrawInstances(static_cast<GLsizei>(m_pending.size()));
    m_pending.clear();
    m_pendingTexture = 0;
    m_pendingQuad = nullptr;
}

}  // namespace render
