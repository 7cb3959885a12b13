/*
 * Checks how model and texture descriptions are parsed, then checks the shipped data against what
 * the game uses. Small inline JSON texts pin down defaults, base models and error messages. The
 * later tests load the shipped folder, gather the mesh kinds and texture names the game refers to,
 * and look them up in the parsed models. The last one builds the units' meshes and walks their
 * object trees to compare heights. Loading is asserted first, because the code after it
 * dereferences the result.
 */
#include "render/ModelData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "../support/ShippedData.h"
#include "content/GameContent.h"
#include "engine/MeshRenderer.h"
#include "engine/SceneObject.h"
#include "render/Mat4.h"
#include "render/MeshBuilder.h"
#include "render/SceneCollector.h"

namespace {

using render::ModelData;

// Turns a parse into its error text, or an empty string when parsing succeeds. A case that wrongly
// parses therefore still fails below, since a non-empty expected text is never found in an empty
// string.
std::string ErrorOf(const std::string& text) {
    engine::Result<ModelData> r = ModelData::Parse("models.json", text);
    return r ? "" : r.ErrorMessage();
}

TEST(ModelData, ReadsPartsTintsFixedColoursAndBases) {
    // The three parts cover the ways of colouring: neither tint nor color given, a fixed color,
    // and an explicit tint. Scale is given once as a list and once as a single number.
    auto r = ModelData::Parse("models.json", R"({
        "textures": {"side": {"size": [8, 4], "layers": [{"band": [0.25, 0.5], "color": [0, 0, 1]}]}},
        "models": {
            "body": {"parts": [
                {"primitive": "box", "offset": [0, 1, 0], "scale": [0.5, 1, 0.25], "v": [0.2, 0.6]},
                {"primitive": "sphere", "scale": 0.4, "color": [0, 0, 0], "mirror": true, "glow": 0.5}
            ]},
            "armoured": {"base": "body", "parts": [{"primitive": "torus", "tube": 0.3, "tint": [0.5, 0.5, 0.5]}]}
        }})");
    ASSERT_TRUE(r) << r.ErrorMessage();
    // FindModel answers with a pointer that is null for an unknown name, so it is asserted before
    // use, as is the part count before any indexing.
    const ModelData::Model* body = r->FindModel("body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->parts.size(), 2u);
    const ModelData::Part& torso = body->parts[0];
    EXPECT_EQ(torso.primitive, ModelData::Primitive::Box);
    EXPECT_EQ(torso.offset, engine::Vec3(0, 1, 0));
    EXPECT_EQ(torso.scale, engine::Vec3(0.5f, 1, 0.25f));
    EXPECT_TRUE(torso.tinted);
    EXPECT_TRUE(torso.textured);  // tinted parts take the side's texture unless told
    EXPECT_FLOAT_EQ(torso.v0, 0.2f);
    EXPECT_FLOAT_EQ(torso.v1, 0.6f);
    const ModelData::Part& eye = body->parts[1];
    // A fixed color switches off both the tint and the texture, the opposite of the first part's
    // defaults.
    EXPECT_FALSE(eye.tinted);
    EXPECT_FALSE(eye.textured);
    EXPECT_TRUE(eye.mirror);
    EXPECT_FLOAT_EQ(eye.glow, 0.5f);
    // The first part gives no glow, so this pins the default at zero.
    EXPECT_FLOAT_EQ(torso.glow, 0.0f);
    // A single number is spread over the three axes: 0.4 becomes (0.4, 0.4, 0.4).
    EXPECT_EQ(eye.scale, engine::Vec3(0.4f, 0.4f, 0.4f));

    // A base's parts come first, the model's own after them.
    const ModelData::Model* armoured = r->FindModel("armoured");
    ASSERT_NE(armoured, nullptr);
    // Two parts come from body and one is its own, which puts the torus at index 2.
    ASSERT_EQ(armoured->parts.size(), 3u);
    EXPECT_EQ(armoured->parts[2].primitive, ModelData::Primitive::Torus);
    EXPECT_FLOAT_EQ(armoured->parts[2].tube, 0.3f);
    // The tint's components land in the same color field that a fixed colour uses; the tinted flag
    // tells the two apart.
    EXPECT_FLOAT_EQ(armoured->parts[2].color.r, 0.5f);

    // The size list reads width first, then height. If the name were missing, at() would throw and
    // fail the test instead of adding an empty entry.
    const auto& side = r->Textures().at("side");
    EXPECT_EQ(side.width, 8);
    EXPECT_EQ(side.height, 4);
    ASSERT_EQ(side.layers.size(), 1u);
    // The kind follows from which key the layer has, here "band".
    EXPECT_EQ(side.layers[0].kind, ModelData::TextureLayer::Kind::Band);
}

TEST(ModelData, ErrorsNameTheFileTheFieldAndTheProblem) {
    // One faulty text: what labels it in a failure message, and expected is a piece of the error,
    // not necessarily the whole.
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    };
    // Paths join object keys with dots and put list positions, counted from zero, in brackets, as
    // in models.m.parts[0].scale. Several expected texts stop early, so the end of the wording may
    // change while the path may not. The circle case leaves out the path, so either of its two
    // models may be the one reported.
    const Case cases[] = {
        {"no part list", R"({"models": {"m": {}}})", "models.json: models.m.parts: missing field"},
        {"parts not a list", R"({"models": {"m": {"parts": 3}}})",
         "models.json: models.m.parts: expected a list"},
        {"empty part list", R"({"models": {"m": {"parts": []}}})",
         "models.json: models.m.parts: a model needs at least one part"},
        {"unknown primitive", R"({"models": {"m": {"parts": [{"primitive": "blob"}]}}})",
         "models.json: models.m.parts[0].primitive: unknown primitive 'blob'"},
        {"no primitive", R"({"models": {"m": {"parts": [{"offset": [0, 0, 0]}]}}})",
         "models.json: models.m.parts[0].primitive: missing field"},
        {"offset not numbers",
         R"({"models": {"m": {"parts": [{"primitive": "box", "offset": [0, "up", 0]}]}}})",
         "models.json: models.m.parts[0].offset"},
        {"offset too short",
         R"({"models": {"m": {"parts": [{"primitive": "box", "offset": [0, 1]}]}}})",
         "models.json: models.m.parts[0].offset: expected a list of 3 numbers"},
        {"zero scale",
         R"({"models": {"m": {"parts": [{"primitive": "box", "scale": [1, 0, 1]}]}}})",
         "models.json: models.m.parts[0].scale: each component must lie in (0, 1000]"},
        {"negative even scale",
         R"({"models": {"m": {"parts": [{"primitive": "box", "scale": -2}]}}})",
         "models.json: models.m.parts[0].scale: must lie in"},
        {"colour out of range",
         R"({"models": {"m": {"parts": [{"primitive": "box", "color": [2, 0, 0]}]}}})",
         "models.json: models.m.parts[0].color: colour components must lie in [0, 1]"},
        {"tint and colour",
         R"({"models": {"m": {"parts": [{"primitive": "box", "tint": [1, 1, 1], "color": [0, 0, 0]}]}}})",
         "models.json: models.m.parts[0].color: a part is either tinted"},
        {"misspelt field",
         R"({"models": {"m": {"parts": [{"primitive": "box", "ofset": [0, 0, 0]}]}}})",
         "models.json: models.m.parts[0].ofset: unknown field"},
        {"v range backwards",
         R"({"models": {"m": {"parts": [{"primitive": "box", "v": [0.8, 0.2]}]}}})",
         "models.json: models.m.parts[0].v: expected [from, to]"},
        {"too few segments",
         R"({"models": {"m": {"parts": [{"primitive": "sphere", "segments": 2}]}}})",
         "models.json: models.m.parts[0].segments: must lie in [3, 64]"},
        {"glow above one", R"({"models": {"m": {"parts": [{"primitive": "box", "glow": 1.5}]}}})",
         "models.json: models.m.parts[0].glow: must lie in [0, 1]"},
        {"unknown base", R"({"models": {"m": {"base": "n"}}})",
         "models.json: models.m.base: no model named 'n'"},
        {"bases in a circle", R"({"models": {"a": {"base": "b"}, "b": {"base": "a"}}})",
         "models start from each other in a circle"},
        {"no models", R"({"models": {}})", "models.json: models: expected an object naming"},
        {"texture layer of two kinds",
         R"({"textures": {"t": {"layers": [{"band": [0, 1], "checker": [0, 1], "color": [1, 1, 1]}]}},
             "models": {"m": {"parts": [{"primitive": "box"}]}}})",
         "models.json: textures.t.layers[0]: a layer is either"},
        {"texture too large",
         R"({"textures": {"t": {"size": [4096, 4]}}, "models": {"m": {"parts": [{"primitive": "box"}]}}})",
         "models.json: textures.t.size: each side must lie in [1, 1024]"},
        {"not JSON", "{models", "models.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string error = ErrorOf(c.text);
        // An EXPECT rather than an ASSERT, so one wrong message does not hide the cases after it.
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << c.what << ": got \"" << error << "\", expected it to contain \"" << c.expected
            << "\"";
    }
}

