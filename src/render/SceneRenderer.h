#pragma once

#include <memory>
#include <string>

#include "engine/Result.h"
#include "render/IconLibrary.h"
#include "render/Viewport.h"

namespace engine {
class World;
}

namespace render {

// Draws the 3D part of the active scene through the main camera: meshes, world sprites,
// world-space bars (images under no canvas), particles. Needs a current GL context.
//
// Leaves the GL state as the UI pass expects: the default framebuffer bound, the viewport on
// the target, depth test and face culling off, blending on with straight alpha
// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
class SceneRenderer {
public:
    static engine::Result<std::unique_ptr<SceneRenderer>> Create(
        const std::string& dataDir, std::shared_ptr<const IconLibrary> icons);
    ~SceneRenderer();

    // Clears `target` of the bound framebuffer to the camera's colour and draws the scene into
    // it, at the quality settings' level and render scale.
    void Draw(engine::World& world, const Viewport& target);
    // Frees the meshes and textures the last frame did not draw; they are made again when a
    // scene needs them.
    void ReleaseUnusedCaches();

private:
    struct State;

    SceneRenderer();
    std::shared_ptr<const IconLibrary> m_icons;
    std::unique_ptr<State> m_state;
};

}  // namespace render
