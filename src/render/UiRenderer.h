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

// Draws every canvas of the active scene (and of surviving objects) over the 3D view: images
// with their sprites, fills and colours, text through SDL2_ttf, in sorting then sibling
// order, with canvas-group alpha. Images under no canvas are the scene renderer's.
class UiRenderer {
public:
    // fontPath: a TrueType file (see FontLocator).
    static engine::Result<std::unique_ptr<UiRenderer>> Create(
        const std::string& fontPath, std::shared_ptr<const IconLibrary> icons);
    ~UiRenderer();

    // Draws into `target` of the bound framebuffer; Screen::Size() is the target's size.
    void Draw(engine::World& world, const Viewport& target);

private:
    UiRenderer() = default;
    std::shared_ptr<const IconLibrary> m_icons;
};

}  // namespace render