TEST(ModelData, AMissingFileIsNamed) {
    auto r = ModelData::Load("/nonexistent-folder");
    ASSERT_FALSE(r);
    // Compared in full: Load is handed a folder and adds the file name itself, and the message
    // gives that bare name without the folder.
    EXPECT_EQ(r.ErrorMessage(), "models.json: cannot be read");
}

// Every mesh kind the game names (in its data files and in the objects the content code
// builds) has a model, so nothing falls back to a plain box.
TEST(ModelData, EveryMeshKindTheGameUsesHasAModel) {
    auto models = ModelData::Load(testsupport::ShippedDataDir());
    ASSERT_TRUE(models) << models.ErrorMessage();

    // A set, so a kind used by many objects is looked up and reported once.
    std::set<std::string> kinds;
    // The lambda calls itself, which needs a variable with a stated type; an auto variable could
    // not be used inside its own initialiser.
    std::function<void(const nlohmann::json&)> scan = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            // Counts a kind just where "mesh" is an object holding one; a "mesh" of another type
            // adds nothing here but is still descended into below. A kind that is not a string
            // makes get throw, which fails the test.
            if (j.contains("mesh") && j["mesh"].is_object() && j["mesh"].contains("kind")) {
                kinds.insert(j["mesh"]["kind"].get<std::string>());
            }
            // Visits every value, the mesh object included, so descriptions nested at any depth
            // are found.
            for (const auto& item : j.items()) {
                scan(item.value());
            }
        } else if (j.is_array()) {
            for (const auto& item : j) {
                scan(item);
            }
        }
    };
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::ShippedDataDir())) {
        // models.json is what the kinds are checked against, so it is not scanned for uses. The
        // iterator does not enter subfolders; a data file placed in one would not be scanned.
        if (entry.path().extension() == ".json" && entry.path().filename() != "models.json") {
            std::ifstream in(entry.path());
            scan(nlohmann::json::parse(in));
        }
    }

    // The second source of kinds is the built objects, which also carry mesh names set in code and
    // absent from the data files.
    auto content = testsupport::ShippedContent();
    ASSERT_TRUE(content);
    // Walks a whole object tree and takes the mesh name of every MeshRenderer, as one object may
    // hold several.
    auto collect = [&](engine::SceneObject& root) {
        root.ForEachInTree([&](engine::SceneObject& o) {
            for (auto* mesh : o.GetComponents<engine::MeshRenderer>()) {
                kinds.insert(mesh->mesh);
            }
        });
    };
    for (auto& t : content->unitTemplates) {
        collect(*t);
    }
    for (auto& t : content->arenas) {
        collect(*t);
    }
    collect(*content->portal);
    collect(*content->ui);

    // The unit families and both stages must be among them, and the weapons.
    for (const char* expected :
         {"melee_stage1", "melee_stage2", "projectile_stage1", "projectile_stage2", "boss_stage1",
          "boss_stage2", "crest", "weapon_blade", "weapon_hammer", "weapon_dozer", "weapon_arm",
          "weapon_saw", "sphere"}) {
        // Guards the gathering itself: if the scan stopped finding kinds, the loop below would
        // have nothing to check and would pass.
        EXPECT_EQ(kinds.count(expected), 1u) << expected << " is no longer used; update this list";
    }
    for (const std::string& kind : kinds) {
        // Goes on after a failure, so one run lists every kind that lacks a model.
        EXPECT_NE(models->FindModel(kind), nullptr) << "mesh kind '" << kind << "' has no model";
    }
    // The sides' body textures.
    for (const std::string& texture : {content->units.playerTexture, content->units.aiTexture}) {
        EXPECT_EQ(models->Textures().count(texture), 1u) << "no texture '" << texture << "'";
    }
}

