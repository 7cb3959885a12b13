/*
 * Renders scene depth as seen from the light into a texture that is later sampled with a depth
 * comparison. Init must succeed before the first Draw, which creates the texture and framebuffer
 * through Ensure and then draws the casting items one by one. The matrix from LightMatrix is meant
 * for Draw, which multiplies it with each item's model matrix.
 */
#include "render/ShadowMap.h"

#include "render/SceneShaders.h"

namespace render {

ShadowMap::~ShadowMap() {
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteTextures(1, &m_texture);
}

engine::Status ShadowMap::Init() {
    engine::Result<ShaderProgram> p = ShaderProgram::Build(
        "shadow depth", SceneShaders::DepthVertex, SceneShaders::DepthFragment);
    if (!p) {
        return engine::Error{p.ErrorMessage()};
    }
    m_program = std::move(*p);
    m_lightModel = m_program.Uniform("uLightModel");
    return engine::Status::Success();
}

// Centres the map where the view ray meets the plane y = 0. With the eye at y = 10 and forward.y =
// -0.5, t is 20 and the focus lies 20 units along the ray. With forward.y = -0.1, t would be 100,
// beyond the limit of 80, so the focus stays 8 units ahead; an eye below the plane gives a
// negative t and the same fallback.
Mat4 ShadowMap::LightMatrix(const ViewMatrices& view, const engine::Vec3& lightDirection) {
    const engine::Vec3 eye = view.Position();
    const engine::Vec3 forward = view.Forward();
    engine::Vec3 focus = eye + forward * 8.0f;
    if (forward.y < -0.05f) {
        const float t = -eye.y / forward.y;
        if (t > 0 && t < 80) {
            focus = eye + forward * t;
        }
    }
    return ViewMatrices::LightViewProjection(lightDirection, focus, HalfExtent);
}

void ShadowMap::Ensure() {
    if (m_fbo != 0) {
        return;
    }
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, Size, Size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A sampler2DShadow lookup needs this mode: it returns the result of comparing a reference
    // depth with the texel, not the depth itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_texture, 0);
    // There is no colour attachment, so drawing to and reading from colour buffers is switched
    // off.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShadowMap::Draw(const Mat4& lightViewProjection,
                     const std::vector<SceneCollector::MeshItem>& items,
                     const std::vector<GpuMesh>& meshes) {
    Ensure();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, Size, Size);
    // glClear obeys the depth mask, so writes must be on before the clear or the previous depths
    // would remain.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Both faces: thin parts (blades, plates) would otherwise leak light.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths away from the light, so that a lit surface does not shadow itself
    // through rounding.
    glPolygonOffset(1.5f, 3.0f);
    m_program.Use();
    int bound = -1;
    for (const SceneCollector::MeshItem& item : items) {
        if (!item.castShadows) {
            continue;
        }
        const Mat4 lightModel = lightViewProjection * item.model;
        glUniformMatrix4fv(m_lightModel, 1, GL_FALSE, lightModel.m);
        const GpuMesh& mesh = meshes[static_cast<size_t>(item.mesh)];
        if (item.mesh != bound) {
            mesh.Bind();
            bound = item.mesh;
        }
        mesh.Draw();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace render
