/*
 * Paints named bitmaps from JSON recipes while loading; afterwards the library only looks them up.
 * Loading reads the palette, then the single icons, then the character families, whose members
 * take their colours from the units data. Each picture gets a canvas with a fit from recipe units
 * to pixels, and its shapes are painted in list order, so later ones cover or erase earlier ones.
 * Problems in the data are thrown as exceptions, which the Load that takes a directory turns into
 * an error result.
 */
#include "render/IconLibrary.h"

#include <algorithm>

#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"
#include "render/VectorPainter.h"

namespace render {

using engine::Color;
using engine::DataNode;
using engine::Vec2;
using Shape = VectorPainter::Shape;

namespace {

using Palette = std::unordered_map<std::string, Color>;

// Maps recipe coordinates (the view box) into the bitmap: uniform fit, centred.
struct ViewFit {
    // Pixels per recipe unit, the same on both axes so that circles stay round.
    float scale = 1.0f;
    // Pixels from the bitmap's corner to the view's origin. Length leaves it out, because a shift
    // does not change a size.
    Vec2 offset;
    Vec2 Point(Vec2 p) const { return offset + p * scale; }
    float Length(float v) const { return v * scale; }
};

// Callers index the result without checking its size, so they rely on Floats giving count values.
std::vector<float> Numbers(const engine::DataNode& node, const std::string& key, size_t count) {
    if (!node.Has(key)) {
        node.Fail(key, "missing");
    }
    return node.Floats(key, count);
}

Vec2 Point(const engine::DataNode& node, const std::string& key) {
    std::vector<float> v = Numbers(node, key, 2);
    return {v[0], v[1]};
}

float Positive(const engine::DataNode& node, const std::string& key) {
    float v = node.Float(key);
    // Written as a negated comparison so that NaN is rejected too; v <= 0 would let it through.
    if (!(v > 0.0f)) {
        node.Fail(key, "must be greater than 0");
    }
    return v;
}

// A string is a palette name and any other value is read as a literal colour. The fallback serves
// only a missing key; an unknown name is an error.
Color ReadColor(const engine::DataNode& node, const std::string& key, const Palette& palette,
                Color fallback) {
    if (!node.Has(key)) {
        return fallback;
    }
    const nlohmann::json& v = node.Json().at(key);
    if (v.is_string()) {
        auto it = palette.find(v.get<std::string>());
        if (it == palette.end()) {
            node.Fail(key, "no palette colour named '" + v.get<std::string>() + "'");
        }
        return it->second;
    }
    return node.Color(key);
}

// Turns one recipe entry into a shape in bitmap pixels. Positions go through fit.Point and sizes
// through fit.Length, while angles and counts are passed on as they are. The checks compare recipe
// units, before scaling. A new kind of shape with new fields must also add them to the AllowOnly
// list.
Shape ReadShape(const engine::DataNode& n, const ViewFit& fit) {
    // The fields of every kind of shape; each kind reads its own.
    n.AllowOnly({"shape", "rect", "radius", "center", "inner", "start", "sweep", "points", "from",
                 "to", "width", "tips", "rotation", "teeth", "color", "fill", "erase", "outline",
                 "hole"});
    std::string kind = n.String("shape");
    if (kind == "rect" || kind == "roundedRect") {
        // The four numbers are x, y, width and height: [10, 20, 30, 5] spans (10, 20) to (40, 25)
        // before the fit is applied.
        std::vector<float> r = Numbers(n, "rect", 4);
        Vec2 min = fit.Point({r[0], r[1]});
        Vec2 max = fit.Point({r[0] + r[2], r[1] + r[3]});
        if (kind == "rect") {
            return Shape::MakeRect(min, max);
        }
        return Shape::MakeRoundedRect(min, max, fit.Length(Positive(n, "radius")));
    }
    if (kind == "circle") {
        return Shape::MakeCircle(fit.Point(Point(n, "center")), fit.Length(Positive(n, "radius")));
    }
    if (kind == "ring" || kind == "arc") {
        Vec2 c = fit.Point(Point(n, "center"));
        float outer = Positive(n, "radius");
        float inner = n.Float("inner");
        // Zero is accepted as an inner radius here, whereas the star and gear read theirs through
        // Positive, which rejects it.
        if (inner < 0.0f || inner >= outer) {
            n.Fail("inner", "must lie in [0, radius)");
        }
        if (kind == "ring") {
            return Shape::MakeRing(c, fit.Length(outer), fit.Length(inner));
        }
        return Shape::MakeArc(c, fit.Length(outer), fit.Length(inner), n.Float("start"),
                              n.FloatIn("sweep", 0, 360));
    }
    if (kind == "polygon" || kind == "triangle") {
        std::vector<engine::DataNode> items = n.Array("points");
        // A triangle is just a polygon with an exact count; both are built by MakePolygon.
        if (kind == "triangle" ? items.size() != 3 : items.size() < 3) {
            n.Fail("points", kind == "triangle" ? "a triangle needs exactly 3 points"
                                                : "a polygon needs at least 3 points");
        }
        std::vector<Vec2> points;
        for (size_t i = 0; i < items.size(); ++i) {
            // The length is checked first because xy[0] and xy[1] are read unconditionally below.
            if (!items[i].Json().is_array() || items[i].Json().size() != 2) {
                items[i].Fail("expected a point [x, y]");
            }
            std::vector<engine::DataNode> xy = items[i].Items();
            points.push_back(fit.Point({xy[0].AsFloat(), xy[1].AsFloat()}));
        }
        return Shape::MakePolygon(std::move(points));
    }
    if (kind == "line") {
        return Shape::MakeLine(fit.Point(Point(n, "from")), fit.Point(Point(n, "to")),
                               fit.Length(Positive(n, "width")));
    }
    if (kind == "star") {
        float outer = Positive(n, "radius");
        float inner = Positive(n, "inner");
        return Shape::MakeStar(fit.Point(Point(n, "center")), fit.Length(outer), fit.Length(inner),
                               n.IntIn("tips", 3, 64), n.FloatOr("rotation", 0.0f));
    }
    if (kind == "gear") {
        float outer = Positive(n, "radius");
        float inner = Positive(n, "inner");
        if (inner >= outer) {
            n.Fail("inner", "must be smaller than radius");
        }
        return Shape::MakeGear(fit.Point(Point(n, "center")), fit.Length(outer), fit.Length(inner),
                               n.IntIn("teeth", 3, 64));
    }
    // Fail must not return, as there is no shape to give back at this point.
    n.Fail("shape",
           "unknown shape '" + kind +
               "' (rect, roundedRect, circle, ring, arc, polygon, triangle, line, star, gear)");
}

// Paints a list of shapes, each filled (unless "fill": false), outlined or erased.
void PaintShapes(Bitmap& bitmap, const std::vector<engine::DataNode>& shapes, const ViewFit& fit,
                 const Palette& palette) {
    VectorPainter painter(bitmap);
    for (const engine::DataNode& n : shapes) {
        Shape shape = ReadShape(n, fit);
        // An erasing entry ends here: its color, outline and hole are not read.
        if (n.BoolOr("erase", false)) {
            painter.Erase(shape);
            continue;
        }
        if (n.BoolOr("fill", true)) {
            painter.Fill(shape, ReadColor(n, "color", palette, Color::White()));
        }
        // Drawn after the fill so that it lies on top; with "fill": false only the outline
        // appears.
        if (n.Has("outline")) {
            engine::DataNode o = n.Child("outline");
            o.AllowOnly({"color", "width"});
            painter.Outline(shape, ReadColor(o, "color", palette, Color::Black()),
                            fit.Length(Positive(o, "width")));
        }
        // Cut last, so that it goes through both the fill and the outline.
        if (n.Has("hole")) {
            // A round hole through the middle (gears, rings of coins).
            painter.Erase(Shape::MakeCircle(shape.a, fit.Length(Positive(n, "hole"))));
        }
    }
}

// A fully transparent bitmap and the fit that maps recipe coordinates into it.
struct Canvas {
    Bitmap bitmap;
    ViewFit fit;
};

// The size is in pixels and the view in recipe units; the node's own view wins over defaultView.
// With size 128 x 64 and view 100 x 100, the scale is min(1.28, 0.64) = 0.64, the view covers 64 x
// 64 pixels and the offset is (32, 0).
Canvas MakeCanvas(const engine::DataNode& node, Vec2 defaultView) {
    Vec2 size = Point(node, "size");
    if (size.x < 1 || size.y < 1 || size.x > 2048 || size.y > 2048) {
        node.Fail("size", "must lie in [1, 2048] pixels on each side");
    }
    Vec2 view = node.Has("view") ? Point(node, "view") : defaultView;
    // A view without a positive width and height falls back to one unit per pixel, which also
    // avoids dividing by zero below.
    if (view.x <= 0 || view.y <= 0) {
        view = size;
    }
    Canvas c;
    // The casts drop any fraction; the lower limit of 1 above keeps each side at one pixel or
    // more.
    c.bitmap = Bitmap(static_cast<int>(size.x), static_cast<int>(size.y));
    c.fit.scale = std::min(size.x / view.x, size.y / view.y);
    c.fit.offset = (size - view * c.fit.scale) * 0.5f;
    return c;
}

// Alpha is left alone, so a darker shade is no more transparent than its source.
Color Scale(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

Palette ReadPalette(const engine::DataNode& root) {
    Palette palette;
    if (root.Has("palette")) {
        engine::DataNode p = root.Child("palette");
        // Checked because items() would also walk an array, giving its indexes as names.
        if (!p.Json().is_object()) {
            root.Fail("palette", "expected an object of named colours");
        }
        for (const auto& [name, value] : p.Json().items()) {
            (void)value;
            palette[name] = p.Color(name);
        }
    }
    return palette;
}

// Replaces every occurrence of both placeholders: "unit_{id}_{stage}" with id 7 and stage 2
// becomes "unit_7_2". The search restarts from the beginning each time and still ends, since the
// inserted numbers cannot contain a placeholder.
std::string ExpandName(std::string pattern, int id, int stage) {
    auto replace = [&](const std::string& key, const std::string& value) {
        for (size_t at = pattern.find(key); at != std::string::npos; at = pattern.find(key)) {
            pattern.replace(at, key.size(), value);
        }
    };
    replace("{id}", std::to_string(id));
    replace("{stage}", std::to_string(stage));
    return pattern;
}

// The unit colour and its shades, as the recipes name them.
Palette UnitPalette(const Palette& base, Color body, float darken, float lighten) {
    // Works on a copy, so one unit's colours do not carry over to the next. The three unit names
    // replace any palette entries called the same.
    Palette local = base;
    local["unit"] = body;
    // With darken 0.4 a channel of 0.5 becomes 0.3; with lighten 0.45 it moves 45% of the way to
    // white, to 0.725.
    local["unitDark"] = Scale(body, 1.0f - darken);
    local["unitLight"] = Color::LerpUnclamped(body, Color::White(), lighten);
    return local;
}

// The family recipes and the stage-2 extras shared by every character picture.
struct CharacterRules {
    // Borrowed from Load, which must keep the node alive while these rules are in use. Null when
    // the data has no characters section.
    const engine::DataNode* section = nullptr;
    float darken = 0.4f;
    float lighten = 0.45f;

    // Looks the recipe up by name; where and key only tell the error which field held the bad
    // name. A missing characters section is reported the same way as an unknown recipe.
    engine::DataNode Recipe(const engine::DataNode& where, const std::string& key,
                            const std::string& name) const {
        if (!section || !section->Child("recipes").Has(name)) {
            where.Fail(key, "no character recipe named '" + name + "'");
        }
        engine::DataNode recipe = section->Child("recipes").Child(name);
        recipe.AllowOnly({"view", "shapes", "stage2"});
        return recipe;
    }

    // The recipe supplies the shapes and the default view, while sizeFrom supplies the pixel size
    // and may override the view.
    Bitmap Paint(const engine::DataNode& sizeFrom, const engine::DataNode& recipe, Color body,
                 int stage, const Palette& palette) const {
        Palette local = UnitPalette(palette, body, darken, lighten);
        Canvas canvas = MakeCanvas(sizeFrom, Point(recipe, "view"));
        PaintShapes(canvas.bitmap, recipe.Array("shapes"), canvas.fit, local);
        // The extras shared by all characters go over the base picture, and the recipe's own
        // extras over those. The section cannot be null here, because the recipe came from Recipe,
        // which fails without one.
        if (stage == 2) {
            PaintShapes(canvas.bitmap, section->Array("stage2"), canvas.fit, local);
            if (recipe.Has("stage2")) {
                PaintShapes(canvas.bitmap, recipe.Array("stage2"), canvas.fit, local);
            }
        }
        // A member of a local is not moved implicitly, so without std::move the pixels would be
        // copied.
        return std::move(canvas.bitmap);
    }
};

}  // namespace

engine::Result<std::shared_ptr<IconLibrary>> IconLibrary::Load(const std::string& dataDir) {
    auto icons = engine::DataNode::ReadFile(dataDir + "/icons.json");
    if (!icons) {
        return engine::Error{icons.ErrorMessage()};
    }
    auto units = engine::DataNode::ReadFile(dataDir + "/units.json");
    if (!units) {
        return engine::Error{units.ErrorMessage()};
    }
    try {
        return Load(engine::DataNode("icons.json", *icons), engine::DataNode("units.json", *units));
    } catch (const engine::DataError& e) {
        return engine::Error{e.what()};
    } catch (const nlohmann::json::exception& e) {
        return engine::Error{std::string("icons.json: ") + e.what()};
    }
}

// Reports bad data by throwing, and returns the library only once every picture is painted, so no
// caller gets a half-filled one.
std::shared_ptr<IconLibrary> IconLibrary::Load(const engine::DataNode& icons,
                                               const engine::DataNode& units) {
    auto library = std::make_shared<IconLibrary>();
    icons.AllowOnly({"palette", "icons", "characters"});
    Palette palette = ReadPalette(icons);

    // Optional, hence the pointer. It must live until the last Paint below, because rules.section
    // points at it.
    std::unique_ptr<engine::DataNode> charSection;
    CharacterRules rules;
    if (icons.Has("characters")) {
        charSection = std::make_unique<engine::DataNode>(icons.Child("characters"));
        charSection->AllowOnly(
            {"darken", "lighten", "recipes", "stage2", "name", "families", "size", "view"});
        rules.section = charSection.get();
        rules.darken = charSection->FloatIn("darken", 0, 1);
        rules.lighten = charSection->FloatIn("lighten", 0, 1);
    }

    engine::DataNode list = icons.Child("icons");
    if (!list.Json().is_object()) {
        icons.Fail("icons", "expected an object: sprite name -> recipe");
    }
    for (const auto& [name, value] : list.Json().items()) {
        (void)value;
        engine::DataNode icon = list.Child(name);
        icon.AllowOnly({"size", "view", "border", "shapes", "character"});
        if (icon.Has("character")) {
            // A unit-like picture outside the catalogue (the splash screen's cast).
            engine::DataNode c = icon.Child("character");
            c.AllowOnly({"recipe", "color", "stage"});
            engine::DataNode recipe = rules.Recipe(c, "recipe", c.String("recipe"));
            library->Add(
                name, rules.Paint(icon, recipe, c.Color("color"), c.IntIn("stage", 1, 2), palette));
            // The border and shapes fields are not read for a character icon.
            continue;
        }
        // Without a view of its own, an icon is drawn in pixel units: the view equals the size, so
        // the scale is 1.
        Canvas canvas = MakeCanvas(icon, Point(icon, "size"));
        PaintShapes(canvas.bitmap, icon.Array("shapes"), canvas.fit, palette);
        int border = icon.IntOr("border", 0);
        // Opposite borders may meet but not overlap: a 64 x 32 icon accepts 16, since 2 * 16 = 32,
        // and refuses 17.
        if (border < 0 || 2 * border > std::min(canvas.bitmap.width, canvas.bitmap.height)) {
            icon.Fail("border", "must lie in [0, half the smaller side]");
        }
        library->Add(name, std::move(canvas.bitmap), border);
    }

    // Families are added after the icons, so a family picture replaces an icon of the same name.
    if (charSection) {
        const engine::DataNode& chars = *charSection;
        std::string pattern = chars.String("name");
        for (const engine::DataNode& family : chars.Array("families")) {
            family.AllowOnly({"units", "recipe", "firstId"});
            std::string unitsKey = family.String("units");
            engine::DataNode recipe = rules.Recipe(family, "recipe", family.String("recipe"));
            int firstId = family.Int("firstId");
            if (!units.Has(unitsKey)) {
                family.Fail("units", "units.json has no list '" + unitsKey + "'");
            }
            std::vector<engine::DataNode> members = units.Array(unitsKey);
            for (size_t k = 0; k < members.size(); ++k) {
                // Ids follow the position in the units list: with firstId 10 the third member gets
                // 12. Reordering that list therefore changes which picture belongs to which name.
                int id = firstId + static_cast<int>(k);
                for (int stage = 1; stage <= 2; ++stage) {
                    // The size comes from the characters section, so all families share it; only
                    // the recipe, colour and stage vary.
                    library->Add(
                        ExpandName(pattern, id, stage),
                        rules.Paint(chars, recipe, members[k].Color("color"), stage, palette));
                }
            }
        }
    }
    return library;
}

// Null for an unknown name. The pointer leads into the library's own storage, so it must not be
// used after the library is gone.
const Bitmap* IconLibrary::Find(const std::string& sprite) const {
    auto it = m_entries.find(sprite);
    return it == m_entries.end() ? nullptr : &it->second.bitmap;
}

// Zero means either an unknown name or a picture without a border; Find tells the two apart.
int IconLibrary::Border(const std::string& sprite) const {
    auto it = m_entries.find(sprite);
    return it == m_entries.end() ? 0 : it->second.border;
}

std::vector<std::string> IconLibrary::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_entries) {
        (void)entry;
        names.push_back(name);
    }
    // Sorted so that the result does not depend on the order in which the map is walked.
    std::sort(names.begin(), names.end());
    return names;
}

// A repeated name replaces both the earlier bitmap and its border, so the last one added wins.
void IconLibrary::Add(const std::string& sprite, Bitmap bitmap, int border) {
    m_entries[sprite] = Entry{std::move(bitmap), border};
}

}  // namespace render
