/*
 * Turns the JSON text of a models file into lookup tables of models and textures, checking fields
 * on the way. Load reads the file and hands its text to Parse, which does the work through the
 * helpers below: one per part, one per texture, and small ones for shape and scale. The helpers
 * report bad input through Fail, and a DataError that reaches Parse ends the parse and becomes the
 * returned Error, so a caller gets either a complete ModelData or a message. Models can build on
 * one another, so they are resolved recursively, with finished ones kept in the result and reused.
 */
#include "render/ModelData.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>

#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"

namespace render {

namespace {
using engine::DataNode;

ModelData::Primitive ParsePrimitive(const engine::DataNode& part) {
    static const std::pair<const char*, ModelData::Primitive> names[] = {
        {"box", ModelData::Primitive::Box},           {"sphere", ModelData::Primitive::Sphere},
        {"cylinder", ModelData::Primitive::Cylinder}, {"cone", ModelData::Primitive::Cone},
        {"capsule", ModelData::Primitive::Capsule},   {"torus", ModelData::Primitive::Torus},
        {"wedge", ModelData::Primitive::Wedge},       {"quad", ModelData::Primitive::Quad},
    };
    std::string name = part.String("primitive");
    // A linear search over eight names; the match is exact, so "Box" with a capital is rejected.
    for (const auto& [n, p] : names) {
        if (name == n) {
            return p;
        }
    }
    // Nothing is returned after this call, so the function relies on Fail not coming back.
    part.Fail("primitive", "unknown primitive '" + name +
                               "' (box, sphere, cylinder, cone, capsule, torus, wedge, quad)");
}

engine::Vec3 Scale(const engine::DataNode& part) {
    if (!part.Has("scale")) {
        return engine::Vec3::One();
    }
    // One number scales evenly.
    if (part.Json()["scale"].is_number()) {
        float s = part.FloatIn("scale", 1e-4f, 1000);
        return {s, s, s};
    }
    engine::Vec3 s = part.Vec3("scale");
    for (float c : {s.x, s.y, s.z}) {
        // Written as !(c > 0) so that a NaN fails too; c <= 0 would let it through.
        if (!(c > 0) || c > 1000) {
            part.Fail("scale", "each component must lie in (0, 1000]");
        }
    }
    return s;
}

ModelData::Part ParsePart(const engine::DataNode& node) {
    node.AllowOnly({"primitive", "offset", "rotation", "scale", "tint", "color", "textured", "v",
                    "segments", "tube", "mirror", "glow", "note"});
    ModelData::Part p;
    p.primitive = ParsePrimitive(node);
    p.offset = node.Vec3Or("offset", engine::Vec3::Zero());
    p.rotation = node.Vec3Or("rotation", engine::Vec3::Zero());
    p.scale = Scale(node);
    // Both keys end up in the one colour field, and the tinted flag tells which was meant, so
    // giving both would be ambiguous.
    if (node.Has("tint") && node.Has("color")) {
        node.Fail("color",
                  "a part is either tinted by the material or has a fixed colour, not both");
    }
    if (node.Has("color")) {
        p.color = node.Color("color");
        p.tinted = false;
    } else {
        p.color = node.ColorOr("tint", engine::Color::White());
        p.tinted = true;
    }
    // A part follows its colouring unless told otherwise: tinted parts take the material's
    // texture, fixed-colour parts stay plain.
    p.textured = node.BoolOr("textured", p.tinted);
    if (node.Has("v")) {
        engine::Vec2 v = node.Vec2("v");
        // With the order check in the middle, testing the low end against 0 and the high end
        // against 1 bounds both. [0.25, 0.25] passes, [0.6, 0.4] does not.
        if (v.x < 0 || v.y > 1 || v.x > v.y) {
            node.Fail("v", "expected [from, to] with 0 <= from <= to <= 1");
        }
        p.v0 = v.x;
        p.v1 = v.y;
    }
    // A written value must be 3 to 64, so 0 can only mean that the field was left out.
    p.segments = node.Has("segments") ? node.IntIn("segments", 3, 64) : 0;
    p.tube = node.Has("tube") ? node.FloatIn("tube", 0.01f, 0.5f) : 0.2f;
    p.mirror = node.BoolOr("mirror", false);
    p.glow = node.Has("glow") ? node.FloatIn("glow", 0, 1) : 0.0f;
    return p;
}

ModelData::Texture ParseTexture(const engine::DataNode& node) {
    node.AllowOnly({"size", "base", "layers", "note"});
    ModelData::Texture t;
    if (node.Has("size")) {
        engine::Vec2 s = node.Vec2("size");
        if (s.x < 1 || s.y < 1 || s.x > 1024 || s.y > 1024) {
            node.Fail("size", "each side must lie in [1, 1024]");
        }
        // Fractions are cut off after the range check, so 64.9 gives 64 and the result cannot fall
        // below 1.
        t.width = static_cast<int>(s.x);
        t.height = static_cast<int>(s.y);
    }
    t.base = node.ColorOr("base", engine::Color::Clear());
    if (node.Has("layers")) {
        for (const engine::DataNode& l : node.Array("layers")) {
            l.AllowOnly({"band", "checker", "cells", "color"});
            ModelData::TextureLayer layer;
            // The two sides are equal when both keys are present and also when neither is, so this
            // one test demands exactly one of them.
            if (l.Has("band") == l.Has("checker")) {
                l.Fail("a layer is either a \"band\" or a \"checker\", each with [from, to] in v");
            }
            // The key that was found names the kind, holds the v range and is the field blamed in
            // the error below.
            const std::string key = l.Has("band") ? "band" : "checker";
            layer.kind = l.Has("band") ? ModelData::TextureLayer::Kind::Band
                                       : ModelData::TextureLayer::Kind::Checker;
            engine::Vec2 v = l.Vec2(key);
            if (v.x < 0 || v.y > 1 || v.x > v.y) {
                l.Fail(key, "expected [from, to] with 0 <= from <= to <= 1");
            }
            layer.v0 = v.x;
            layer.v1 = v.y;
            if (l.Has("cells")) {
                engine::Vec2 c = l.Vec2("cells");
                if (c.x < 1 || c.y < 1 || c.x > 256 || c.y > 256) {
                    l.Fail("cells", "each count must lie in [1, 256]");
                }
                layer.columns = static_cast<int>(c.x);
                layer.rows = static_cast<int>(c.y);
            }
            layer.color = l.Color("color");
            // File order is kept because later layers are painted over earlier ones.
            t.layers.push_back(layer);
        }
    }
    return t;
}

}  // namespace

engine::Result<ModelData> ModelData::Parse(const std::string& file, const std::string& text) {
    // The last argument turns exceptions off: broken text yields a discarded value, which is
    // tested next, instead of a throw outside the try block.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return engine::Error{file + ": not valid JSON"};
    }
    try {
        engine::DataNode root(file, json);
        root.AllowOnly({"textures", "models", "note"});
        ModelData data;
        if (root.Has("textures")) {
            engine::DataNode t = root.Child("textures");
            for (const auto& item : t.Json().items()) {
                data.m_textures[item.key()] = ParseTexture(t.Child(item.key()));
            }
        }
        engine::DataNode m = root.Child("models");
        if (!m.Json().is_object() || m.Json().empty()) {
            root.Fail("models", "expected an object naming at least one model");
        }
        // A model may start from another's parts ("base"); resolve in dependency order.
        std::set<std::string> resolving;
        // Declared before it is assigned because the lambda calls itself through this variable.
        std::function<const Model&(const std::string&, const engine::DataNode&)> resolve;
        resolve = [&](const std::string& name, const engine::DataNode& from) -> const Model& {
            // A model reached earlier as somebody's base is already complete, so it is neither
            // parsed nor appended to twice.
            if (auto it = data.m_models.find(name); it != data.m_models.end()) {
                return it->second;
            }
            if (!m.Json().contains(name)) {
                // The error is raised on the node that asked for the name, since the missing model
                // has no node of its own.
                from.Fail("base", "no model named '" + name + "'");
            }
            engine::DataNode node = m.Child(name);
            node.AllowOnly({"base", "parts", "note"});
            // If A starts from B and B from A, the chain inserts A, then B, then meets A again;
            // the failed insert stops what would be endless recursion.
            if (!resolving.insert(name).second) {
                node.Fail("base", "models start from each other in a circle");
            }
            Model model;
            if (node.Has("base")) {
                // Copies the finished base, so adding parts here leaves the base unchanged. Its
                // parts come first: a base of 3 parts plus 2 of its own gives 5, in that order.
                model = resolve(node.String("base"), node);
            }
            if (!node.Has("parts") && !node.Has("base")) {
                node.Fail("parts", "missing field");
            }
            if (node.Has("parts")) {
                for (const engine::DataNode& p : node.Array("parts")) {
                    model.parts.push_back(ParsePart(p));
                }
            }
            if (model.parts.empty()) {
                node.Fail("parts", "a model needs at least one part");
            }
            resolving.erase(name);
            // The returned reference points into the map. std::map keeps its elements in place, so
            // it stays valid while further models are inserted.
            return data.m_models[name] = std::move(model);
        };
        for (const auto& item : m.Json().items()) {
            // The models object itself serves as the asking node here; its "no model" branch
            // cannot be taken, as the names come from its own keys.
            resolve(item.key(), m);
        }
        return data;
    } catch (const engine::DataError& e) {
        return engine::Error{e.what()};
    }
}

engine::Result<ModelData> ModelData::Load(const std::string& dataDir) {
    engine::Result<nlohmann::json> json = engine::DataNode::ReadFile(dataDir + "/models.json");
    if (!json) {
        return engine::Error{json.ErrorMessage()};
    }
    // The JSON is turned back into text so that files and in-memory text pass through the same
    // checks. Errors name the bare file, without the directory.
    return Parse("models.json", json->dump());
}

// Returns null for an unknown kind. The pointer refers into this object's map, so it must not
// outlive the ModelData.
const ModelData::Model* ModelData::FindModel(const std::string& kind) const {
    auto it = m_models.find(kind);
    return it == m_models.end() ? nullptr : &it->second;
}

}  // namespace render
