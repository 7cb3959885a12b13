#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Result.h"
#include "engine/ui/RectFrame.h"
#include "render/GlTexture.h"
#include "render/IconLibrary.h"
#include "render/OverlayDrawList.h"
#include "render/ShaderProgram.h"
#include "render/UiGeometry.h"
#include "render/Viewport.h"

namespace engine {
class World;
class SceneObject;
class Canvas;
class Image;
class Text;
}  // namespace engine

namespace render {

class TextCache;
class TtfTextRasterizer;

// Draws every canvas of the active scene (and of surviving objects) over the 3D view: images
// with their sprites, fills and colours, text through SDL2_ttf, in sorting then sibling
// order, with canvas-group alpha. Images under no canvas are the scene renderer's.
//
// The frame's triangles go into one vertex buffer, drawn with one call per texture change;
// the buffers are reused, so a steady frame allocates nothing.
class UiRenderer {
public:
    // fontPath: a TrueType file (see FontLocator). Needs a current GL context.
    static engine::Result<std::unique_ptr<UiRenderer>> Create(
        const std::string& fontPath, std::shared_ptr<const IconLibrary> icons);
    ~UiRenderer();

    // Draws into `target` of the bound framebuffer; Screen::Size() is the target's size.
    void Draw(engine::World& world, const Viewport& target);
    // Frees the sprite textures and rendered labels the last frame did not draw; they are
    // made again when drawn.
    void ReleaseUnusedCaches();
    // Draws the list over whatever is there (after Draw in the same frame): the host's debug
    // overlay, in the same batches and with the same text cache as the game's interface.
    void DrawOverlay(const OverlayDrawList& list, const Viewport& target);

private:
    struct Sprite {
        const GlTexture* texture = nullptr;
        int width = 0;
        int height = 0;
        int border = 0;
        uint64_t lastFrame = 0;
    };
    struct Batch {
        GLuint texture = 0;
        GLint first = 0;
        GLsizei count = 0;
    };
    struct CanvasEntry {
        engine::Canvas* canvas = nullptr;
        int order = 0;
    };

    UiRenderer() = default;
    void DrawTree(engine::SceneObject& object, const engine::RectFrame& frame, float scale,
                  float alpha, float rotation);
    void DrawImage(const engine::Image& image, const engine::RectFrame& frame, float scale,
                   float alpha, float rotation);
    void DrawText(const engine::Text& text, const engine::RectFrame& frame, float scale,
                  float alpha, float rotation);
    // Null texture for a plain rect; warns once per unknown name.
    const Sprite* FindSprite(const std::string& name);
    void Submit(GLuint texture, size_t firstVertex);
    void Flush(const Viewport& target);

    std::shared_ptr<const IconLibrary> m_icons;
    std::unique_ptr<TtfTextRasterizer> m_rasterizer;
    std::unique_ptr<TextCache> m_text;
    std::unordered_map<uint32_t, GlTexture> m_textTextures;
    std::unordered_map<std::string, GlTexture> m_spriteTextures;
    std::unordered_map<std::string, Sprite> m_sprites;
    GlTexture m_white;
    ShaderProgram m_program;
    GLint m_targetUniform = -1;
    GLuint m_vao = 0;
    GLuint m_vbo = 0;

    std::vector<CanvasEntry> m_canvases;
    std::vector<UiVertex> m_vertices;
    std::vector<Batch> m_batches;
    engine::Canvas* m_currentCanvas = nullptr;
    uint64_t m_frame = 0;
};

}  // namespace render
