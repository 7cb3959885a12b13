#include "render/MeshDrawer.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "render/SceneShaders.h"
#include "render/ShadowMap.h"

namespace render {

engine::Status MeshDrawer::Init(const Light& light) {
    const engine::Vec3 toLight = -light.direction;
    for (int shadowMap = 0; shadowMap < 2; ++shadowMap) {
        for (int textured = 0; textured < 2; ++textured) {
            const std::string defines = "#define SHADOW_MAP " + std::to_string(shadowMap) +
                                        "\n#define TEXTURED " + std::to_string(textured) + "\n";
            engine::Result<ShaderProgram> p = ShaderProgram::Build(
                "scene mesh", SceneShaders::MeshVertex, SceneShaders::MeshFragment, defines);
            if (!p) {
                return engine::Error{p.ErrorMessage() + " (" + defines + ")"};
            }
            Program& program = m_programs[shadowMap][textured];
            program.program = std::move(*p);
            const ShaderProgram& mp = program.program;
            program.viewProjection = mp.Uniform("uViewProjection");
            program.light = mp.Uniform("uLight");
            mp.Use();
            glUniform3f(mp.Uniform("uToLight"), toLight.x, toLight.y, toLight.z);
            glUniform3fv(mp.Uniform("uSun"), 1, light.sun);
            glUniform3fv(mp.Uniform("uSky"), 1, light.sky);
            glUniform3fv(mp.Uniform("uGround"), 1, light.ground);
            if (textured) {
                glUniform1i(mp.Uniform("uTexture"), 0);
            }
            if (shadowMap) {
                glUniform1i(mp.Uniform("uShadowMap"), 1);
                glUniform1f(mp.Uniform("uTexel"), ShadowMap::Texel());
                glUniform1f(mp.Uniform("uShadowOffset"), ShadowMap::LookupOffset());
            }
        }
    }
    glUseProgram(0);

    glGenBuffers(1, &m_instanceBuffer);
    return engine::Status::Success();
}

MeshDrawer::~MeshDrawer() {
    if (m_instanceBuffer != 0) {
        glDeleteBuffers(1, &m_instanceBuffer);
    }
}

void MeshDrawer::Draw(const SceneCollector::MeshItem* items, size_t count,
                      const std::vector<GpuMesh>& meshes, const ViewMatrices& view,
                      const Mat4& lightMatrix, GLuint shadowMap) {
    // The frame's matrices go to a variant when it is first used in this call.
    Program* const variants = m_programs[shadowMap != 0 ? 1 : 0];
    bool matricesSet[2] = {false, false};
    const Program* inUse = nullptr;
    auto use = [&](bool textured) {
        const Program& program = variants[textured ? 1 : 0];
        if (&program == inUse) {
            return;
        }
        program.program.Use();
        inUse = &program;
        if (!matricesSet[textured ? 1 : 0]) {
            glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, view.ViewProjection().m);
            if (shadowMap != 0) {
                glUniformMatrix4fv(program.light, 1, GL_FALSE, lightMatrix.m);
            }
            matricesSet[textured ? 1 : 0] = true;
        }
    };
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glActiveTexture(GL_TEXTURE0);
    glFrontFace(GL_CW);

    // Group the items: the groups keep the order of their first items, and each group's
    // instances the order of its items.
    m_groups.clear();
    m_groupOf.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const SceneCollector::MeshItem& item = items[i];
        const GLuint texture = item.texture;  // 0: none
        // Faces come out clockwise on screen in this left-handed frame; a mirroring
        // transform turns them around.
        const bool flip = item.model.Determinant3() < 0;
        size_t g = 0;
        while (g < m_groups.size() &&
               (m_groups[g].mesh != item.mesh || m_groups[g].texture != texture ||
                m_groups[g].mirrored != flip)) {
            ++g;
        }
        if (g == m_groups.size()) {
            m_groups.push_back({item.mesh, texture, flip, i});
        }
        m_groupOf[i] = g;
    }
    m_groupStart.assign(m_groups.size() + 1, 0);
    for (size_t i = 0; i < count; ++i) {
        ++m_groupStart[m_groupOf[i] + 1];
    }
    for (size_t g = 0; g < m_groups.size(); ++g) {
        m_groupStart[g + 1] += m_groupStart[g];
    }
    m_instances.resize(count);
    for (size_t g = 0, next = 0; g < m_groups.size(); ++g) {
        next = m_groupStart[g];
        for (size_t i = m_groups[g].first; i < count; ++i) {
            if (m_groupOf[i] != g) {
                continue;
            }
            const SceneCollector::MeshItem& item = items[i];
            Instance& in = m_instances[next++];
            std::copy(std::begin(item.model.m), std::end(item.model.m), in.model);
            item.model.NormalMatrix(in.normal);
            in.tint[0] = item.color.r;
            in.tint[1] = item.color.g;
            in.tint[2] = item.color.b;
            in.tint[3] = item.color.a;
        }
    }
    // Each group's instances in a fresh store of the one instance buffer, which every mesh's
    // vertex array points at from its start: the pointers are set once per vertex array, not
    // once per call.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    bool mirrored = false;
    GLuint boundTexture = 0;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const Group& group = m_groups[g];
        if (group.mirrored != mirrored) {
            glFrontFace(group.mirrored ? GL_CCW : GL_CW);
            mirrored = group.mirrored;
        }
        // Most meshes have no texture: their variant samples none, which saves a software
        // rasterizer real time.
        const bool textured = group.texture != 0;
        use(textured);
        if (textured && group.texture != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, group.texture);
            boundTexture = group.texture;
        }
        const size_t instances = m_groupStart[g + 1] - m_groupStart[g];
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances * sizeof(Instance)),
                     m_instances.data() + m_groupStart[g], GL_STREAM_DRAW);
        const GpuMesh& mesh = meshes[static_cast<size_t>(group.mesh)];
        mesh.Bind();
        if (mesh.InstanceLayout() != this) {
            PointInstances();
            mesh.SetInstanceLayout(this);
        }
        mesh.DrawInstances(static_cast<GLsizei>(instances));
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glFrontFace(GL_CW);
}

// The instance attributes of the bound vertex array, from the start of the instance buffer
// (bound): the model matrix's four columns, the normal matrix's three, the colour.
void MeshDrawer::PointInstances() {
    const GLsizei stride = sizeof(Instance);
    auto attrib = [&](GLuint index, GLint size, size_t at) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(at));
        glVertexAttribDivisor(index, 1);
    };
    for (GLuint c = 0; c < 4; ++c) {
        attrib(6 + c, 4, offsetof(Instance, model) + c * 4 * sizeof(float));
    }
    for (GLuint c = 0; c < 3; ++c) {
        attrib(10 + c, 3, offsetof(Instance, normal) + c * 3 * sizeof(float));
    }
    attrib(13, 4, offsetof(Instance, tint));
}

}  // namespace render
