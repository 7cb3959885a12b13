/*
 * Draws one frame of a world from the lists a scene walk gathers. Creation loads the models and
 * uploads their meshes and textures; each Draw then raises a frame counter, collects, and runs its
 * passes in a fixed order: shadow map, opaque meshes, blended passes, hand-over to the UI. During
 * the walk State answers requests for meshes and textures with ids and stamps them with the frame,
 * and those stamps decide what a later release frees. The passes rely on GL state that Draw sets
 * before calling them, so moving one means checking that state.
 */
#include "render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/QualitySettings.h"
#include "engine/World.h"
#include "render/Gl.h"
#include "render/GlTexture.h"
#include "render/GpuMesh.h"
#include "render/Mat4.h"
#include "render/MeshBuilder.h"
#include "render/MeshDrawer.h"
#include "render/ModelData.h"
#include "render/OffscreenTarget.h"
#include "render/ParticleBatch.h"
#include "render/SceneCollector.h"
#include "render/ShadowMap.h"
#include "render/SpriteDrawer.h"
#include "render/TexturePainter.h"
#include "render/ViewMatrices.h"

namespace render {

namespace {
using engine::Color;
using engine::Vec3;

// The light: late-afternoon sun from behind the player's side, a sky-and-grass ambient.
const MeshDrawer::Light SunLight{Vec3{-0.45f, -1.0f, 0.55f}.Normalized(),
                                 {0.72f, 0.68f, 0.6f},
                                 {0.55f, 0.6f, 0.68f},
                                 {0.32f, 0.3f, 0.28f}};

// Bounds of a local box under a matrix.
void WorldBounds(const Mat4& m, const Vec3& lo, const Vec3& hi, Vec3& outLo, Vec3& outHi) {
    // Centre and half size are moved apart: the centre takes the whole matrix, the half size only
    // the absolute rotation and scale, so that no corner needs transforming. A box of half size 1
    // turned 45 degrees about y gets 0.707 + 0.707 = 1.414 along x and z.
    Vec3 c = m.TransformPoint((lo + hi) * 0.5f);
    Vec3 e = (hi - lo) * 0.5f;
    Vec3 ext{std::fabs(m.m[0]) * e.x + std::fabs(m.m[4]) * e.y + std::fabs(m.m[8]) * e.z,
             std::fabs(m.m[1]) * e.x + std::fabs(m.m[5]) * e.y + std::fabs(m.m[9]) * e.z,
             std::fabs(m.m[2]) * e.x + std::fabs(m.m[6]) * e.y + std::fabs(m.m[10]) * e.z};
    outLo = c - ext;
    outHi = c + ext;
}

}  // namespace

// It is the collector's Resources itself, so the walk calls straight back into these caches.
struct SceneRenderer::State : SceneCollector::Resources {
    using MeshItem = SceneCollector::MeshItem;
    using SpriteItem = SceneCollector::SpriteItem;
    // One signed index covers two lists, so both sort together. Sprite 0 is stored as -1 and
    // sprite 2 as -3; applying -1 - index again gives the sprite's place back.
    struct TransparentRef {
        float depth;
        int index;  // >= 0: meshes; < 0: sprites (-1 - index)
    };

    ModelData models;
    // A mesh id is a slot here, shared with meshKinds and meshDrawn, so the three grow together. A
    // release empties a slot but keeps it, which leaves the ids in kindIndex valid.
    std::vector<GpuMesh> meshes;
    // Per mesh: its kind (to build it again after a release) and the last frame it was drawn.
    std::vector<std::string> meshKinds;
    std::vector<uint64_t> meshDrawn;
    std::unordered_map<std::string, int> kindIndex;
    // Also holds texture names, under a "texture:" prefix, so that each problem is logged once and
    // not every frame.
    std::unordered_set<std::string> warnedKinds;
    int boxMesh = 0;

    std::unordered_map<std::string, GlTexture> textures;  // from the model data
    std::unordered_map<std::string, GlTexture> spriteTextures;
    // The last frame each texture was drawn, by name, per map.
    std::unordered_map<std::string, uint64_t> textureDrawn;
    std::unordered_map<std::string, uint64_t> spriteDrawn;
    GlTexture blobTexture;
    // Raised by Draw before it collects, so stamps made during the walk carry the new number.
    uint64_t frame = 0;