// A world bar over a unit must clear the unit's tallest part (a boss's horns, a crest, a raised
// weapon), or the bar reads as a stripe across the model.
TEST(ModelData, EveryUnitsBarSitsAboveItsModel) {
    auto models = ModelData::Load(testsupport::ShippedDataDir());
    ASSERT_TRUE(models) << models.ErrorMessage();
    auto content = testsupport::ShippedContent();
    ASSERT_TRUE(content);
    // Built meshes are kept by kind across the units, so a shared mesh is built once.
    std::map<std::string, render::MeshData> meshes;
    // Counts the units that have a bar, so the test cannot pass merely because no bar was found.
    int checked = 0;
    for (auto& t : content->unitTemplates) {
        // The highest point of every mesh and where the bar is, in the unit's own space.
        float highest = 0.0f;
        // A negative value marks a unit without a bar. The highest point starts at zero, so a unit
        // with no mesh above its origin counts as reaching height 0.
        float barBottom = -1.0f;
        // Goes down the tree with m mapping the object's own space into the unit's, and updates
        // the two heights above as it goes.
        std::function<void(const engine::SceneObject&, const render::Mat4&)> walk =
            [&](const engine::SceneObject& o, const render::Mat4& m) {
                for (auto* mesh : o.GetComponents<engine::MeshRenderer>()) {
                    if (!meshes.count(mesh->mesh)) {
                        const ModelData::Model* model = models->FindModel(mesh->mesh);
                        // ASSERT returns from the enclosing function, here just this call of the
                        // lambda, which must return void for it to compile. The failure is
                        // recorded, but the walk of the remaining objects goes on.
                        ASSERT_NE(model, nullptr) << mesh->mesh;
                        meshes[mesh->mesh] = render::MeshBuilder::Build(*model);
                    }
                    const render::MeshData& data = meshes[mesh->mesh];
                    // The three bits of corner pick the maximum or minimum on x, y and z: corner
                    // 5, binary 101, takes max x, min y, max z. All eight are tried because a
                    // rotation can bring any of them to the top. A tilted box may reach above the
                    // mesh inside it, so the height errs upward.
                    for (int corner = 0; corner < 8; ++corner) {
                        engine::Vec3 p{corner & 1 ? data.boundsMax.x : data.boundsMin.x,
                                       corner & 2 ? data.boundsMax.y : data.boundsMin.y,
                                       corner & 4 ? data.boundsMax.z : data.boundsMin.z};
                        highest = std::max(highest, m.TransformPoint(p).y);
                    }
                }
                if (o.Name() == "HealthBarRoot") {
                    // The object's origin is the bar's centre, so half the bar's height is taken
                    // off. Column 1 is the transformed y axis and its length the vertical scale:
                    // with a centre at 2.3 and a scale of 1.5, the lower edge is 2.3 - 0.75 *
                    // BarHeight.
                    barBottom = m.TransformPoint({0, 0, 0}).y -
                                0.5f * render::SceneCollector::BarHeight * m.Column(1).Magnitude();
                }
                for (const auto& child : o.Children()) {
                    const engine::Transform& tr = child->GetTransform();
                    // The parent's matrix stands on the left, so a point goes through the child's
                    // own transform first and the parent's after it. Swapping them would misplace
                    // children of scaled or rotated parents.
                    walk(*child, m * render::Mat4::Trs(tr.LocalPosition(), tr.LocalRotation(),
                                                       tr.LocalScale()));
                }
            };
        // Starting from a fresh matrix leaves out the unit's own transform, so its placement and
        // scale do not enter the comparison.
        walk(*t, render::Mat4());
        if (barBottom < 0.0f) {
            continue;  // projectiles and effects
        }
        // The bar must clear the model by more than 0.05, measured in the unit's own space; merely
        // touching is not enough.
        EXPECT_GT(barBottom, highest + 0.05f) << t->Name() << ": the bar's lower edge at "
                                              << barBottom << ", the model's top at " << highest;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
