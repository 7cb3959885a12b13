#include "render/UiRenderer.h"

#include "engine/World.h"

namespace render {

engine::Result<std::unique_ptr<UiRenderer>> UiRenderer::Create(
    const std::string&, std::shared_ptr<const IconLibrary> icons) {
    std::unique_ptr<UiRenderer> r(new UiRenderer());
    r->m_icons = std::move(icons);
    return r;
}

UiRenderer::~UiRenderer() = default;

void UiRenderer::Draw(engine::World&, const Viewport&) {}

}  // namespace render
