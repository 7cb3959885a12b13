/*
 * Checks the pictures that are drawn from recipes in JSON data. One group of tests loads the
 * shipped data once, shares the resulting library, and compares it with the sprite names and unit
 * colours found in the other data files. The other group builds small documents in memory: broken
 * ones go through LoadError, which turns the exception into text to search, and a valid one is
 * checked pixel by pixel.
 */
#include "render/IconLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../support/ShippedData.h"
#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"

namespace {

using nlohmann::json;
using render::IconLibrary;

// The static local is filled on the first call and shared by the later ones, so the shipped icons
// are drawn once per process. If loading fails, the failure is recorded in the test that called
// first, and an empty library is handed out so that callers still have an object to query.
std::shared_ptr<IconLibrary> Shipped() {
    static std::shared_ptr<IconLibrary> library = [] {
        auto loaded = IconLibrary::Load(testsupport::ShippedDataDir());
        EXPECT_TRUE(loaded.Ok()) << loaded.ErrorMessage();
        return loaded.Ok() ? *loaded : std::make_shared<IconLibrary>();
    }();
    return library;
}

// Every sprite name a data file hands to an Image, a SpriteRenderer or a component that
// swaps sprites at run time.
void CollectSpriteNames(const json& v, const std::string& key, std::set<std::string>& out) {
    static const std::set<std::string> spriteKeys = {
        "sprite", "Icon", "OnState", "OffState", "ItemIcon", "enemyHealthBar", "playerHealthBar"};
    // The length test asks for something in front of the suffix: a key such as "unitSprites" marks
    // a list of names, but plain "Sprites", with exactly 7 letters, does not.
    bool listOfSprites = key.size() > 7 && key.ends_with("Sprites");
    if (v.is_string() && (spriteKeys.count(key) || listOfSprites)) {
        out.insert(v.get<std::string>());
    } else if (v.is_object()) {
        // Each child is judged by its own key, so an object inside a sprite list does not inherit
        // the list's key.
        for (const auto& [k, child] : v.items()) {
            CollectSpriteNames(child, k, out);
        }
    } else if (v.is_array()) {
        for (const auto& child : v) {
            // A list passes its key down just for the "...Sprites" form. With "unitSprites": ["a",
            // "b"] both names are collected, while strings in a list under "sprite" arrive with an
            // empty key and are left out.
            CollectSpriteNames(child, listOfSprites ? key : "", out);
        }
    }
}

TEST(IconLibraryTest, EverySpriteTheDataNamesExists) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::ShippedDataDir())) {
        // icons.json is where the pictures are defined, so names in it are not uses that need
        // checking.
        if (entry.path().extension() == ".json" && entry.path().filename() != "icons.json") {
            CollectSpriteNames(testsupport::ShippedJson(entry.path().filename()), "", names);
        }
    }
    names.erase("");  // a plain rect
    // The walk must see the families it is meant to check, or it checks nothing.
    for (const char* expected : {"rounded", "char_18_s2", "sound_off", "bar_red", "splash_logo"}) {
        EXPECT_TRUE(names.count(expected)) << expected << " not found by the walk";
    }
    auto library = Shipped();
    for (const std::string& name : names) {
        const render::Bitmap* bitmap = library->Find(name);
        // This has to be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(bitmap, nullptr) << "no sprite '" << name << "'";
        EXPECT_FALSE(bitmap->Empty()) << name;
    }
}

