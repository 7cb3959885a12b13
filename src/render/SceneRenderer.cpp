#include "render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/QualitySettings.h"
#include "engine/World.h"
#include "render/Gl.h"
#include "render/GlTexture.h"
#include "render/Mat4.h"
#include "render/MeshBuilder.h"
#include "render/ModelData.h"
#include "render/SceneCollector.h"
#include "render/ShaderProgram.h"
#include "render/TexturePainter.h"
#include "render/ViewMatrices.h"

namespace render {

namespace {
using engine::Color;
using engine::Vec3;

constexpr const char* MeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in float aTextured;
layout(location = 5) in float aGlow;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uLight;
uniform float uShadowOffset;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vTextured;
out float vGlow;
out vec4 vLight;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    vColor = aColor;
    vTextured = aTextured;
    vGlow = aGlow;
    // Looked up a little off the surface, along its normal: no acne on faces that the light
    // grazes, at no cost in the fragment shader.
    vLight = uLight * vec4(world.xyz + normalize(vNormal) * uShadowOffset, 1.0);
}
)";

constexpr const char* MeshFragment = R"(
precision highp float;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vTextured;
in float vGlow;
in vec4 vLight;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform int uTextured;
uniform vec3 uToLight;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
uniform float uTexel;
out vec4 fragColor;
void main() {
    vec3 base = mix(vColor.rgb, vColor.rgb * uColor.rgb, vColor.a);
    if (uTextured == 1) {
        vec4 t = texture(uTexture, vUv);
        base = mix(base, t.rgb, t.a * vTextured);
    }
    vec3 n = normalize(vNormal);
    float lit = max(dot(n, uToLight), 0.0);
    if (uShadows == 1 && lit > 0.0) {
        vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
            float bias = 0.0015;
            float s = 0.0;
            s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uTexel, p.z - bias));
            s += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uTexel, p.z - bias));
            s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uTexel, p.z - bias));
            s += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uTexel, p.z - bias));
            lit *= 0.25 * s;
        }
    }
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    fragColor = vec4(mix(base * (ambient + uSun * lit), base, vGlow), uColor.a);
}
)";

constexpr const char* DepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightModel;
void main() {
    gl_Position = uLightModel * vec4(aPosition, 1.0);
}
)";

constexpr const char* DepthFragment = R"(
precision highp float;
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0);
}
)";

constexpr const char* SpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform vec4 uUvRect;
out vec2 vUv;
void main() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vUv = uUvRect.xy + aUv * uUvRect.zw;
}
)";

constexpr const char* SpriteFragment = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * uColor;
}
)";

constexpr const char* ParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    vCorner = aCorner;
    vColor = aColor;
}
)";

constexpr const char* ParticleFragment = R"(
precision highp float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    float a = 1.0 - smoothstep(0.35, 1.0, d);
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// The light: late-afternoon sun from behind the player's side, a sky-and-grass ambient.
const Vec3 LightDirection = Vec3{-0.45f, -1.0f, 0.55f}.Normalized();
constexpr float SunColor[3] = {0.72f, 0.68f, 0.6f};
constexpr float SkyColor[3] = {0.55f, 0.6f, 0.68f};
constexpr float GroundColor[3] = {0.32f, 0.3f, 0.28f};

constexpr int ShadowMapSize = 1024;
constexpr float ShadowHalfExtent = 17.0f;

struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLsizei count = 0;
    Vec3 boundsMin;
    Vec3 boundsMax;
};

GpuMesh Upload(const MeshData& data) {
    GpuMesh m;
    m.count = static_cast<GLsizei>(data.vertices.size());
    m.boundsMin = data.boundsMin;
    m.boundsMax = data.boundsMax;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshData::Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshData::Vertex);
    auto attrib = [&](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, offsetof(MeshData::Vertex, position));
    attrib(1, 3, offsetof(MeshData::Vertex, normal));
    attrib(2, 2, offsetof(MeshData::Vertex, uv));
    attrib(3, 4, offsetof(MeshData::Vertex, color));  // colour and tint, adjacent
    attrib(4, 1, offsetof(MeshData::Vertex, textured));
    attrib(5, 1, offsetof(MeshData::Vertex, glow));
    glBindVertexArray(0);
    return m;
}

