#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Result.h"
#include "engine/Vec3.h"

namespace render {

// The procedural art of data/models.json: every mesh kind as a list of primitive parts, and
// the named textures painted from bands and chequers. Pure data: no GL.
class ModelData {
public:
    enum class Primitive { Box, Sphere, Cylinder, Cone, Capsule, Torus, Wedge, Quad };

    struct Part {
        Primitive primitive = Primitive::Box;
        engine::Vec3 offset;
        engine::Vec3 rotation;  // Euler degrees, the engine's order
        engine::Vec3 scale = engine::Vec3::One();
        // Multiplied by the material colour when tinted; drawn as it is when fixed.
        engine::Color color = engine::Color::White();
        bool tinted = true;
        // Whether the material's texture paints over this part (the side's colours).
        bool textured = true;
        // The part's 0..1 height maps onto this range of the texture's v.
        float v0 = 0.0f;
        float v1 = 1.0f;
        // Around the round primitives; 0 takes the primitive's default.
        int segments = 0;
        // Thickness of a torus tube relative to its outer diameter.
        float tube = 0.2f;
        // Also adds the part mirrored across x = 0 (arms, eyes, pads).
        bool mirror = false;
        // Share of the colour shown unlit, for things that shine (eyes, the portal's sheet).
        float glow = 0.0f;
    };

    struct Model {
        std::vector<Part> parts;
    };

    // A texture painted bottom-up: the base, then each layer in order.
    struct TextureLayer {
        enum class Kind { Band, Checker } kind = Kind::Band;
        float v0 = 0.0f;  // the layer covers v in [v0, v1] (0 bottom, 1 top)
        float v1 = 1.0f;
        int columns = 8;  // chequer cells across u and down the layer's v range
        int rows = 2;
        engine::Color color;
    };
    struct Texture {
        int width = 64;
        int height = 64;
        engine::Color base = engine::Color::Clear();
        std::vector<TextureLayer> layers;
    };

    // Reads DATA_DIR/models.json; the error names the file, the field and the problem.
    static engine::Result<ModelData> Load(const std::string& dataDir);
    // Parses the text of a models file (for tests and tools); `file` names it in errors.
    static engine::Result<ModelData> Parse(const std::string& file, const std::string& text);

    const Model* FindModel(const std::string& kind) const;
    const std::map<std::string, Model>& Models() const { return m_models; }
    const std::map<std::string, Texture>& Textures() const { return m_textures; }

private:
    std::map<std::string, Model> m_models;
    std::map<std::string, Texture> m_textures;
};

}  // namespace render