TEST(IconLibraryTest, EveryCatalogueUnitHasBothPicturesInItsColour) {
    json units = testsupport::ShippedJson("units.json");
    auto library = Shipped();
    struct Family {
        const char* key;
        int firstId;
    };
    // A unit's id is its family's first id plus its place in the list, so the third projectile
    // unit is 10 + 2 = 12 and its pictures are char_12_s1 and char_12_s2. An eleventh melee unit
    // would get id 10 and collide with the first projectile unit.
    for (Family f : {Family{"melee", 0}, Family{"projectile", 10}}) {
        for (size_t k = 0; k < units[f.key].size(); ++k) {
            int id = f.firstId + static_cast<int>(k);
            std::string base = "char_" + std::to_string(id);
            const render::Bitmap* s1 = library->Find(base + "_s1");
            const render::Bitmap* s2 = library->Find(base + "_s2");
            ASSERT_TRUE(s1 && s2) << base;
            EXPECT_NE(s1->rgba, s2->rgba) << base << ": stage 2 must look different";
            // The body is painted in the unit's colour: some pixel carries it exactly.
            const json& c = units[f.key][k]["color"];
            // Using Bitmap's own conversion keeps a second rounding rule out of the test, which
            // matters because the bytes are compared for equality.
            uint8_t r = render::Bitmap::ToByte(c[0].get<float>());
            uint8_t g = render::Bitmap::ToByte(c[1].get<float>());
            uint8_t b = render::Bitmap::ToByte(c[2].get<float>());
            bool found = false;
            // Pixels are four bytes in the order red, green, blue, alpha. Asking for alpha 255
            // leaves out partly covered edge pixels, and the loop stops at the first match.
            for (size_t i = 0; i + 3 < s1->rgba.size() && !found; i += 4) {
                found = s1->rgba[i] == r && s1->rgba[i + 1] == g && s1->rgba[i + 2] == b &&
                        s1->rgba[i + 3] == 255;
            }
            EXPECT_TRUE(found) << base << " does not show the unit colour";
        }
    }
    // Two families in the same colour still differ in shape.
    EXPECT_NE(library->Find("char_0_s1")->rgba, library->Find("char_10_s1")->rgba);
}

TEST(IconLibraryTest, HighlightsDifferInShapeNotOnlyColour) {
    auto library = Shipped();
    const render::Bitmap* ok = library->Find("highlight_ok");
    const render::Bitmap* no = library->Find("highlight_no");
    ASSERT_TRUE(ok && no);
    ASSERT_EQ(ok->width, no->width);
    // Compare coverage alone: the frame is open in the middle and solid along the top edge;
    // the cross is solid in the middle and open at the middle of the top edge.
    auto alpha = [](const render::Bitmap* b, int x, int y) { return b->Pixel(x, y)[3]; };
    int w = ok->width;
    // Row 10 is taken to lie within the frame's top edge. Alpha runs from 0 to 255, so above 200
    // counts as solid and below 10 as open.
    EXPECT_GT(alpha(ok, w / 2, 10), 200);
    EXPECT_LT(alpha(no, w / 2, 10), 10);
    // The width also gives the middle row, so this check relies on the pictures being square.
    EXPECT_GT(alpha(no, w / 2, w / 2), 200);
    // The looser limit of 128 allows the frame a faint fill in the middle.
    EXPECT_LT(alpha(ok, w / 2, w / 2), 128);
}

TEST(IconLibraryTest, StretchingSpritesCarryABorderThatFits) {
    auto library = Shipped();
    for (const char* name : {"rounded", "bar_red", "bar_green"}) {
        const render::Bitmap* b = library->Find(name);
        ASSERT_NE(b, nullptr) << name;
        int border = library->Border(name);
        EXPECT_GT(border, 0) << name;
        // The border is taken from both opposite sides, so twice its width must fit the smaller
        // side: a 16 x 16 picture can have a border of 8 at most.
        EXPECT_LE(2 * border, std::min(b->width, b->height)) << name;
    }
    // Border gives 0 for a picture without a border and for an unknown name alike; Find is what
    // tells the two apart, by returning null.
    EXPECT_EQ(library->Border("circle"), 0);
    EXPECT_EQ(library->Border("no such sprite"), 0);
    EXPECT_EQ(library->Find("no such sprite"), nullptr);
}

// Returns the text of the DataError that loading throws, or an empty string when loading succeeds,
// so a search for an expected message then fails. Other exception types are not caught here and
// would fail the calling test.
std::string LoadError(const json& icons, const json& units = json::object()) {
    try {
        (void)IconLibrary::Load(engine::DataNode("icons.json", icons),
                                engine::DataNode("units.json", units));
    } catch (const engine::DataError& e) {
        return e.what();
    }
    return "";
}

