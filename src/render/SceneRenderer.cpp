#include "render/SceneRenderer.h"

#include "engine/World.h"
#include "render/Gl.h"

namespace render {

engine::Result<std::unique_ptr<SceneRenderer>> SceneRenderer::Create(
    const std::string&, std::shared_ptr<const IconLibrary> icons) {
    std::unique_ptr<SceneRenderer> r(new SceneRenderer());
    r->m_icons = std::move(icons);
    return r;
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::Draw(engine::World&, const Viewport& target) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(target.x, target.y, target.width, target.height);
    glClearColor(0.55f, 0.75f, 0.95f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace render
