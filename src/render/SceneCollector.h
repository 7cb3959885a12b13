#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Vec3.h"
#include "render/Mat4.h"

namespace engine {
class Camera;
class ParticleSystem;
class SceneObject;
class World;
}  // namespace engine

namespace render {

// One walk of the live scenes that gathers what a frame draws: the camera to draw through,
// meshes (opaque and translucent), world sprites, world bars (images under no canvas) and
// particle systems, each with its world matrix. No GL: meshes and textures come as the ids
// the caller's Resources hand out. The lists keep their capacity from frame to frame.
class SceneCollector {
public:
    // Turns names into the caller's ids.
    class Resources {
    public:
        virtual ~Resources() = default;
        virtual int Mesh(const std::string& kind) = 0;
        // 0 when there is no such texture (sprites then draw as plain quads of their colour).
        virtual uint32_t Texture(const std::string& name, bool sprite) = 0;
    };

    struct MeshItem {
        int mesh = 0;
        Mat4 model;
        engine::Color color;
        uint32_t texture = 0;
        bool castShadows = true;
        // Casts and is no part of another mesh: blob shadows go under these.
        bool blob = false;
    };
    struct SpriteItem {
        Mat4 model;  // ground sprites: world matrix with the size; billboards: unused
        engine::Vec3 position;
        float width = 1;  // billboards and bars: world size
        float height = 1;
        engine::Color color;
        uint32_t texture = 0;
        bool faceCamera = false;
        // Bars: the filled share and where the sprite's visible u range starts.
        bool bar = false;
        float fill = 1;
        float u0 = 0;
        float depth = 0;   // set by the renderer once it knows the camera
        int sequence = 0;  // scene order
    };

    // A bar's size in world units before its transform's scale.
    static constexpr float BarWidth = 1.0f;
    static constexpr float BarHeight = 0.14f;

    void Collect(engine::World& world, Resources& resources);

    // The camera of a canvas that presents a camera view (the topmost such canvas); else the
    // active, enabled camera: the main one (tagged "MainCamera" or the game's main camera)
    // when it is active, else the first in scene order; null when none is.
    const engine::Camera* Camera() const { return m_camera; }
    const std::vector<MeshItem>& Opaque() const { return m_opaque; }
    const std::vector<MeshItem>& Translucent() const { return m_translucent; }
    const std::vector<SpriteItem>& Sprites() const { return m_sprites; }
    // Sprites drawn over everything else of the 3D scene, in scene order.
    const std::vector<SpriteItem>& Overlays() const { return m_overlays; }
    std::vector<SpriteItem>& Bars() { return m_bars; }
    const std::vector<SpriteItem>& Bars() const { return m_bars; }
    const std::vector<const engine::ParticleSystem*>& Particles() const { return m_particles; }

private:
    void Walk(const engine::SceneObject& o, const Mat4& parent, Resources& resources,
              bool parentHasMesh);

    const engine::Camera* m_camera = nullptr;
    bool m_cameraIsMain = false;
    std::vector<MeshItem> m_opaque;
    std::vector<MeshItem> m_translucent;
    std::vector<SpriteItem> m_sprites;
    std::vector<SpriteItem> m_overlays;
    std::vector<SpriteItem> m_bars;
    std::vector<const engine::ParticleSystem*> m_particles;
};

}  // namespace render
