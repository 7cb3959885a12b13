/*
 * Tests what one table of fields gives a component: references that follow a copy, plain values
 * read from data with checks, and a dump to JSON. Described and Slot supply the tables, and the
 * three tests send them through World::Instantiate, ReadFields and FieldsToJson in turn. The same
 * names serve as keys when reading and when dumping.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/data/DataError.h"
#include "engine/data/FieldData.h"

using engine::MakeField;
using engine::Ref;
using engine::SceneObject;

namespace {

// A record inside a component that holds references of its own.
struct Slot {
    Ref<SceneObject> holder;
    int count = 0;
    // The count stands beside the reference so that the tests can tell whether a record's plain
    // values come through along with it.
    static constexpr auto Fields() {
        return std::tuple{MakeField("holder", &Slot::holder), MakeField("count", &Slot::count)};
    }
};

// Every kind of field the table serves: references alone, in a list and inside records, and
// plain values with and without a range.
class Described : public engine::Cloneable<Described> {
public:
    Ref<SceneObject> inside;
    Ref<SceneObject> outside;
    std::vector<Ref<SceneObject>> list;
    std::vector<Slot> slots;
    // The default lies outside the -5 to 5 that the table allows. The range binds values read from
    // data, so an untouched 10 stays valid.
    int priority = 10;
    float speed = 1.5f;
    bool loud = false;
    std::string label = "none";
    engine::Vec3 offset;

    // A new member takes part in copying of references, loading and dumping only once it is listed
    // here. The two numbers after a member are the lowest and highest value data may give, both
    // included.
    static constexpr auto Fields() {
        return std::tuple{MakeField("inside", &Described::inside),
                          MakeField("outside", &Described::outside),
                          MakeField("list", &Described::list),
                          MakeField("slots", &Described::slots),
                          MakeField("priority", &Described::priority, -5, 5),
                          MakeField("speed", &Described::speed, 0, 10),
                          MakeField("loud", &Described::loud),
                          MakeField("label", &Described::label),
                          MakeField("offset", &Described::offset)};
    }
};

TEST(Fields, InstantiateRedirectsEveryReferenceTheTableReaches) {
    engine::World world;
    // Lives outside the template, so references to it must come through the copy unchanged.
    SceneObject& external = world.Add(SceneObject::Create("external"));
    auto tmpl = SceneObject::Create("unit");
    SceneObject& a = tmpl->AddChild(SceneObject::Create("a"));
    SceneObject& b = tmpl->AddChild(SceneObject::Create("b"));
    auto& d = tmpl->AddComponent<Described>();
    d.inside = &a;
    d.outside = &external;
    // Mixes both kinds in one list: the copy should hold its own a, its own b, and the same
    // external object.
    d.list = {&a, &b, &external};
    d.slots = {Slot{&b, 2}, Slot{&external, 3}};

    SceneObject& copy = world.Instantiate(*tmpl);
    auto* c = copy.GetComponent<Described>();
    ASSERT_NE(c, nullptr);
    // Looked up by name in the copy, these are the objects the redirected references must name,
    // not the template's a and b.
    SceneObject* ca = copy.FindChild("a");
    SceneObject* cb = copy.FindChild("b");
    EXPECT_EQ(c->inside.Get(), ca);
    EXPECT_EQ(c->outside.Get(), &external);
    ASSERT_EQ(c->list.size(), 3u);
    EXPECT_EQ(c->list[0].Get(), ca);
    EXPECT_EQ(c->list[1].Get(), cb);
    EXPECT_EQ(c->list[2].Get(), &external);
    ASSERT_EQ(c->slots.size(), 2u);
    EXPECT_EQ(c->slots[0].holder.Get(), cb) << "a record's reference follows the copy too";
    EXPECT_EQ(c->slots[0].count, 2);
    EXPECT_EQ(c->slots[1].holder.Get(), &external);
    // The template keeps pointing into itself.
    EXPECT_EQ(d.inside.Get(), &a);
}

TEST(Fields, DataReadsPlainFieldsAndRefusesWhatTheTableDoesNotAllow) {
    struct Case {
        const char* json;
        const char* error;  // empty: loads
    };
    // The loading row with -5 and 10 sits right on the edges of both ranges, and 6 is one step
    // past. 1e308 fits a double but no float, and must be refused under the field's own path.
    const Case cases[] = {
        {R"({})", ""},
        {R"({"priority": -5, "speed": 10, "loud": true, "label": "x", "offset": [1, 2, 3]})", ""},
        {R"({"priority": 6})", "d.json: c.priority: "},
        {R"({"speed": -0.5})", "d.json: c.speed: "},
        {R"({"speed": 1e308})", "d.json: c.speed: "},
        {R"({"priority": "high"})", "d.json: c.priority: "},
        {R"({"spede": 2})", "d.json: c.spede: is not a field of this component"},
        // References are wired by the builders: naming one in data is a mistake, not a value.
        {R"({"inside": "a"})", "d.json: c.inside: is not a field of this component"},
        {R"({"cameraRig": {}})", ""},
        {R"([1])", "d.json: c: must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const nlohmann::json json = nlohmann::json::parse(c.json);
        const engine::DataNode node("d.json", json, "c");
        Described d;
        if (std::string(c.error).empty()) {
            // The list names keys that are allowed without being in the table. That is why
            // cameraRig loads while the misspelt spede is refused.
            EXPECT_NO_THROW(engine::ReadFields(d, node, {"cameraRig"}));
            continue;
        }
        try {
            engine::ReadFields(d, node, {"cameraRig"});
            // Reached only if nothing was thrown, which for a row with an error text is the
            // failure.
            ADD_FAILURE() << "loaded";
        } catch (const engine::DataError& e) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the message begins with the expected text. The rows ending in a colon leave
            // the rest of the wording free.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }

    Described d;
    const nlohmann::json json = nlohmann::json::parse(R"({"speed": 2.25, "offset": [1, 2, 3]})");
    engine::ReadFields(d, engine::DataNode("d.json", json, "c"));
    EXPECT_EQ(d.speed, 2.25f);
    EXPECT_EQ(d.offset.z, 3.0f);
    EXPECT_EQ(d.priority, 10) << "a field the data leaves out keeps its default";
    EXPECT_EQ(d.label, "none");
}

TEST(Fields, TheDumpShowsValuesAndReferencesByName) {
    engine::World world;
    SceneObject& target = world.Add(SceneObject::Create("target"));
    // Belongs to no object or world: the dump needs only the component and its table.
    Described d;
    d.inside = &target;
    d.list = {&target, nullptr};
    d.slots = {Slot{&target, 4}};
    d.speed = 1.0f / 3.0f;
    nlohmann::json out = engine::FieldsToJson(d);
    EXPECT_EQ(out["inside"], "target");
    EXPECT_EQ(out["outside"], nullptr);
    EXPECT_EQ(out["list"], nlohmann::json::parse(R"(["target", null])"));
    EXPECT_EQ(out["slots"], nlohmann::json::parse(R"([{"holder": "target", "count": 4}])"));
    EXPECT_EQ(out["priority"], 10);
    // The dump shortens floats: a third shows as 0.3333, not as the longer value the float holds.
    EXPECT_EQ(out["speed"], 0.3333);
    EXPECT_EQ(out["offset"], nlohmann::json::parse("[0.0, 0.0, 0.0]"));

    world.Destroy(&target);
    world.Step(1.0f / 60);
    // Nobody cleared the reference in d; once its target is destroyed it reads as empty and dumps
    // as null.
    EXPECT_EQ(engine::FieldsToJson(d)["inside"], nullptr);
}

}  // namespace