// Wraps one shape in a 16 x 16 icon named "dot", which is why the expected messages start with
// icons.dot. Fields in extra are merged last and replace those of the same name, so a "size" given
// there takes the place of 16 x 16.
json OneIcon(json shape, json extra = json::object()) {
    json icon = {{"size", {16, 16}}, {"shapes", json::array({shape})}};
    icon.update(extra);
    return {{"icons", {{"dot", icon}}}};
}

TEST(IconLibraryTest, BrokenRecipesNameTheFieldAndTheProblem) {
    json circle = {{"shape", "circle"}, {"center", {8, 8}}, {"radius", 6}};
    // A complete character rule that the cases below break in one place at a time, so the reported
    // problem is the one each case is about.
    json characters = {
        {"name", "c_{id}_{stage}"},
        {"size", {16, 16}},
        {"darken", 0.4},
        {"lighten", 0.4},
        {"stage2", json::array()},
        {"recipes", {{"body", {{"view", {10, 10}}, {"shapes", json::array({circle})}}}}},
        {"families", json::array({{{"units", "melee"}, {"firstId", 0}, {"recipe", "body"}}})}};
    struct Case {
        const char* what;
        json icons;
        // An empty {} in this position makes a null document, not an empty object; cases that want
        // an object write json::object().
        json units;
        const char* expected;
    };
    json noColor = characters;
    const Case cases[] = {
        {"unknown shape",
         OneIcon({{"shape", "blob"}}),
         {},
         "icons.json: icons.dot.shapes[0].shape: unknown shape 'blob'"},
        {"short rect",
         OneIcon({{"shape", "rect"}, {"rect", {1, 2, 3}}}),
         {},
         "icons.dot.shapes[0].rect: expected a list of 4 numbers"},
        {"missing radius",
         OneIcon({{"shape", "circle"}, {"center", {8, 8}}}),
         {},
         "icons.dot.shapes[0].radius"},
        {"ring inside out",
         OneIcon({{"shape", "ring"}, {"center", {8, 8}}, {"radius", 4}, {"inner", 6}}),
         {},
         "icons.dot.shapes[0].inner: must lie in [0, radius)"},
        {"two-point triangle",
         OneIcon({{"shape", "triangle"}, {"points", {{0, 0}, {4, 4}}}}),
         {},
         "a triangle needs exactly 3 points"},
        {"unknown palette colour",
         OneIcon({{"shape", "circle"}, {"center", {8, 8}}, {"radius", 6}, {"color", "mauve"}}),
         {},
         "icons.dot.shapes[0].color: no palette colour named 'mauve'"},
        {"colour out of range",
         OneIcon({{"shape", "circle"}, {"center", {8, 8}}, {"radius", 6}, {"color", {2, 0, 0}}}),
         {},
         "icons.dot.shapes[0].color: colour components must lie in [0, 1]"},
        {"border too wide",
         OneIcon(circle, {{"border", 9}}),
         {},
         "icons.dot.border: must lie in [0, half the smaller side]"},
        {"huge size", OneIcon(circle, {{"size", {100000, 4}}}), {}, "icons.dot.size"},
        {"size of 2^63",
         OneIcon(circle, {{"size", {9223372036854775808.0, 4}}}),
         {},
         "icons.json: icons.dot.size: must lie in [-1000000, 1000000], is 9.22337e+18"},
        {"far point",
         OneIcon({{"shape", "polygon"}, {"points", {{0, 0}, {4, 4}, {1e308, 0}}}}),
         {},
         "icons.json: icons.dot.shapes[0].points[2][0]: must lie in [-1000000, 1000000], is "
         "1e+308"},
        // A misspelt optional field would otherwise be dropped without a word.
        {"unknown root field",
         {{"icons", json::object()}, {"pallete", json::object()}},
         {},
         "icons.json: pallete: unknown field"},
        {"unknown icon field",
         OneIcon(circle, {{"boarder", 2}}),
         {},
         "icons.json: icons.dot.boarder: unknown field"},
        {"unknown shape field",
         OneIcon({{"shape", "circle"}, {"center", {8, 8}}, {"radius", 6}, {"colour", "red"}}),
         {},
         "icons.json: icons.dot.shapes[0].colour: unknown field"},
        {"unknown outline field",
         OneIcon({{"shape", "circle"},
                  {"center", {8, 8}},
                  {"radius", 6},
                  {"outline", {{"width", 1}, {"colour", "red"}}}}),
         {},
         "icons.json: icons.dot.shapes[0].outline.colour: unknown field"},
        {"unknown characters field",
         {{"icons", json::object()},
          {"characters",
           [&] {
               // The extra field goes into a copy, because later cases still need the rule as it
               // was.
               json c = characters;
               c["darkness"] = 1;
               return c;
           }()}},
         {{"melee", json::array()}},
         "icons.json: characters.darkness: unknown field"},
        {"no icons", json::object(), {}, "icons.json: icons"},
        {"family without units",
         {{"icons", json::object()}, {"characters", characters}},
         json::object(),
         "characters.families[0].units: units.json has no list 'melee'"},
        {"unit without colour",
         {{"icons", json::object()}, {"characters", characters}},
         {{"melee", json::array({json::object()})}},
         "units.json: melee[0].color"},
    };
    for (const Case& c : cases) {
        std::string error = LoadError(c.icons, c.units);
        // The expected text may be any part of the message, so some cases leave out the file name
        // in front or the detail after it.
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << c.what << ": got \"" << error << "\"";
    }
    // The cases hold their own copies of the rule, so it can now be changed in place. An empty
    // melee list is enough here: the family finds its units, and no single unit can cause a
    // different error.
    characters["families"][0]["recipe"] = "ghost";
    EXPECT_NE(LoadError({{"icons", json::object()}, {"characters", characters}},
                        {{"melee", json::array()}})
                  .find("characters.families[0].recipe: no character recipe named 'ghost'"),
              std::string::npos);
}

