/*
 * Flattens the scene trees into separate draw lists and picks the camera. Collect empties the
 * results of the previous call, then Walk descends from each root, multiplying transforms
 * downwards and sorting components by type into the lists. Camera choice runs along with the walk
 * and can be overridden at the end. The lists of particles and the camera are plain pointers into
 * the world, so they hold only while those components exist; call Collect again after the world
 * changes.
 */
#include "render/SceneCollector.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/MeshRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace render {

void SceneCollector::Collect(engine::World& world, Resources& resources) {
    m_opaque.clear();
    m_translucent.clear();
    m_sprites.clear();
    m_overlays.clear();
    m_bars.clear();
    m_particles.clear();
    m_camera = nullptr;
    m_cameraIsMain = false;
    // The lists are already empty and the camera null, so without a scene the caller sees an empty
    // result, not the last frame's.
    if (!world.HasActiveScene()) {
        return;
    }
    const Mat4 identity;
    // The active scene goes first, which matters for the camera: between equals, the first one
    // found is kept.
    for (engine::Scene* scene : {&world.ActiveScene(), &world.PersistentScene()}) {
        for (const auto& root : scene->Roots()) {
            Walk(*root, identity, resources, false);
        }
    }
    // A full-screen view of a model shows its own camera's picture, even while the main
    // camera still runs behind it.
    if (const engine::Camera* presented = engine::Canvas::PresentedCamera(world)) {
        m_camera = presented;
        m_cameraIsMain = false;
    }
}

// Visits an object before its children. parentHasMesh is true when any ancestor on the path, not
// just the direct parent, has an enabled mesh.
void SceneCollector::Walk(const engine::SceneObject& o, const Mat4& parent, Resources& resources,
                          bool parentHasMesh) {
    // Returning here drops the children too, so an inactive object hides its whole subtree.
    if (!o.ActiveSelf()) {
        return;
    }
    // A separate pass, because the canvas may be listed after other components, and nothing on
    // this object may be collected once one is found. A disabled canvas counts as well.
    for (const auto& c : o.Components()) {
        if (dynamic_cast<const engine::Canvas*>(c.get())) {
            return;  // the UI renderer's, images and all
        }
    }
    const engine::Transform& t = o.GetTransform();
    const Mat4 world = parent * Mat4::Trs(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    // The fourth column of the matrix is its translation, the object's place in the world.
    const engine::Vec3 position = world.Column(3);
    bool hasMesh = false;
    for (const auto& c : o.Components()) {
        const engine::Component* comp = c.get();
        if (!comp->Enabled()) {
            continue;
        }
        if (auto* mr = dynamic_cast<const engine::MeshRenderer*>(comp)) {
            MeshItem item;
            item.mesh = resources.Mesh(mr->mesh);
            item.model = world;
            item.color = mr->material.color;
            item.texture = resources.Texture(mr->material.mainTexture, false);
            item.castShadows = mr->castShadows;
            // Just the topmost mesh on a path gets a blob, so a figure built from nested meshes
            // does not collect one for each piece.
            item.blob = mr->castShadows && !parentHasMesh;
            (item.color.a < 0.999f ? m_translucent : m_opaque).push_back(item);
            hasMesh = true;
        } else if (auto* sr = dynamic_cast<const engine::SpriteRenderer*>(comp)) {
            SpriteItem item;
            item.position = position;
            item.faceCamera = sr->faceCamera;
            if (sr->faceCamera) {
                // The length of a matrix column is the world scale along that axis, ancestors
                // included: a size of 2 under a scale of 1.5 gives 3. Rotation does not affect it.
                item.width = sr->size.x * world.Column(0).Magnitude();
                item.height = sr->size.y * world.Column(1).Magnitude();
            } else {
                // The sprite's height goes into the z scale, so a sprite that does not face the
                // camera lies in the object's local XZ plane.
                item.model = world * Mat4::Trs(engine::Vec3{}, engine::Quat::Identity(),
                                               {sr->size.x, 1.0f, sr->size.y});
            }
            item.color = sr->color;
            item.texture = resources.Texture(sr->sprite, true);
            std::vector<SpriteItem>& list = sr->overlay ? m_overlays : m_sprites;
            // Taken before the push, so it is the item's index in its own list and records the
            // order of the walk.
            item.sequence = static_cast<int>(list.size());
            list.push_back(item);
        } else if (auto* img = dynamic_cast<const engine::Image*>(comp)) {
            SpriteItem item;
            item.bar = true;
            item.faceCamera = true;
            item.position = position;
            // The bar's size comes from shared constants times the object's scale, not from the
            // image component.
            item.width = BarWidth * world.Column(0).Magnitude();
            item.height = BarHeight * world.Column(1).Magnitude();
            item.color = img->color;
            item.texture = resources.Texture(img->sprite, true);
            if (!img->sprite.empty() && item.texture == 0) {
                // A bar sprite the icons lack: plain green, or red for the enemy's.
                const bool red = img->sprite.find("red") != std::string::npos;
                const engine::Color fallback =
                    red ? engine::Color(0.9f, 0.2f, 0.2f) : engine::Color(0.3f, 0.85f, 0.3f);
                // Multiplied with the image's own colour, so white turns into the plain fallback
                // and a darker tint stays darker; alpha is kept.
                item.color = {item.color.r * fallback.r, item.color.g * fallback.g,
                              item.color.b * fallback.b, item.color.a};
            }
            if (img->type == engine::ImageType::Filled &&
                img->fillMethod == engine::FillMethod::Horizontal) {
                item.fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
                if (img->fillOrigin == engine::FillOrigin::Right) {
                    // Shifts the start of the texture so the right end stays visible: a fill of
                    // 0.25 begins at u = 0.75.
                    item.u0 = 1.0f - item.fill;
                }
            }
            item.sequence = static_cast<int>(m_bars.size());
            m_bars.push_back(item);
        } else if (auto* ps = dynamic_cast<const engine::ParticleSystem*>(comp)) {
            if (!ps->Particles().empty()) {
                m_particles.push_back(ps);
            }
        } else if (auto* cam = dynamic_cast<const engine::Camera*>(comp)) {
            const bool main = o.CompareTag(engine::Camera::MainTag);
            // The first camera found is taken provisionally; one with the main tag replaces it,
            // and after that no other camera does.
            if (!m_camera || (main && !m_cameraIsMain)) {
                m_camera = cam;
                m_cameraIsMain = main;
            }
        }
    }
    // Done after the component loop, so hasMesh is final and the order of the components makes no
    // difference to the children.
    for (const auto& child : o.Children()) {
        Walk(*child, world, resources, hasMesh || parentHasMesh);
    }
}

}  // namespace render