// A sprite quad in the x-y plane (for camera-facing sprites and bars), from the x-z one.
MeshData BillboardQuad(MeshData q) {
    for (MeshData::Vertex& v : q.vertices) {
        v.position[1] = v.position[2];
        v.position[2] = 0;
    }
    MeshBuilder::ComputeBounds(q);
    return q;
}

// Bounds of a local box under a matrix.
void WorldBounds(const Mat4& m, const Vec3& lo, const Vec3& hi, Vec3& outLo, Vec3& outHi) {
    Vec3 c = m.TransformPoint((lo + hi) * 0.5f);
    Vec3 e = (hi - lo) * 0.5f;
    Vec3 ext{std::fabs(m.m[0]) * e.x + std::fabs(m.m[4]) * e.y + std::fabs(m.m[8]) * e.z,
             std::fabs(m.m[1]) * e.x + std::fabs(m.m[5]) * e.y + std::fabs(m.m[9]) * e.z,
             std::fabs(m.m[2]) * e.x + std::fabs(m.m[6]) * e.y + std::fabs(m.m[10]) * e.z};
    outLo = c - ext;
    outHi = c + ext;
}

void SetMat3(GLint location, const float* m) {
    glUniformMatrix3fv(location, 1, GL_FALSE, m);
}
void SetMat4(GLint location, const Mat4& m) {
    glUniformMatrix4fv(location, 1, GL_FALSE, m.m);
}
void SetColor(GLint location, const Color& c) {
    glUniform4f(location, c.r, c.g, c.b, c.a);
}

}  // namespace

struct SceneRenderer::State : SceneCollector::Resources {
    using MeshItem = SceneCollector::MeshItem;
    using SpriteItem = SceneCollector::SpriteItem;
    struct TransparentRef {
        float depth;
        int index;  // >= 0: meshes; < 0: sprites (-1 - index)
    };

    ModelData models;
    std::vector<GpuMesh> meshes;
    std::unordered_map<std::string, int> kindIndex;
    std::unordered_set<std::string> warnedKinds;
    int boxMesh = 0;
    GpuMesh groundQuad;
    GpuMesh billboardQuad;

    std::unordered_map<std::string, GlTexture> textures;  // from the model data
    std::unordered_map<std::string, GlTexture> spriteTextures;
    GlTexture blank;  // clear: no texture paints
    GlTexture white;  // a sprite that is not there
    GlTexture blobTexture;

    ShaderProgram meshProgram;
    ShaderProgram depthProgram;
    ShaderProgram spriteProgram;
    ShaderProgram particleProgram;
    struct {
        GLint viewProjection, model, normalMatrix, light, color, texture, shadowMap, shadows,
            toLight, sun, sky, ground, texel, textured, shadowOffset;
    } mu{};
    GLint depthLightModel = -1;
    struct {
        GLint mvp, uvRect, texture, color;
    } su{};
    GLint particleViewProjection = -1;

    // Particles: one stream rebuilt each frame.
    GLuint particleVao = 0;
    GLuint particleVbo = 0;
    size_t particleCapacity = 0;
    std::vector<float> particleVertices;

    // Off-screen targets.
    int maxSamples = 0;
    int targetWidth = 0;
    int targetHeight = 0;
    int targetSamples = -1;
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    GLuint fbo = 0, fboColor = 0, fboDepth = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;

    // Per frame.
    SceneCollector scene;
    std::vector<TransparentRef> order;

    ~State();
    const IconLibrary* icons = nullptr;
    int Mesh(const std::string& kind) override;
    uint32_t Texture(const std::string& name, bool sprite) override;
    void EnsureTargets(int width, int height, int samples);
    void EnsureShadowMap();
    void DrawShadowMap(const Mat4& lightViewProjection);
    void DrawMeshes(const MeshItem* items, size_t count, const ViewMatrices& view,
                    const Mat4& lightMatrix, bool shadows);
    void DrawSprite(const SpriteItem& s, const ViewMatrices& view);
    void DrawParticles(const ViewMatrices& view);
};