    MeshDrawer meshDrawer;
    SpriteDrawer spriteDrawer;
    ShadowMap shadowMap;
    ParticleBatch particles;
    OffscreenTarget offscreen;
    int maxSamples = 0;

    // Per frame.
    SceneCollector scene;
    // A member only to keep its capacity between frames.
    std::vector<TransparentRef> order;
    // Borrowed from the renderer's m_icons; set before each walk because Texture reads it.
    const IconLibrary* icons = nullptr;

    int Mesh(const std::string& kind) override;
    // The mesh at index, built again if it was released.
    int Ready(int index);
    void ReleaseUnused();
    uint32_t Texture(const std::string& name, bool sprite) override;
    void DrawMeshes(const MeshItem* items, size_t count, const ViewMatrices& view,
                    const Mat4& lightMatrix, bool shadows);
    void DrawBlobShadows(const ViewMatrices& view);
    void DrawTransparent(const ViewMatrices& view, const Mat4& lightMatrix, bool shadows);
    void DrawOverlays(const ViewMatrices& view);
    void DrawBars(const ViewMatrices& view);
};

int SceneRenderer::State::Mesh(const std::string& kind) {
    auto it = kindIndex.find(kind);
    if (it != kindIndex.end()) {
        return Ready(it->second);
    }
    // insert reports whether the kind is new, so a kind without a model warns on its first use
    // only.
    if (warnedKinds.insert(kind).second) {
        engine::Log::Warning("SceneRenderer: no model for mesh kind '" + kind + "'; drawing a box");
    }
    // Going through Ready stamps the box too, so a release keeps it while something stands in for
    // an unknown kind.
    return Ready(boxMesh);
}

int SceneRenderer::State::Ready(int index) {
    const auto at = static_cast<size_t>(index);
    // Rebuilding happens here, during the walk, so the passes can index meshes without checking.
    // The lookup is dereferenced directly because meshKinds holds only names copied from the
    // models.
    if (!meshes[at].Valid()) {
        meshes[at] = GpuMesh(MeshBuilder::Build(*models.FindModel(meshKinds[at])));
    }
    meshDrawn[at] = frame;
    return index;
}

void SceneRenderer::State::ReleaseUnused() {
    for (size_t i = 0; i < meshes.size(); ++i) {
        // Only the latest frame counts: a mesh last used one frame earlier is freed as well.
        if (meshDrawn[i] != frame) {
            meshes[i] = GpuMesh();
        }
    }
    // Entries that only record a missing texture go by the same rule. Such a name is looked up
    // again on its next use, but its warning is not repeated, as warnedKinds is kept.
    auto drop = [this](std::unordered_map<std::string, GlTexture>& map,
                       std::unordered_map<std::string, uint64_t>& drawn) {
        for (auto it = map.begin(); it != map.end();) {
            auto d = drawn.find(it->first);
            if (d == drawn.end() || d->second != frame) {
                // The stamp goes first: it->first is the key inside the map entry that the next
                // line destroys.
                drawn.erase(it->first);
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(textures, textureDrawn);
    drop(spriteTextures, spriteDrawn);
}

uint32_t SceneRenderer::State::Texture(const std::string& name, bool sprite) {
    // No name means no texture, so it leaves neither an entry nor a stamp.
    if (name.empty()) {
        return 0;
    }
    // Model and sprite textures are kept apart, so one name can stand for an image in each without
    // clashing.
    auto& map = sprite ? spriteTextures : textures;
    (sprite ? spriteDrawn : textureDrawn)[name] = frame;
    auto it = map.find(name);
    if (it != map.end()) {
        return it->second.Id();
    }
    // First use (or first since a release): upload it once, or remember that it is missing
    // (an empty entry).
    GlTexture& t = map[name];
    // The icon library may be null, and an empty bitmap counts as not found.
    const Bitmap* b = sprite && icons ? icons->Find(name) : nullptr;
    if (b && !b->Empty()) {
        t.Upload(*b, GlTexture::Filter::Linear, GlTexture::Wrap::Clamp);
        return t.Id();
    }
    // Reached for model textures after a release, since Create uploads them at the start.
    if (!sprite) {
        if (auto painted = models.Textures().find(name); painted != models.Textures().end()) {
            t.Upload(TexturePainter::Paint(painted->second), GlTexture::Filter::LinearMipmaps,
                     GlTexture::Wrap::Repeat);
            return t.Id();
        }
    }
    // A sprite without an image is not reported: it is drawn as a plain quad.
    if (!sprite && warnedKinds.insert("texture:" + name).second) {
        engine::Log::Warning("SceneRenderer: no texture named '" + name + "' in models.json");
    }
    return 0;
}

void SceneRenderer::State::DrawMeshes(const MeshItem* items, size_t count, const ViewMatrices& view,
                                      const Mat4& lightMatrix, bool shadows) {
    // Without a map drawn this frame the texture passed is 0, because the shadow map could still
    // hold an earlier frame.
    meshDrawer.Draw(items, count, meshes, view, lightMatrix, shadows ? shadowMap.Texture() : 0);
}

// A soft disc on the ground under each standing caster.
void SceneRenderer::State::DrawBlobShadows(const ViewMatrices& view) {
    spriteDrawer.Use();
    for (const MeshItem& item : scene.Opaque()) {
        if (!item.blob) {
            continue;
        }
        const GpuMesh& mesh = meshes[static_cast<size_t>(item.mesh)];
        Vec3 lo, hi;
        WorldBounds(item.model, mesh.BoundsMin(), mesh.BoundsMax(), lo, hi);
        const float wx = hi.x - lo.x;
        const float wz = hi.z - lo.z;
        // Sizes are in world units, taken after the model's scale and rotation.
        if (wx > 7.0f || wz > 7.0f || wx < 0.05f || wz < 0.05f) {
            continue;  // floors and walls, or a sliver
        }
        // Over the arena the disc lies on the ground; elsewhere under the feet.
        const bool overGround = lo.y > -0.1f && lo.y < 6.0f;
        // With its lowest point at y = 2 a caster gets floor 0 and lift 2. At y = 8 the floor is 8
        // itself and the lift 0, so its disc is as strong as that of something standing.
        const float floorY = overGround ? 0.0f : lo.y;
        const float lift = std::max(0.0f, lo.y - floorY);
        SpriteItem blob;
        // The small rise keeps the disc from fighting with the ground in the depth test. The disc
        // reaches past the caster: a width of 1 gives 1 * 1.15 + 0.2 = 1.35.
        blob.model =
            Mat4::Trs({(lo.x + hi.x) * 0.5f, floorY + 0.012f, (lo.z + hi.z) * 0.5f},
                      engine::Quat::Identity(), {wx * 1.15f + 0.2f, 1.0f, wz * 1.15f + 0.2f});
        // Fades with height: lift 0 gives alpha 0.5, lift 2 gives 0.25, and from lift 3 up it
        // stays at 0.125.
        blob.color = {1, 1, 1, 0.5f * std::clamp(1.0f - lift / 4.0f, 0.25f, 1.0f)};
        blob.texture = blobTexture.Id();
        spriteDrawer.Draw(blob, view);
    }
    spriteDrawer.Flush();
}

// Translucent meshes and world sprites, back to front.
void SceneRenderer::State::DrawTransparent(const ViewMatrices& view, const Mat4& lightMatrix,
                                           bool shadows) {
    order.clear();
    const Vec3 eye = view.Position();
    const Vec3 forward = view.Forward();
    auto depthOf = [&](const Vec3& p) { return Vec3::Dot(p - eye, forward); };
    const auto& translucent = scene.Translucent();
    const auto& sprites = scene.Sprites();
    for (size_t i = 0; i < translucent.size(); ++i) {
        // Depth is measured along the view direction, not as distance from the eye. A mesh counts
        // by its origin (the matrix's translation column), not by the middle of its bounds.
        order.push_back({depthOf(translucent[i].model.Column(3)), static_cast<int>(i)});
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        order.push_back({depthOf(sprites[i].position), -1 - static_cast<int>(i)});
    }
    // Ties break on the index, so that the order holds from frame to frame (stable_sort
    // would allocate a buffer every frame).
    std::sort(order.begin(), order.end(), [](const TransparentRef& a, const TransparentRef& b) {
        // At equal depth meshes come before sprites, since their indices are higher. Sprites then
        // keep list order, as -1 comes ahead of -2, while meshes run from the last to the first.
        return a.depth != b.depth ? a.depth > b.depth : a.index > b.index;
    });
    for (const TransparentRef& ref : order) {
        if (ref.index >= 0) {
            // Culled: without depth writes a box's far faces would blend over its near ones.
            const MeshItem& item = translucent[static_cast<size_t>(ref.index)];
            // Sprites queued so far lie farther back and must be in the frame before this mesh
            // blends over them.
            spriteDrawer.Flush();
            glEnable(GL_CULL_FACE);
            DrawMeshes(&item, 1, view, lightMatrix, shadows);
            glDisable(GL_CULL_FACE);
        } else {
            // Called for each sprite because a mesh drawn in between may have switched the
            // program.
            spriteDrawer.Use();
            spriteDrawer.Draw(sprites[static_cast<size_t>(-1 - ref.index)], view);
        }
    }
    spriteDrawer.Flush();
}

// Bars over the scene, farthest first; a bar's fill follows its back.
void SceneRenderer::State::DrawBars(const ViewMatrices& view) {
    const Vec3 eye = view.Position();
    const Vec3 forward = view.Forward();
    auto& bars = scene.Bars();
    for (SpriteItem& bar : bars) {
        // Written into the collector's own list, which is why Bars has a non-const form.
        bar.depth = Vec3::Dot(bar.position - eye, forward);
    }
    std::sort(bars.begin(), bars.end(), [](const SpriteItem& a, const SpriteItem& b) {
        // Equal depths fall back to scene order, so a back and a fill at the same place don't
        // swap.
        return a.depth != b.depth ? a.depth > b.depth : a.sequence < b.sequence;
    });
    // They read over the bodies: a big unit must not hide its own bar or a neighbour's.
    glDisable(GL_DEPTH_TEST);
    spriteDrawer.Use();
    for (const SpriteItem& bar : bars) {
        spriteDrawer.Draw(bar, view);
    }
    spriteDrawer.Flush();
    // Particles are drawn next and still have to be hidden by opaque meshes.
    glEnable(GL_DEPTH_TEST);
}

// Pointers over everything, the ground and the units included, in scene order.
void SceneRenderer::State::DrawOverlays(const ViewMatrices& view) {
    // Leaves before any GL call when there is nothing to draw.
    if (scene.Overlays().empty()) {
        return;
    }
    glDisable(GL_DEPTH_TEST);
    spriteDrawer.Use();
    for (const SpriteItem& sprite : scene.Overlays()) {
        spriteDrawer.Draw(sprite, view);
    }
    spriteDrawer.Flush();
    glEnable(GL_DEPTH_TEST);
}

SceneRenderer::SceneRenderer() = default;
// Defined here, where State is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
SceneRenderer::~SceneRenderer() = default;

engine::Result<std::unique_ptr<SceneRenderer>> SceneRenderer::Create(
    const std::string& dataDir, std::shared_ptr<const IconLibrary> icons) {
    engine::Result<ModelData> data = ModelData::Load(dataDir);
    if (!data) {
        return engine::Error{data.ErrorMessage()};
    }
    // Plain new, because make_unique can't reach the private constructor.
    std::unique_ptr<SceneRenderer> r(new SceneRenderer());
    r->m_icons = std::move(icons);
    r->m_state = std::make_unique<State>();
    State& s = *r->m_state;
    s.models = std::move(*data);
    // Checked before any GL work. It also guarantees that the lookup of "box" further down finds
    // an entry.
    if (!s.models.FindModel("box")) {
        return engine::Error{"models.json: models: needs a \"box\" model, drawn for unknown kinds"};
    }

    // The list is built before the loop starts, so all four Init calls run even if the first
    // fails; the first error in this order is the one returned.
    for (engine::Status st : {s.meshDrawer.Init(SunLight), s.shadowMap.Init(),
                              s.spriteDrawer.Init(), s.particles.Init()}) {
        if (!st) {
            return engine::Error{st.ErrorMessage()};
        }
    }

    // Meshes, once: one vertex array per kind.
    for (const auto& [name, model] : s.models.Models()) {
        // The size before the append is the slot the mesh is about to take.
        s.kindIndex[name] = static_cast<int>(s.meshes.size());
        s.meshes.emplace_back(MeshBuilder::Build(model));
        s.meshKinds.push_back(name);
        s.meshDrawn.push_back(0);
    }
    s.boxMesh = s.kindIndex.at("box");

    for (const auto& [name, texture] : s.models.Textures()) {
        // Sprite images are not uploaded here but on their first use, in Texture.
        s.textures[name].Upload(TexturePainter::Paint(texture), GlTexture::Filter::LinearMipmaps,
                                GlTexture::Wrap::Repeat);
    }
    s.blobTexture.Upload(TexturePainter::SoftDisc(64));
    glGetIntegerv(GL_MAX_SAMPLES, &s.maxSamples);
    return r;
}

void SceneRenderer::ReleaseUnusedCaches() {
    m_state->ReleaseUnused();
}

void SceneRenderer::Draw(engine::World& world, const Viewport& target) {
    State& s = *m_state;
    // Returns before the frame counter moves, so an empty target doesn't make the last drawn
    // frame's meshes look unused. It also keeps the aspect ratio from dividing by zero.
    if (target.width <= 0 || target.height <= 0) {
        return;
    }
    ++s.frame;
    const int level = engine::QualitySettings::Level();
    int samples = std::min(engine::QualitySettings::AntiAliasingOf(level), s.maxSamples);
    // One sample per pixel is no multisampling, so 1 is treated like 0 and alone doesn't call for
    // an offscreen target.
    if (samples < 2) {
        samples = 0;
    }
    const float scale = engine::QualitySettings::RenderScale();
    // A width of 1280 at scale 0.75 gives 960. The floor of 1 keeps a tiny target from rounding to
    // nothing.
    const int width = std::max(1, static_cast<int>(std::lround(target.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(target.height * scale)));
    // A scale that rounds to the target's own size needs no detour unless multisampling is on.
    const bool offscreen = samples > 0 || width != target.width || height != target.height;
    const int shadowMode = engine::QualitySettings::ShadowsOf(level);

    // Gather.
    s.icons = m_icons.get();
    // State is passed as the Resources, so missing meshes and textures are made during this call.
    s.scene.Collect(world, s);
    const engine::Camera* camera = s.scene.Camera();
    // Without a camera the target is still cleared, to a default camera's colour, and no pass
    // runs.
    const Color clear = camera ? camera->clearColor : engine::Camera().clearColor;
    // The aspect comes from the target and not from the scaled size, whose rounding could stretch
    // the picture slightly.
    const ViewMatrices view = camera
                                  ? ViewMatrices::Of(*camera, static_cast<float>(target.width) /
                                                                  static_cast<float>(target.height))
                                  : ViewMatrices();

    // The shadow map first: it has a framebuffer of its own.
    Mat4 lightMatrix;
    // Mode 2 and up uses the map, mode 1 the blob discs, and anything lower neither.
    const bool mapShadows = camera && shadowMode >= 2;
    if (mapShadows) {
        lightMatrix = ShadowMap::LightMatrix(view, SunLight.direction);
        s.shadowMap.Draw(lightMatrix, s.scene.Opaque(), s.meshes);
    }

    if (offscreen) {
        s.offscreen.Ensure(width, height, samples);
        s.offscreen.Bind();
        // The clear should cover the whole offscreen buffer, whatever scissor box was left set.
        glDisable(GL_SCISSOR_TEST);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(target.x, target.y, target.width, target.height);
        // glClear ignores the viewport but obeys the scissor box, so this keeps the rest of the
        // window intact.
        glEnable(GL_SCISSOR_TEST);
        glScissor(target.x, target.y, target.width, target.height);
    }
    // glClear skips the depth buffer while depth writes are off, so they go on first.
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
        // Discs come first among the blended passes, so that translucent things standing on them
        // cover them.
        if (shadowMode == 1) {
            s.DrawBlobShadows(view);
        }
        s.DrawTransparent(view, lightMatrix, mapShadows);
        s.DrawBars(view);
        // Drawn after the bars, so particles can cover a bar; only the depth of opaque meshes
        // hides them.
        s.particles.Draw(s.scene.Particles(), view);
        s.DrawOverlays(view);
    }

    // Hand over: resolve and scale into the target, then the state the UI pass expects.
    glDisable(GL_SCISSOR_TEST);
    if (offscreen) {
        s.offscreen.BlitTo(target);
    }
    // Set again in both cases, since the offscreen path bound other framebuffers and may have
    // changed the viewport.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(target.x, target.y, target.width, target.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With no vertex array bound, later buffer set-up can't alter one of the scene's.
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace render
