#include "render/MeshDrawer.h"

#include "render/Bitmap.h"
#include "render/SceneShaders.h"
#include "render/ShadowMap.h"

namespace render {

engine::Status MeshDrawer::Init(const Light& light) {
    engine::Result<ShaderProgram> p =
        ShaderProgram::Build("scene mesh", SceneShaders::MeshVertex, SceneShaders::MeshFragment);
    if (!p) {
        return engine::Error{p.ErrorMessage()};
    }
    m_program = std::move(*p);
    const ShaderProgram& mp = m_program;
    m_u = {mp.Uniform("uViewProjection"),
           mp.Uniform("uModel"),
           mp.Uniform("uNormalMatrix"),
           mp.Uniform("uLight"),
           mp.Uniform("uColor"),
           mp.Uniform("uTexture"),
           mp.Uniform("uShadowMap"),
           mp.Uniform("uShadows"),
           mp.Uniform("uToLight"),
           mp.Uniform("uSun"),
           mp.Uniform("uSky"),
           mp.Uniform("uGround"),
           mp.Uniform("uTexel"),
           mp.Uniform("uTextured"),
           mp.Uniform("uShadowOffset")};
    mp.Use();
    glUniform1i(m_u.texture, 0);
    glUniform1i(m_u.shadowMap, 1);
    const engine::Vec3 toLight = -light.direction;
    glUniform3f(m_u.toLight, toLight.x, toLight.y, toLight.z);
    glUniform3fv(m_u.sun, 1, light.sun);
    glUniform3fv(m_u.sky, 1, light.sky);
    glUniform3fv(m_u.ground, 1, light.ground);
    glUniform1f(m_u.texel, ShadowMap::Texel());
    glUniform1f(m_u.shadowOffset, ShadowMap::LookupOffset());
    glUseProgram(0);

    m_blank.Upload(Bitmap(1, 1), GlTexture::Filter::Nearest);
    return engine::Status::Success();
}

void MeshDrawer::Draw(const SceneCollector::MeshItem* items, size_t count,
                      const std::vector<GpuMesh>& meshes, const ViewMatrices& view,
                      const Mat4& lightMatrix, GLuint shadowMap) {
    const bool shadows = shadowMap != 0;
    m_program.Use();
    glUniformMatrix4fv(m_u.viewProjection, 1, GL_FALSE, view.ViewProjection().m);
    glUniformMatrix4fv(m_u.light, 1, GL_FALSE, lightMatrix.m);
    glUniform1i(m_u.shadows, shadows ? 1 : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glActiveTexture(GL_TEXTURE0);
    int bound = -1;
    GLuint boundTexture = 0;
    // Most meshes have no texture; skipping the fetch saves a software rasterizer real time.
    glUniform1i(m_u.textured, 0);
    bool mirrored = false;
    glFrontFace(GL_CW);
    for (size_t i = 0; i < count; ++i) {
        const SceneCollector::MeshItem& item = items[i];
        glUniformMatrix4fv(m_u.model, 1, GL_FALSE, item.model.m);
        float normal[9];
        item.model.NormalMatrix(normal);
        glUniformMatrix3fv(m_u.normalMatrix, 1, GL_FALSE, normal);
        glUniform4f(m_u.color, item.color.r, item.color.g, item.color.b, item.color.a);
        // Faces come out clockwise on screen in this left-handed frame; a mirroring
        // transform turns them around.
        const bool flip = item.model.Determinant3() < 0;
        if (flip != mirrored) {
            glFrontFace(flip ? GL_CCW : GL_CW);
            mirrored = flip;
        }
        const GLuint texture = item.texture != 0 ? item.texture : m_blank.Id();
        if (texture != boundTexture) {
            const bool had = boundTexture != 0 && boundTexture != m_blank.Id();
            const bool has = texture != m_blank.Id();
            glBindTexture(GL_TEXTURE_2D, texture);
            if (had != has) {
                glUniform1i(m_u.textured, has ? 1 : 0);
            }
            boundTexture = texture;
        }
        const GpuMesh& mesh = meshes[static_cast<size_t>(item.mesh)];
        if (item.mesh != bound) {
            mesh.Bind();
            bound = item.mesh;
        }
        mesh.Draw();
    }
    glFrontFace(GL_CW);
}

}  // namespace render