SceneRenderer::State::~State() {
    for (GpuMesh& m : meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteVertexArrays(1, &m.vao);
    }
    for (GpuMesh* m : {&groundQuad, &billboardQuad}) {
        glDeleteBuffers(1, &m->vbo);
        glDeleteVertexArrays(1, &m->vao);
    }
    glDeleteBuffers(1, &particleVbo);
    glDeleteVertexArrays(1, &particleVao);
    glDeleteFramebuffers(1, &msFbo);
    glDeleteRenderbuffers(1, &msColor);
    glDeleteRenderbuffers(1, &msDepth);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &fboColor);
    glDeleteRenderbuffers(1, &fboDepth);
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowTexture);
}

int SceneRenderer::State::Mesh(const std::string& kind) {
    auto it = kindIndex.find(kind);
    if (it != kindIndex.end()) {
        return it->second;
    }
    if (warnedKinds.insert(kind).second) {
        engine::Log::Warning("SceneRenderer: no model for mesh kind '" + kind + "'; drawing a box");
    }
    return boxMesh;
}

uint32_t SceneRenderer::State::Texture(const std::string& name, bool sprite) {
    if (name.empty()) {
        return 0;
    }
    auto& map = sprite ? spriteTextures : textures;
    auto it = map.find(name);
    if (it != map.end()) {
        return it->second.Id();
    }
    // First use of a sprite: upload it once, or remember that it is missing (an empty entry).
    GlTexture& t = map[name];
    const Bitmap* b = sprite && icons ? icons->Find(name) : nullptr;
    if (b && !b->Empty()) {
        t.Upload(*b, GlTexture::Filter::Linear, GlTexture::Wrap::Clamp);
        return t.Id();
    }
    if (!sprite && warnedKinds.insert("texture:" + name).second) {
        engine::Log::Warning("SceneRenderer: no texture named '" + name + "' in models.json");
    }
    return 0;
}

void SceneRenderer::State::EnsureTargets(int width, int height, int samples) {
    if (width == targetWidth && height == targetHeight && samples == targetSamples) {
        return;
    }
    glDeleteFramebuffers(1, &msFbo);
    glDeleteRenderbuffers(1, &msColor);
    glDeleteRenderbuffers(1, &msDepth);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &fboColor);
    glDeleteRenderbuffers(1, &fboDepth);
    msFbo = msColor = msDepth = fbo = fboColor = fboDepth = 0;
    targetWidth = width;
    targetHeight = height;
    targetSamples = samples;
    if (samples > 0) {
        glGenFramebuffers(1, &msFbo);
        glGenRenderbuffers(1, &msColor);
        glGenRenderbuffers(1, &msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                         height);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    }
    // The single-sampled target: drawn into without MSAA, the resolve step with it.
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &fboColor);
    glBindTexture(GL_TEXTURE_2D, fboColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboColor, 0);
    if (samples == 0) {
        glGenRenderbuffers(1, &fboDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, fboDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fboDepth);
    }
#ifndef NDEBUG
    glBindFramebuffer(GL_FRAMEBUFFER, samples > 0 ? msFbo : fbo);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        engine::Log::Error("SceneRenderer: the off-screen target is incomplete");
    }
