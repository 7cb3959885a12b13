/*
 * Draws the canvases of a world, and a separate overlay list, as textured triangles through GL.
 * Draw collects and sorts the canvases, then walks their object trees; images and labels append
 * vertices to one shared array, and Submit records which texture each range needs. Flush uploads
 * the array once and draws the ranges in the order they were submitted, which alone decides what
 * covers what. Sprite and label textures are kept between frames until ReleaseUnusedCaches drops
 * those out of use. Create and the drawing calls need a current GL context.
 */
#include "render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "render/DrawStats.h"
#include "render/TextCache.h"
#include "render/TtfTextRasterizer.h"

namespace render {

using engine::Rect;
using engine::RectFrame;
using engine::SceneObject;

namespace {

// Maps target pixels to clip space: with a target 800 wide, x = 0 becomes -1, 400 becomes 0 and
// 800 becomes 1.
constexpr const char* VertexSource = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uTarget;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uTarget * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texture is multiplied by the vertex colour, so white glyphs and the white texel take on
// exactly that colour.
constexpr const char* FragmentSource = R"(
precision mediump float;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// The z turn of a local rotation in degrees; 0 without the trigonometry for the usual case.
float ZDegrees(const engine::Transform& t) {
    const engine::Quat& q = t.LocalRotation();
    // With x, y and z all zero the quaternion is no turn at all, whatever the sign of w.
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f) {
        return 0.0f;
    }
    return t.LocalEulerAngles().z;
}

// Label sizes while a label is scaled by an animation: quantized so that a scale tween
// renders a handful of sizes, not one per frame; the quad makes up the difference.
int QuantizedSize(float exact) {
    if (exact <= 24.0f) {
        return std::max(1, static_cast<int>(std::lround(exact)));
    }
    // Above 24 the sizes are 8 percent apart: 42 lies 7.27 steps above 24, which rounds to 7 and
    // gives 41. DrawText then stretches the quad by 42 / 41.
    float steps = std::round(std::log(exact / 24.0f) / std::log(1.08f));
    return static_cast<int>(std::lround(24.0f * std::pow(1.08f, steps)));
}

}  // namespace

