#include "render/SpriteDrawer.h"

#include "render/Bitmap.h"
#include "render/MeshBuilder.h"
#include "render/ModelData.h"
#include "render/SceneShaders.h"

namespace render {

namespace {

// A sprite quad in the x-y plane (for camera-facing sprites and bars), from the x-z one.
MeshData BillboardQuad(MeshData q) {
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
    m_u = {sp.Uniform("uMvp"), sp.Uniform("uUvRect"), sp.Uniform("uTexture"), sp.Uniform("uColor")};
    sp.Use();
    glUniform1i(m_u.texture, 0);
    glUseProgram(0);

    ModelData::Model quad;
    ModelData::Part part;
    part.primitive = ModelData::Primitive::Quad;
    quad.parts.push_back(part);
    MeshData ground = MeshBuilder::Build(quad);
    m_billboardQuad = GpuMesh(BillboardQuad(ground));
    m_groundQuad = GpuMesh(ground);

    Bitmap one(1, 1);
    one.Set(0, 0, engine::Color::White());
    m_white.Upload(one, GlTexture::Filter::Nearest);
    return engine::Status::Success();
}

void SpriteDrawer::Draw(const SceneCollector::SpriteItem& s, const ViewMatrices& view) const {
    Mat4 model = s.model;
    if (s.faceCamera) {
        const float w = s.width * s.fill;
        const float offset = s.bar ? (s.u0 > 0 ? 0.5f * (s.width - w) : -0.5f * (s.width - w)) : 0;
        model = Mat4::Trs(s.position, view.Rotation(), engine::Vec3::One()) *
                Mat4::Trs({offset, 0, 0}, engine::Quat::Identity(), {w, s.height, 1});
    }
    const Mat4 mvp = view.ViewProjection() * model;
    glUniformMatrix4fv(m_u.mvp, 1, GL_FALSE, mvp.m);
    glUniform4f(m_u.uvRect, s.u0, 0, s.fill, 1);
    glUniform4f(m_u.color, s.color.r, s.color.g, s.color.b, s.color.a);
    glBindTexture(GL_TEXTURE_2D, s.texture != 0 ? s.texture : m_white.Id());
    const GpuMesh& quad = s.faceCamera ? m_billboardQuad : m_groundQuad;
    quad.Bind();
    quad.Draw();
}

}  // namespace render