#endif
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::State::EnsureShadowMap() {
    if (shadowFbo != 0) {
        return;
    }
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, ShadowMapSize, ShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::State::DrawShadowMap(const Mat4& lightViewProjection) {
    EnsureShadowMap();
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, ShadowMapSize, ShadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Both faces: thin parts (blades, plates) would otherwise leak light.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    depthProgram.Use();
    int bound = -1;
    for (const MeshItem& item : scene.Opaque()) {
        if (!item.castShadows) {
            continue;
        }
        SetMat4(depthLightModel, lightViewProjection * item.model);
        if (item.mesh != bound) {
            glBindVertexArray(meshes[static_cast<size_t>(item.mesh)].vao);
            bound = item.mesh;
        }
        glDrawArrays(GL_TRIANGLES, 0, meshes[static_cast<size_t>(item.mesh)].count);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void SceneRenderer::State::DrawMeshes(const MeshItem* items, size_t count, const ViewMatrices& view,
                                      const Mat4& lightMatrix, bool shadows) {
    meshProgram.Use();
    SetMat4(mu.viewProjection, view.ViewProjection());
    SetMat4(mu.light, lightMatrix);
    glUniform1i(mu.shadows, shadows ? 1 : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture : 0);
    glActiveTexture(GL_TEXTURE0);
    int bound = -1;
    GLuint boundTexture = 0;
    // Most meshes have no texture; skipping the fetch saves a software rasterizer real time.
    glUniform1i(mu.textured, 0);
    bool mirrored = false;
    glFrontFace(GL_CW);
    for (size_t i = 0; i < count; ++i) {
        const MeshItem& item = items[i];
        SetMat4(mu.model, item.model);
        float normal[9];
        item.model.NormalMatrix(normal);
        SetMat3(mu.normalMatrix, normal);
        SetColor(mu.color, item.color);
        // Faces come out clockwise on screen in this left-handed frame; a mirroring
        // transform turns them around.
        const bool flip = item.model.Determinant3() < 0;
        if (flip != mirrored) {
            glFrontFace(flip ? GL_CCW : GL_CW);
            mirrored = flip;
        }
        const GLuint texture = item.texture != 0 ? item.texture : blank.Id();
        if (texture != boundTexture) {
            const bool had = boundTexture != 0 && boundTexture != blank.Id();
            const bool has = texture != blank.Id();
            glBindTexture(GL_TEXTURE_2D, texture);
            if (had != has) {
                glUniform1i(mu.textured, has ? 1 : 0);
            }
            boundTexture = texture;
        }
        if (item.mesh != bound) {
            glBindVertexArray(meshes[static_cast<size_t>(item.mesh)].vao);
            bound = item.mesh;
        }
        glDrawArrays(GL_TRIANGLES, 0, meshes[static_cast<size_t>(item.mesh)].count);
    }
    glFrontFace(GL_CW);
}

void SceneRenderer::State::DrawSprite(const SpriteItem& s, const ViewMatrices& view) {
    Mat4 model = s.model;
    if (s.faceCamera) {
        const float w = s.width * s.fill;
        const float offset = s.bar ? (s.u0 > 0 ? 0.5f * (s.width - w) : -0.5f * (s.width - w)) : 0;
        model = Mat4::Trs(s.position, view.Rotation(), Vec3::One()) *
                Mat4::Trs({offset, 0, 0}, engine::Quat::Identity(), {w, s.height, 1});
    }
    SetMat4(su.mvp, view.ViewProjection() * model);
    glUniform4f(su.uvRect, s.u0, 0, s.fill, 1);
    SetColor(su.color, s.color);
    glBindTexture(GL_TEXTURE_2D, s.texture != 0 ? s.texture : white.Id());
    const GpuMesh& quad = s.faceCamera ? billboardQuad : groundQuad;
    glBindVertexArray(quad.vao);
    glDrawArrays(GL_TRIANGLES, 0, quad.count);
}

void SceneRenderer::State::DrawParticles(const ViewMatrices& view) {
    particleVertices.clear();
    const Vec3 right = view.Right();
    const Vec3 up = view.Up();
    for (const engine::ParticleSystem* ps : scene.Particles()) {
        for (const engine::ParticleSystem::Particle& p : ps->Particles()) {
            const float half = p.size * 0.5f;
            const Vec3 r = right * half;
            const Vec3 u = up * half;
            const Vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                     p.position - r + u};
            static constexpr float cx[4] = {-1, 1, 1, -1};
            static constexpr float cy[4] = {-1, -1, 1, 1};
            static constexpr int tri[6] = {0, 1, 2, 0, 2, 3};
            for (int k : tri) {
                const float v[9] = {corners[k].x, corners[k].y, corners[k].z, cx[k],    cy[k],
                                    p.color.r,    p.color.g,    p.color.b,    p.color.a};
                particleVertices.insert(particleVertices.end(), v, v + 9);
            }
        }
    }
    if (particleVertices.empty()) {
        return;
    }
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    const size_t bytes = particleVertices.size() * sizeof(float);
    if (bytes > particleCapacity) {
        particleCapacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleVertices.data());
    particleProgram.Use();
    SetMat4(particleViewProjection, view.ViewProjection());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVertices.size() / 9));
}

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