engine::Result<std::unique_ptr<UiRenderer>> UiRenderer::Create(
    const std::string& fontPath, std::shared_ptr<const IconLibrary> icons) {
    std::unique_ptr<UiRenderer> r(new UiRenderer());
    // A null library is replaced by a default one, so FindSprite can use m_icons without a check.
    r->m_icons = icons ? std::move(icons) : std::make_shared<IconLibrary>();

    auto rasterizer = TtfTextRasterizer::Open(fontPath);
    if (!rasterizer) {
        return engine::Error{rasterizer.ErrorMessage()};
    }
    r->m_rasterizer = std::move(*rasterizer);
    // The callbacks keep a plain pointer to the renderer. It stays valid when the unique_ptr is
    // moved to the caller, because the object itself does not move.
    UiRenderer* self = r.get();
    r->m_text = std::make_unique<TextCache>(
        *r->m_rasterizer,
        [self](const Bitmap& bitmap) -> uint32_t {
            GlTexture texture;
            texture.Upload(bitmap, GlTexture::Filter::Linear, GlTexture::Wrap::Clamp);
            uint32_t id = texture.Id();
            // The map owns the texture under its GL name. The cache holds just that number and
            // hands it to the second callback when it lets the label go.
            self->m_textTextures[id] = std::move(texture);
            return id;
        },
        [self](uint32_t id) { self->m_textTextures.erase(id); });

    auto program = ShaderProgram::Build("ui", VertexSource, FragmentSource);
    if (!program) {
        return engine::Error{program.ErrorMessage()};
    }
    r->m_program = std::move(*program);
    r->m_targetUniform = r->m_program.Uniform("uTarget");
    r->m_program.Use();
    // Sampler uniforms hold a texture unit, and 0 matches the unit Flush makes active. glUniform
    // acts on the program in use, hence Use() just before.
    glUniform1i(r->m_program.Uniform("uTexture"), 0);

    Bitmap white(1, 1);
    // Shapes without a sprite sample this one white texel, so they need no second shader and can
    // share batches.
    white.Set(0, 0, engine::Color::White());
    r->m_white.Upload(white, GlTexture::Filter::Nearest);

    glGenVertexArrays(1, &r->m_vao);
    glGenBuffers(1, &r->m_vbo);
    glBindVertexArray(r->m_vao);
    // The buffer must be bound before the attribute pointers are set: each pointer records the
    // buffer bound at that moment in the vertex array. The locations 0, 1 and 2 are those of the
    // vertex shader.
    glBindBuffer(GL_ARRAY_BUFFER, r->m_vbo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalizes the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glBindVertexArray(0);

    // Starting capacities, not limits; the vectors are cleared each time but keep their storage.
    r->m_vertices.reserve(8192);
    r->m_batches.reserve(256);
    r->m_canvases.reserve(16);
    return r;
}

UiRenderer::~UiRenderer() {
    // The cache releases its textures into m_textTextures: it goes first.
    m_text.reset();
    // Create can return an error before these names are generated, and then the half-built
    // renderer is destroyed here.
    if (m_vbo != 0) {
        glDeleteBuffers(1, &m_vbo);
    }
    if (m_vao != 0) {
        glDeleteVertexArrays(1, &m_vao);
    }
}

// Keeps the sprites stamped with the current frame number, that is, those used since the latest
// Draw began. Call it after a Draw of what is to stay loaded; a sprite dropped too early is
// uploaded again at its next use.
void UiRenderer::ReleaseUnusedCaches() {
    m_text->DropUnused();
    for (auto it = m_sprites.begin(); it != m_sprites.end();) {
        // Names without a sprite stay known, so that their warning is not repeated.
        if (it->second.texture && it->second.lastFrame != m_frame) {
            // The sprite points at this texture, so both entries go together. The texture goes
            // first because its key is read from the sprite's entry.
            m_spriteTextures.erase(it->first);
            it = m_sprites.erase(it);
        } else {
            ++it;
        }
    }
}

// Looks up a sprite, uploading its bitmap on first use, and stamps it with the current frame so
// that ReleaseUnusedCaches keeps it. An unknown name is stored without a texture: later lookups
// return null without searching the library again.
const UiRenderer::Sprite* UiRenderer::FindSprite(const std::string& name) {
    auto it = m_sprites.find(name);
    if (it != m_sprites.end()) {
        it->second.lastFrame = m_frame;
        return it->second.texture ? &it->second : nullptr;
    }
    Sprite sprite;
    sprite.lastFrame = m_frame;
    if (const Bitmap* bitmap = m_icons->Find(name)) {
        // The sprite keeps this address, so m_spriteTextures must be a container whose elements
        // stay in place as it grows.
        GlTexture& texture = m_spriteTextures[name];
        texture.Upload(*bitmap, GlTexture::Filter::LinearMipmaps, GlTexture::Wrap::Clamp);
        sprite.texture = &texture;
        sprite.width = bitmap->width;
        sprite.height = bitmap->height;
        sprite.border = m_icons->Border(name);
    } else {
        engine::Log::Warning("UI: no sprite named '" + name + "'; drawn as a plain rect");
    }
    auto [inserted, ok] = m_sprites.emplace(name, sprite);
    (void)ok;
    return inserted->second.texture ? &inserted->second : nullptr;
}

// Records the vertices from firstVertex to the end of the array as drawn with the texture. Callers
// append a shape and submit it before starting the next. A Filled image with amount 0 appends
// nothing and leaves no batch.
void UiRenderer::Submit(GLuint texture, size_t firstVertex) {
    size_t count = m_vertices.size() - firstVertex;
    if (count == 0) {
        return;
    }
    // Only the last batch may grow, since joining an earlier one would change what covers what.
    // Two plain quads give one batch of 12 vertices; with a sprite between them there are three
    // batches of 6.
    if (!m_batches.empty() && m_batches.back().texture == texture &&
        static_cast<size_t>(m_batches.back().first + m_batches.back().count) == firstVertex) {
        m_batches.back().count += static_cast<GLsizei>(count);
        return;
    }
    m_batches.push_back({texture, static_cast<GLint>(firstVertex), static_cast<GLsizei>(count)});
}

void UiRenderer::Draw(engine::World& world, const Viewport& target) {
    if (target.width <= 0 || target.height <= 0) {
        return;
    }
    // The new number comes before any lookup, so that sprites found below carry this frame's
    // stamp.
    ++m_frame;
    m_text->BeginFrame();
    m_vertices.clear();
    m_batches.clear();
    m_canvases.clear();
    world.ForEachLiveObject([this](SceneObject& o) {
        engine::Canvas* canvas = o.GetComponent<engine::Canvas>();
        // Nested canvases are collected here too, as entries of their own; DrawTree passes over
        // them so that they are not drawn twice.
        if (canvas && canvas->Enabled() && o.ActiveInHierarchy()) {
            m_canvases.push_back({canvas, canvas->sortingOrder});
        }
    });
    // A canvas presenting a camera's view covers the canvases below it; the scene renderer
    // has drawn that camera's picture already.
    int lowest = std::numeric_limits<int>::min();
    for (const CanvasEntry& e : m_canvases) {
        if (e.order > lowest && e.canvas->PresentsCameraView()) {
            lowest = e.order;
        }
    }
    // With orders 0, 5 and 10, where 5 presents a camera's view, 0 is dropped and 5 and 10 stay.
    // Canvases sharing the order 5 stay as well. Without such a canvas `lowest` is the smallest
    // int and nothing is dropped.
    std::erase_if(m_canvases, [lowest](const CanvasEntry& e) { return e.order < lowest; });
    // Stable by sorting order: equal orders keep scene order. Few canvases, no allocation.
    for (size_t i = 1; i < m_canvases.size(); ++i) {
        CanvasEntry e = m_canvases[i];
        size_t j = i;
        for (; j > 0 && m_canvases[j - 1].order > e.order; --j) {
            m_canvases[j] = m_canvases[j - 1];
        }
        m_canvases[j] = e;
    }
    for (const CanvasEntry& e : m_canvases) {
        SceneObject& root = e.canvas->GetSceneObject();
        float alpha = engine::CanvasGroup::EffectiveAlpha(root);
        if (alpha <= 0.0f) {
            continue;
        }
        m_currentCanvas = e.canvas;
        // The canvas object's own groups are in `alpha` already: start below them.
        DrawTree(root, RectFrame::ForCanvas(e.canvas->Size()), e.canvas->ScaleFactor(), alpha,
                 0.0f);
    }
    m_currentCanvas = nullptr;
    Flush(target);
}

// Draws plain quads and then labels over them, whatever their order across the two lists. It
// reuses the vertex and batch arrays, which is possible because Draw has flushed them before it
// returns. The frame number does not advance here.
void UiRenderer::DrawOverlay(const OverlayDrawList& list, const Viewport& target) {
    if (target.width <= 0 || target.height <= 0) {
        return;
    }
    m_vertices.clear();
    m_batches.clear();
    for (const OverlayDrawList::Quad& q : list.quads) {
        const size_t first = m_vertices.size();
        UiGeometry::Quad(m_vertices, q.rect, 0, 0, 1, 1, q.color);
        Submit(m_white.Id(), first);
    }
    for (const OverlayDrawList::Label& l : list.labels) {
        const TextCache::Image* label =
            m_text->Get(l.text, std::max(l.pixelSize, 1), 0, TextLineAlign::Left);
        if (!label) {
            continue;
        }
        // A label is placed by its top edge while a Rect starts at its bottom: top 100 and height
        // 20 give y = 80.
        const float w = static_cast<float>(label->width);
        const float h = static_cast<float>(label->height);
        const size_t first = m_vertices.size();
        // Whole pixels, as still labels of the interface: glyphs between texels look soft.
        UiGeometry::Quad(m_vertices, Rect(std::round(l.x), std::round(l.top - h), w, h), 0, 0, 1, 1,
                         l.color);
        Submit(label->texture, first);
    }
    Flush(target);
}

// Draws an object's image, then its text, then its children in order, so later ones cover earlier
// ones and children cover their parent. The caller has already checked that the object is active
// and included its own groups in alpha; the loop does the same for each child before descending.
void UiRenderer::DrawTree(SceneObject& object, const RectFrame& frame, float scale, float alpha,
                          float rotation) {
    if (frame.scale.x == 0.0f || frame.scale.y == 0.0f) {
        return;  // scaled to nothing: the usual state of a panel before it pops in
    }
    if (auto* image = object.GetComponent<engine::Image>(); image && image->Enabled()) {
        DrawImage(*image, frame, scale, alpha, rotation);
    }
    if (auto* text = object.GetComponent<engine::Text>(); text && text->Enabled()) {
        DrawText(*text, frame, scale, alpha, rotation);
    }
    for (const auto& child : object.Children()) {
        SceneObject& c = *child;
        // The object's own flag is enough: the ancestors were checked on the way down, and the
        // canvas root by ActiveInHierarchy.
        if (!c.ActiveSelf()) {
            continue;
        }
        // A nested canvas is drawn as a canvas of its own, in its sorting place.
        if (auto* nested = c.GetComponent<engine::Canvas>(); nested && nested->Enabled()) {
            continue;
        }
        float childAlpha = alpha;
        for (const auto& component : c.Components()) {
            // All components are visited because each enabled group counts: under an alpha of 0.5,
            // groups of 0.5 and 0.8 leave 0.2.
            if (auto* group = dynamic_cast<engine::CanvasGroup*>(component.get());
                group && group->Enabled()) {
                childAlpha *= group->alpha;
            }
        }
        if (childAlpha <= 0.0f) {
            continue;
        }
        // Turns about z simply add up along the tree. The sum starts at 0 for the canvas, so the
        // canvas object's own rotation is not applied.
        DrawTree(c, frame.Child(c), scale, childAlpha, rotation + ZDegrees(c.GetTransform()));
    }
}

void UiRenderer::DrawImage(const engine::Image& image, const RectFrame& frame, float scale,
                           float alpha, float rotation) {
    engine::Color color = image.color;
    color.a *= alpha;
    if (color.a <= 0.0f) {
        return;
    }
    // From canvas units to target pixels; a rect without area draws nothing.
    Rect rect = frame.ToCanvas().Scaled(scale);
    if (rect.width <= 0.0f || rect.height <= 0.0f) {
        return;
    }
    // An empty or unknown name leaves sprite null, and the image becomes a plain shape in its
    // colour. Its preserveAspect then has no effect, as there is no size to keep.
    const Sprite* sprite = image.sprite.empty() ? nullptr : FindSprite(image.sprite);
    if (sprite && image.preserveAspect) {
        rect = UiGeometry::FitAspect(rect, static_cast<float>(sprite->width),
                                     static_cast<float>(sprite->height));
    }
    size_t first = m_vertices.size();
    // Filled takes precedence over the border: a bordered sprite is then cut as a whole and not
    // sliced.
    if (image.type == engine::ImageType::Filled) {
        UiGeometry::Filled(m_vertices, rect, image.fillMethod, image.fillOrigin,
                           image.fillClockwise, image.fillAmount, color);
    } else if (sprite && sprite->border > 0) {
        // Borders are sprite pixels at one canvas unit each, scaled with the element.
        float b = static_cast<float>(sprite->border) * scale;
        // A border of 12 sprite pixels at canvas scale 2 and element scale 0.5 covers 12 target
        // pixels; in a sprite 48 wide its uv share is 12 / 48 = 0.25. The absolute value keeps a
        // mirrored element's border positive.
        UiGeometry::NineSlice(m_vertices, rect, b * std::abs(frame.scale.x),
                              b * std::abs(frame.scale.y),
                              static_cast<float>(sprite->border) / sprite->width,
                              static_cast<float>(sprite->border) / sprite->height, color);
    } else {
        UiGeometry::Quad(m_vertices, rect, 0, 0, 1, 1, color);
    }
    if (rotation != 0.0f) {
        // The pivot must be in target pixels like the vertices, hence the same scale as for the
        // rect. Starting at `first` leaves the shapes appended earlier unturned.
        engine::Vec2 pivot = frame.origin * scale;
        UiGeometry::Rotate(m_vertices, first, pivot.x, pivot.y, rotation);
    }
    Submit(sprite ? sprite->texture->Id() : m_white.Id(), first);
}

void UiRenderer::DrawText(const engine::Text& text, const RectFrame& frame, float scale,
                          float alpha, float rotation) {
    engine::Color color = text.color;
    color.a *= alpha;
    if (text.text.empty() || color.a <= 0.0f) {
        return;
    }
    Rect rect = frame.ToCanvas().Scaled(scale);
    float exact = text.fontSize * scale * std::abs(frame.scale.y);
    // Skips labels under one pixel, which also keeps size at 1 or more for the division below.
    if (exact < 1.0f) {
        return;
    }
    // Still labels render at their exact size, crisp; animated ones at a nearby step.
    bool still = frame.scale.x == 1.0f && frame.scale.y == 1.0f;
    int size = still ? static_cast<int>(std::lround(exact)) : QuantizedSize(exact);
    // How much the quad enlarges the rendered bitmap: exact 42 rendered at 41 gives about 1.024.
    float stretch = exact / static_cast<float>(size);

    int column = 1;
    int row = 1;  // 0 upper, 1 middle, 2 lower
    switch (text.alignment) {
        case engine::TextAlignment::UpperLeft:
            column = 0, row = 0;
            break;
        case engine::TextAlignment::UpperCenter:
            column = 1, row = 0;
            break;
        case engine::TextAlignment::UpperRight:
            column = 2, row = 0;
            break;
        case engine::TextAlignment::MiddleLeft:
            column = 0, row = 1;
            break;
        case engine::TextAlignment::MiddleCenter:
            column = 1, row = 1;
            break;
        case engine::TextAlignment::MiddleRight:
            column = 2, row = 1;
            break;
        case engine::TextAlignment::LowerLeft:
            column = 0, row = 2;
            break;
        case engine::TextAlignment::LowerCenter:
            column = 1, row = 2;
            break;
        case engine::TextAlignment::LowerRight:
            column = 2, row = 2;
            break;
    }
    // The wrap width counts pixels of the rendered bitmap, before stretching: a rect 200 wide at
    // stretch 1.024 wraps at 195. At least 1 is passed below, because 0 would mean no wrapping to
    // the rasterizer.
    int maxWidth = static_cast<int>(std::floor(rect.width / stretch));
    // The cast needs TextLineAlign to number left, centre and right as 0, 1 and 2, like column.
    const TextCache::Image* label =
        m_text->Get(text.text, size, std::max(maxWidth, 1), static_cast<TextLineAlign>(column));
    if (!label) {
        return;
    }
    float w = static_cast<float>(label->width) * stretch;
    float h = static_cast<float>(label->height) * stretch;
    // Places the label's box in the rect by column and row. The y axis points up, so the upper row
    // hangs from YMax. Nothing is clipped: a label taller than the rect sticks out, evenly on both
    // sides in the middle row.
    float x = column == 0   ? rect.x
              : column == 2 ? rect.XMax() - w
                            : rect.x + 0.5f * (rect.width - w);
    float y = row == 2 ? rect.y : row == 0 ? rect.YMax() - h : rect.y + 0.5f * (rect.height - h);
    if (still && rotation == 0.0f) {
        // Whole pixels: glyphs sampled between texels look soft.
        x = std::round(x);
        y = std::round(y);
    }
    size_t first = m_vertices.size();
    UiGeometry::Quad(m_vertices, Rect(x, y, w, h), 0, 0, 1, 1, color);
    if (rotation != 0.0f) {
        engine::Vec2 pivot = frame.origin * scale;
        UiGeometry::Rotate(m_vertices, first, pivot.x, pivot.y, rotation);
    }
    Submit(label->texture, first);
}

// Uploads all vertices and draws the batches in order, into the framebuffer and viewport that are
// set when it is called. With no batches it leaves the GL state untouched.
void UiRenderer::Flush(const Viewport& target) {
    if (m_batches.empty()) {
        return;
    }
    // The order of drawing decides what is on top, not depth. Culling must be off because
    // clockwise fills and mirrored shapes wind the other way round.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Straight-alpha colour; the destination alpha accumulates coverage for screenshots.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_program.Use();
    glUniform2f(m_targetUniform, static_cast<float>(target.width),
                static_cast<float>(target.height));
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // A fresh store each frame (orphaning), filled in the same call: the driver need not wait
    // for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(UiVertex)),
                 m_vertices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    // 0 is not the name of a generated texture, so the first batch binds its own; later ones bind
    // only on a change.
    GLuint bound = 0;
    for (const Batch& b : m_batches) {
        if (b.texture != bound) {
            glBindTexture(GL_TEXTURE_2D, b.texture);
            bound = b.texture;
        }
        DrawStats::CountDraw();
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    glBindVertexArray(0);
    // Blending is switched off again, but depth test and culling stay off: a later pass that wants
    // them has to enable them.
    glDisable(GL_BLEND);
}

}  // namespace render