TEST(IconLibraryTest, CharacterRuleNamesOnePicturePerUnitAndStage) {
    // "unit" stands for the colour of the unit being drawn, while "gold" in the crest below is
    // looked up in the palette.
    json circle = {{"shape", "circle"}, {"center", {5, 5}}, {"radius", 4}, {"color", "unit"}};
    json crest = {{"shape", "rect"}, {"rect", {0, 0, 10, 2}}, {"color", "gold"}};
    json data = {
        {"palette", {{"gold", {1, 0.8, 0.2}}}},
        {"icons", json::object()},
        {"characters",
         {{"name", "c_{id}_{stage}"},
          {"size", {20, 20}},
          {"darken", 0.5},
          {"lighten", 0.5},
          {"stage2", json::array({crest})},
          {"recipes", {{"body", {{"view", {10, 10}}, {"shapes", json::array({circle})}}}}},
          {"families", json::array({{{"units", "melee"}, {"firstId", 3}, {"recipe", "body"}}})}}}};
    // Two units, one red and one blue, starting at id 3: they become 3 and 4, and with two stages
    // each that makes four pictures.
    json units = {{"melee", json::array({{{"color", {1, 0, 0}}}, {{"color", {0, 0, 1}}}})}};
    auto library = IconLibrary::Load(engine::DataNode("icons.json", data),
                                     engine::DataNode("units.json", units));
    EXPECT_EQ(library->Names(), (std::vector<std::string>{"c_3_1", "c_3_2", "c_4_1", "c_4_2"}));
    const render::Bitmap* red = library->Find("c_3_1");
    const render::Bitmap* blue2 = library->Find("c_4_2");
    ASSERT_TRUE(red && blue2);
    EXPECT_EQ(red->width, 20);
    // The scale is 20 / 10 = 2, so the circle's centre at (5, 5) in the view lands on pixel (10,
    // 10).
    EXPECT_EQ(red->Pixel(10, 10)[0], 255);  // view 10x10 fitted into 20x20: the centre
    EXPECT_EQ(blue2->Pixel(10, 10)[2], 255);
    // The circle's top is at view y = 5 - 4 = 1, which is pixel row 2, so row 1 is clear of the
    // body. The crest covers view y 0 to 2, pixel rows 0 to 3, and so shows there at stage 2.
    EXPECT_EQ(red->Pixel(10, 1)[3], 0);      // no crest at stage 1
    // The palette's green of 0.8 becomes 0.8 * 255 = 204.
    EXPECT_EQ(blue2->Pixel(10, 1)[1], 204);  // gold crest at stage 2
}

}  // namespace