engine::Result<std::unique_ptr<SceneRenderer>> SceneRenderer::Create(
    const std::string& dataDir, std::shared_ptr<const IconLibrary> icons) {
    engine::Result<ModelData> data = ModelData::Load(dataDir);
    if (!data) {
        return engine::Error{data.ErrorMessage()};
    }
    std::unique_ptr<SceneRenderer> r(new SceneRenderer());
    r->m_icons = std::move(icons);
    r->m_state = std::make_unique<State>();
    State& s = *r->m_state;
    s.models = std::move(*data);
    if (!s.models.FindModel("box")) {
        return engine::Error{"models.json: models: needs a \"box\" model, drawn for unknown kinds"};
    }

    auto program = [](const char* name, const char* vs, const char* fs,
                      ShaderProgram& out) -> engine::Status {
        engine::Result<ShaderProgram> p = ShaderProgram::Build(name, vs, fs);
        if (!p) {
            return engine::Error{p.ErrorMessage()};
        }
        out = std::move(*p);
        return engine::Status::Success();
    };
    for (engine::Status st :
         {program("scene mesh", MeshVertex, MeshFragment, s.meshProgram),
          program("shadow depth", DepthVertex, DepthFragment, s.depthProgram),
          program("world sprite", SpriteVertex, SpriteFragment, s.spriteProgram),
          program("particles", ParticleVertex, ParticleFragment, s.particleProgram)}) {
        if (!st) {
            return engine::Error{st.ErrorMessage()};
        }
    }
    const ShaderProgram& mp = s.meshProgram;
    s.mu = {mp.Uniform("uViewProjection"),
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
    glUniform1i(s.mu.texture, 0);
    glUniform1i(s.mu.shadowMap, 1);
    const Vec3 toLight = -LightDirection;
    glUniform3f(s.mu.toLight, toLight.x, toLight.y, toLight.z);
    glUniform3fv(s.mu.sun, 1, SunColor);
    glUniform3fv(s.mu.sky, 1, SkyColor);
    glUniform3fv(s.mu.ground, 1, GroundColor);
    glUniform1f(s.mu.texel, 1.0f / static_cast<float>(ShadowMapSize));
    glUniform1f(s.mu.shadowOffset,
                2.5f * 2.0f * ShadowHalfExtent / static_cast<float>(ShadowMapSize));
    s.depthLightModel = s.depthProgram.Uniform("uLightModel");
    const ShaderProgram& sp = s.spriteProgram;
    s.su = {sp.Uniform("uMvp"), sp.Uniform("uUvRect"), sp.Uniform("uTexture"),
            sp.Uniform("uColor")};
    sp.Use();
    glUniform1i(s.su.texture, 0);
    s.particleViewProjection = s.particleProgram.Uniform("uViewProjection");
    glUseProgram(0);

    // Meshes, once: one vertex array per kind.
    for (const auto& [name, model] : s.models.Models()) {
        s.kindIndex[name] = static_cast<int>(s.meshes.size());
        s.meshes.push_back(Upload(MeshBuilder::Build(model)));
    }
    s.boxMesh = s.kindIndex.at("box");
    ModelData::Model quad;
    ModelData::Part part;
    part.primitive = ModelData::Primitive::Quad;
    quad.parts.push_back(part);
    MeshData ground = MeshBuilder::Build(quad);
    s.billboardQuad = Upload(BillboardQuad(ground));
    s.groundQuad = Upload(ground);

    for (const auto& [name, texture] : s.models.Textures()) {
        s.textures[name].Upload(TexturePainter::Paint(texture), GlTexture::Filter::LinearMipmaps,
                                GlTexture::Wrap::Repeat);
    }
    Bitmap one(1, 1);
    s.blank.Upload(one, GlTexture::Filter::Nearest);
    one.Set(0, 0, Color::White());
    s.white.Upload(one, GlTexture::Filter::Nearest);
    s.blobTexture.Upload(TexturePainter::SoftDisc(64));

    glGenVertexArrays(1, &s.particleVao);
    glGenBuffers(1, &s.particleVbo);
    glBindVertexArray(s.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.particleVbo);
    const GLsizei stride = 9 * sizeof(float);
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
    glGetIntegerv(GL_MAX_SAMPLES, &s.maxSamples);
    return r;
}

void SceneRenderer::Draw(engine::World& world, const Viewport& target) {
    State& s = *m_state;
    if (target.width <= 0 || target.height <= 0) {
        return;
    }
    const int level = engine::QualitySettings::Level();
    int samples = std::min(engine::QualitySettings::AntiAliasingOf(level), s.maxSamples);
    if (samples < 2) {
        samples = 0;
    }
    const float scale = engine::QualitySettings::RenderScale();
    const int width = std::max(1, static_cast<int>(std::lround(target.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(target.height * scale)));
    const bool offscreen = samples > 0 || width != target.width || height != target.height;
    const int shadowMode = engine::QualitySettings::ShadowsOf(level);

    // Gather.
    s.icons = m_icons.get();
    s.scene.Collect(world, s);
    const engine::Camera* camera = s.scene.Camera();
    const Color clear = camera ? camera->clearColor : engine::Camera().clearColor;
    const ViewMatrices view = camera
                                  ? ViewMatrices::Of(*camera, static_cast<float>(target.width) /
                                                                  static_cast<float>(target.height))
                                  : ViewMatrices();

    // The shadow map first: it has a framebuffer of its own.
    Mat4 lightMatrix;
    const bool mapShadows = camera && shadowMode >= 2;
    if (mapShadows) {
        const Vec3 eye = view.Position();
        const Vec3 forward = view.Forward();
        Vec3 focus = eye + forward * 8.0f;
        if (forward.y < -0.05f) {
            const float t = -eye.y / forward.y;
            if (t > 0 && t < 80) {
                focus = eye + forward * t;
            }
        }
        lightMatrix = ViewMatrices::LightViewProjection(LightDirection, focus, ShadowHalfExtent);
        s.DrawShadowMap(lightMatrix);
    }

    if (offscreen) {
        s.EnsureTargets(width, height, samples);
        glBindFramebuffer(GL_FRAMEBUFFER, samples > 0 ? s.msFbo : s.fbo);
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(target.x, target.y, target.width, target.height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(target.x, target.y, target.width, target.height);
    }
    glDepthMask(GL_TRUE);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (camera) {
        // Opaque meshes.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        s.DrawMeshes(s.scene.Opaque().data(), s.scene.Opaque().size(), view, lightMatrix,
                     mapShadows);

        // Everything else blends over them without writing depth.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);

        if (shadowMode == 1) {
            // Blob shadows: a soft disc on the ground under each standing caster.
            s.spriteProgram.Use();
            for (const State::MeshItem& item : s.scene.Opaque()) {
                if (!item.blob) {
                    continue;
                }
                const GpuMesh& mesh = s.meshes[static_cast<size_t>(item.mesh)];
                Vec3 lo, hi;
                WorldBounds(item.model, mesh.boundsMin, mesh.boundsMax, lo, hi);
                const float wx = hi.x - lo.x;
                const float wz = hi.z - lo.z;
                if (wx > 7.0f || wz > 7.0f || wx < 0.05f || wz < 0.05f) {
                    continue;  // floors and walls, or a sliver
                }
                // Over the arena the disc lies on the ground; elsewhere under the feet.
                const bool overGround = lo.y > -0.1f && lo.y < 6.0f;
                const float floorY = overGround ? 0.0f : lo.y;
                const float lift = std::max(0.0f, lo.y - floorY);
                State::SpriteItem blob;
                blob.model = Mat4::Trs(
                    {(lo.x + hi.x) * 0.5f, floorY + 0.012f, (lo.z + hi.z) * 0.5f},
                    engine::Quat::Identity(), {wx * 1.15f + 0.2f, 1.0f, wz * 1.15f + 0.2f});
                blob.color = {1, 1, 1, 0.5f * std::clamp(1.0f - lift / 4.0f, 0.25f, 1.0f)};
                blob.texture = s.blobTexture.Id();
                s.DrawSprite(blob, view);
            }
        }

        // Translucent meshes and world sprites, back to front.
        s.order.clear();
        const Vec3 eye = view.Position();
        const Vec3 forward = view.Forward();
        auto depthOf = [&](const Vec3& p) { return Vec3::Dot(p - eye, forward); };
        const auto& translucent = s.scene.Translucent();
        const auto& sprites = s.scene.Sprites();
        for (size_t i = 0; i < translucent.size(); ++i) {
            s.order.push_back({depthOf(translucent[i].model.Column(3)), static_cast<int>(i)});
        }
        for (size_t i = 0; i < sprites.size(); ++i) {
            s.order.push_back({depthOf(sprites[i].position), -1 - static_cast<int>(i)});
        }
        // Ties break on the index, so that the order holds from frame to frame (stable_sort
        // would allocate a buffer every frame).
        std::sort(s.order.begin(), s.order.end(),
                  [](const State::TransparentRef& a, const State::TransparentRef& b) {
                      return a.depth != b.depth ? a.depth > b.depth : a.index > b.index;
                  });
        for (const State::TransparentRef& ref : s.order) {
            if (ref.index >= 0) {
                // Culled: without depth writes a box's far faces would blend over its near ones.
                const State::MeshItem& item = translucent[static_cast<size_t>(ref.index)];
                glEnable(GL_CULL_FACE);
                s.DrawMeshes(&item, 1, view, lightMatrix, mapShadows);
                glDisable(GL_CULL_FACE);
            } else {
                s.spriteProgram.Use();
                s.DrawSprite(sprites[static_cast<size_t>(-1 - ref.index)], view);
            }
        }

        // Bars over the scene, farthest first; a bar's fill follows its back.
        auto& bars = s.scene.Bars();
        for (State::SpriteItem& bar : bars) {
            bar.depth = depthOf(bar.position);
        }
        std::sort(bars.begin(), bars.end(),
                  [](const State::SpriteItem& a, const State::SpriteItem& b) {
                      return a.depth != b.depth ? a.depth > b.depth : a.sequence < b.sequence;
                  });
        // They read over the bodies: a big unit must not hide its own bar or a neighbour's.
        glDisable(GL_DEPTH_TEST);
        s.spriteProgram.Use();
        for (const State::SpriteItem& bar : bars) {
            s.DrawSprite(bar, view);
        }
        glEnable(GL_DEPTH_TEST);

        s.DrawParticles(view);
    }

    // Hand over: resolve and scale into the target, then the state the UI pass expects.
    glDisable(GL_SCISSOR_TEST);
    if (offscreen) {
        GLuint source = s.fbo;
        if (samples > 0) {
            const bool sameSize = width == target.width && height == target.height;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, s.msFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sameSize ? 0 : s.fbo);
            if (sameSize) {
                glBlitFramebuffer(0, 0, width, height, target.x, target.y, target.x + width,
                                  target.y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                source = 0;
            } else {
                glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                                  GL_NEAREST);
            }
        }
        if (source != 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, width, height, target.x, target.y, target.x + target.width,
                              target.y + target.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(target.x, target.y, target.width, target.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace render
