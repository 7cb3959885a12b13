/*
 * Loads the shipped data directory, and damaged copies of it, through content::GameContent::Load
 * and checks the outcome. The tables of changes go through ExpectEachRefused, which edits one file
 * in a new copy for each case and compares the whole error text that LoadError returns. FindNode
 * lets an edit reach a scene node by name, while the expected messages give that node's place as a
 * path of indexes. The last test runs the built program on a broken copy and reads its output and
 * exit status through a pipe.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/ShippedData.h"
#include "../support/ShippedDataCopy.h"
#include "content/GameContent.h"
#include "engine/World.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testsupport::ShippedDataCopy;

// The node named `name` anywhere below `node`, or nullptr.
json* FindNode(json& node, const std::string& name) {
    // The is_object check has to come first, because value() throws on anything that is not an
    // object. A node without a name compares as the empty string and so does not match a real
    // name.
    if (node.is_object() && node.value("name", "") == name) {
        return &node;
    }
    if (node.is_object() && node.contains("children")) {
        // The search goes depth first and stops at the first match, so with duplicate names the
        // earlier branch wins. The result points into the caller's document: edits through it
        // change that document, and it must not be used after the surrounding arrays are resized.
        for (json& child : node["children"]) {
            if (json* found = FindNode(child, name)) {
                return found;
            }
        }
    }
    // The edits in the tables dereference the result directly, so a name they pass has to exist in
    // the shipped file.
    return nullptr;
}

// What loading the copy stops with, or "" when it loads.
std::string LoadError(const ShippedDataCopy& data) {
    // Locals are destroyed in reverse order, so the world exists during the load and is still
    // there when the loaded content is released.
    engine::World world;
    auto loaded = content::GameContent::Load(data.Dir().string());
    return loaded ? "" : loaded.ErrorMessage();
}

// One change to one shipped file, and the message the load must stop with.
struct Broken {
    const char* name;
    const char* file;
    std::function<void(json&)> change;
    const char* message;
};

void ExpectEachRefused(const std::vector<Broken>& cases) {
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own copy, so one edit cannot hide or cause the error of the next.
        ShippedDataCopy data;
        data.Edit(c.file, c.change);
        // The comparison is for equality, so a changed word, index or number format in a message
        // fails the case. A copy that loads gives the empty string and fails too.
        EXPECT_EQ(LoadError(data), c.message);
    }
}

TEST(DataFiles, ShippedFilesLoadWithWhatTheLevelFlowNeeds) {
    auto loaded = testsupport::ShippedContent();
    ASSERT_TRUE(loaded);
    const content::GameContent& c = *loaded;
    EXPECT_EQ(c.levels.size(), 30u);
    EXPECT_EQ(c.arenas.size(), 3u);
    EXPECT_EQ(c.levelDotNames.size(), 5u);
    EXPECT_EQ(c.keyIconNames.size(), 3u);
    EXPECT_FALSE(c.canTest) << "a shipped build must not start on a test level";
    EXPECT_FLOAT_EQ(c.fadeTime, 1.0f);
    for (size_t i = 0; i < c.levels.size(); ++i) {
        const core::LevelProperties& l = c.levels[i];
        // The level bounds of all three bands are checked, even those a level may not field, such
        // as the Boss band of a level that is not a boss level.
        for (const core::LevelsData* band : {&l.MeleePlayer, &l.ProjectilePlayer, &l.Boss}) {
            EXPECT_LE(band->MinLevel, band->MaxLevel) << "level " << i;
        }
    }
}

// The level list is tuned as a curve: a boss every fifth level, and enemy budgets that never
// shrink from one level to the next, so a later level is never an easier one. The first level
// is the tutorial's battle: weakest melee units only, which the tutorial's merged unit beats.
TEST(DataFiles, ShippedLevelsRiseWithABossEveryFifthLevel) {
    auto loaded = testsupport::ShippedContent();
    ASSERT_TRUE(loaded);
    const std::vector<core::LevelProperties>& levels = loaded->levels;
    // With an empty list the loop would check nothing and levels[0] further down would be read out
    // of bounds.
    ASSERT_FALSE(levels.empty());
    for (size_t i = 0; i < levels.size(); ++i) {
        // Indexes start at 0, so the fifth level is index 4 and the next boss is index 9. With 30
        // levels the last boss is index 29, the final level.
        EXPECT_EQ(levels[i].IsBossLevel, i % 5 == 4) << "level " << i;
        // The first level has no predecessor, and i - 1 would wrap round because i is unsigned.
        if (i == 0) {
            continue;
        }
        const core::LevelProperties& a = levels[i - 1];
        const core::LevelProperties& b = levels[i];
        // Equal budgets pass, so a plateau is allowed and only a drop fails. Comparing neighbours
        // is enough to cover the whole list. The Boss band is compared on every level, so its
        // budget must not fall on the levels between bosses either.
        EXPECT_LE(a.MeleePlayer.MaxHealth, b.MeleePlayer.MaxHealth) << "level " << i;
        EXPECT_LE(a.ProjectilePlayer.MaxHealth, b.ProjectilePlayer.MaxHealth) << "level " << i;
        EXPECT_LE(a.Boss.MaxHealth, b.Boss.MaxHealth) << "level " << i;
    }
    const core::LevelProperties& first = levels[0];
    EXPECT_FALSE(first.IsBossLevel);
    EXPECT_EQ(first.MeleePlayer.MinLevel, 0);
    // Together with the minimum of 0 this leaves only unit levels 0 and 1 for the first battle.
    // The checks below require a positive melee budget and no projectile budget.
    EXPECT_LE(first.MeleePlayer.MaxLevel, 1);
    EXPECT_GT(first.MeleePlayer.MaxHealth, 0);
    EXPECT_LE(first.ProjectilePlayer.MaxHealth, 0);
}

TEST(DataFiles, BrokenValuesStopLoadingWithFileFieldAndProblem) {
    // Most structural cases rename a node rather than remove it, so the tree stays well formed and
    // only the lookup by name fails. Names must match letter for letter: the load looks for
    // 'TouchFeild', and writing 'TouchField' is refused. The unknown_dot case works from the other
    // side, adding a name to levelDots that no node in the ui tree carries.
    ExpectEachRefused({
        {"band_upside_down", "levels.json",
         [](json& j) {
             // Both bounds are set, so the case does not depend on the shipped numbers. Each value
             // is acceptable alone; only the comparison of 5 with 2 fails, and it is reported on
             // MinLevel.
             j["levels"][3]["MeleePlayer"]["MinLevel"] = 5;
             j["levels"][3]["MeleePlayer"]["MaxLevel"] = 2;
         },
         "levels.json: levels[3].MeleePlayer.MinLevel: is 5, above MaxLevel 2"},
        {"empty_list", "levels.json", [](json& j) { j["levels"] = json::array(); },
         "levels.json: levels: the level list is empty; it needs at least one level"},
        {"list_is_object", "levels.json", [](json& j) { j["levels"] = json::object(); },
         "levels.json: levels: expected a list, found an object"},
        {"missing_field", "levels.json", [](json& j) { j["levels"][0].erase("IsBossLevel"); },
         "levels.json: levels[0].IsBossLevel: missing field"},
        {"fractional_health", "levels.json",
         [](json& j) { j["levels"][2]["Boss"]["MaxHealth"] = 1.5; },
         "levels.json: levels[2].Boss.MaxHealth: expected an integer, found a number"},
        {"negative_band", "levels.json",
         [](json& j) { j["levels"][7]["ProjectilePlayer"]["MinLevel"] = -1; },
         "levels.json: levels[7].ProjectilePlayer.MinLevel: must lie in [0, 1000], is -1"},
        {"no_enemy", "levels.json",
         [](json& j) {
             // Both budgets go to zero and the boss flag is cleared in one edit, while the Boss
             // band keeps its shipped values. No single field is at fault, so the message names
             // the level as a whole.
             j["levels"][1]["MeleePlayer"]["MaxHealth"] = 0;
             j["levels"][1]["ProjectilePlayer"]["MaxHealth"] = 0;
             j["levels"][1]["IsBossLevel"] = false;
         },
         "levels.json: levels[1]: the level gives the enemy no health budget, so it would field "
         "no unit"},
        {"level_id_text", "gameplay.json", [](json& j) { j["gameManager"]["LevelID"] = "seven"; },
         "gameplay.json: gameManager.LevelID: expected an integer, found a string"},
        {"can_test_number", "gameplay.json", [](json& j) { j["gameManager"]["CanTest"] = 1; },
         "gameplay.json: gameManager.CanTest: expected true or false, found an integer"},
        {"no_fail_screen", "gameplay.json",
         [](json& j) { (*FindNode(j["ui"], "FailScreen"))["name"] = "LoseScreen"; },
         "gameplay.json: ui: missing an object named 'FailScreen'"},
        {"no_touch_area", "gameplay.json",
         [](json& j) { (*FindNode(j["ui"], "TouchFeild"))["name"] = "TouchField"; },
         "gameplay.json: ui: missing an object named 'TouchFeild'"},
        {"unknown_dot", "gameplay.json", [](json& j) { j["levelDots"].push_back("Dot_9"); },
         "gameplay.json: ui: missing an object named 'Dot_9'"},
        {"no_fade_image", "gameplay.json",
         [](json& j) { (*FindNode(j["fader"]["node"], "FadeImage"))["name"] = "Black"; },
         "gameplay.json: fader: missing an object named 'FadeImage'"},
        {"fade_time_zero", "gameplay.json", [](json& j) { j["fader"]["fadeTime"] = 0; },
         "gameplay.json: fader.fadeTime: must lie in [0.01, 60], is 0"},
        {"no_arena", "gameplay.json", [](json& j) { j["arenas"] = json::array(); },
         "gameplay.json: arenas: needs at least one arena"},
        {"unbound_button", "gameplay.json",
         [](json& j) { (*FindNode(j["ui"], "Restart_Btn"))["button"]["onClick"] = "Retry"; },
         "gameplay.json: ui.children[5].children[1].button.onClick: no operation named 'Retry' "
         "to bind"},
    });
}

// Every file refuses what its loader does not read (a misspelt optional field would silently
// fall back to its default) and numbers no game value comes near.
TEST(DataFiles, UnknownFieldsAndNumbersOutOfRangeAreRefusedInEveryFile) {
    // Paths such as ui.children[5].children[1] fix the position of FailScreen as the sixth child
    // of ui and of Restart_Btn as its second child, so reordering the shipped tree changes these
    // texts. The integer 18446744073709551615 is the largest unsigned 64-bit value and would
    // become -1 if it were cast to a signed type. The value 1e308 still fits a double, so it
    // parses normally and it is the range check that stops it.
    ExpectEachRefused({
        {"levels_root", "levels.json", [](json& j) { j["level"] = 1; },
         "levels.json: level: unknown field"},
        {"levels_level", "levels.json", [](json& j) { j["levels"][2]["IsBoss"] = true; },
         "levels.json: levels[2].IsBoss: unknown field"},
        {"levels_band", "levels.json", [](json& j) { j["levels"][0]["Boss"]["MinHealth"] = 1; },
         "levels.json: levels[0].Boss.MinHealth: unknown field"},
        // Keys come from the file: shown escaped.
        {"levels_junk_key", "levels.json", [](json& j) { j["\x1b[31m\x7f"] = 1; },
         "levels.json: \\x1b[31m\\x7f: unknown field"},
        {"levels_wrapping_integer", "levels.json",
         [](json& j) { j["levels"][0]["Boss"]["MaxLevel"] = 18446744073709551615ull; },
         "levels.json: levels[0].Boss.MaxLevel: integer out of range"},
        {"units_root", "units.json", [](json& j) { j["giants"] = json::array(); },
         "units.json: giants: unknown field"},
        {"units_recipe", "units.json", [](json& j) { j["melee"][1]["damage"] = 3; },
         "units.json: melee[1].damage: unknown field"},
        {"units_projectile", "units.json",
         [](json& j) { j["projectile"][0]["projectile"]["colour"] = "red"; },
         "units.json: projectile[0].projectile.colour: unknown field"},
        {"units_textures", "units.json", [](json& j) { j["bodyTextures"]["boss"] = "x"; },
         "units.json: bodyTextures.boss: unknown field"},
        {"units_model_without_top", "units.json",
         [](json& j) { j["bosses"][0]["model"] = "giant"; },
         "units.json: bosses[0].model: no entry in modelTops for 'giant'"},
        {"units_huge_scale", "units.json", [](json& j) { j["melee"][0]["scale"] = 1e308; },
         "units.json: melee[0].scale: must lie in [-1000000, 1000000], is 1e+308"},
        {"physics_root", "physics.json", [](json& j) { j["gravity"] = -9.8; },
         "physics.json: gravity: unknown field"},
        {"physics_no_pairs", "physics.json", [](json& j) { j["collide"] = json::array(); },
         "physics.json: collide: needs at least one pair of colliding layers"},
        {"collection_root", "collection.json", [](json& j) { j["bosses"] = json::array(); },
         "collection.json: bosses: unknown field"},
        {"collection_record", "collection.json", [](json& j) { j["melee"][0]["Name"] = "x"; },
         "collection.json: melee[0].Name: unknown field"},
        {"particles_empty", "particles.json", [](json& j) { j["particleData"] = json::array(); },
         "particles.json: particleData: the list is empty; every effect the game plays would be "
         "missing"},
        {"splash_root", "splash.json", [](json& j) { j["intro"] = json::object(); },
         "splash.json: intro: unknown field"},
        {"splash_manager", "splash.json", [](json& j) { j["splash"]["manager"]["logo"] = "x"; },
         "splash.json: splash.manager.logo: unknown field"},
        {"splash_node", "splash.json", [](json& j) { j["splash"]["node"]["colour"] = "red"; },
         "splash.json: splash.node.colour: unknown field"},
        {"splash_negative_resolution", "splash.json",
         [](json& j) {
             // Only the width is bad here; the similar gameplay.json case below spoils only the
             // height, so between them both components are covered.
             j["splash"]["node"]["canvas"]["referenceResolution"] = {-1080, 1920};
         },
         "splash.json: splash.node.canvas.referenceResolution: needs a width and a height of at "
         "least 1"},
        {"gameplay_root", "gameplay.json", [](json& j) { j["shop"] = json::object(); },
         "gameplay.json: shop: unknown field"},
        {"gameplay_manager", "gameplay.json", [](json& j) { j["gameManager"]["LevelId"] = 1; },
         "gameplay.json: gameManager.LevelId: unknown field"},
        {"gameplay_grid_cell", "gameplay.json",
         [](json& j) { j["playerGrid"]["cells"][0]["size"] = 2; },
         "gameplay.json: playerGrid.cells[0].size: unknown field"},
        {"gameplay_tutorial_hand", "gameplay.json",
         [](json& j) { j["tutorial"]["hand"]["speed"] = 2; },
         "gameplay.json: tutorial.hand.speed: unknown field"},
        {"gameplay_node_component", "gameplay.json",
         [](json& j) { (*FindNode(j["ui"], "FailScreen"))["sound"] = "x"; },
         "gameplay.json: ui.children[5].sound: unknown field"},
        {"gameplay_button_field", "gameplay.json",
         [](json& j) { (*FindNode(j["ui"], "Restart_Btn"))["button"]["onclick"] = "x"; },
         "gameplay.json: ui.children[5].children[1].button.onclick: unknown field"},
        {"gameplay_far_position", "gameplay.json",
         [](json& j) {
             // Two components are fine and the third is not. The message names the whole position
             // field and the offending value, without the component's index.
             j["portal"]["position"] = {0, 0, 1e308};
         },
         "gameplay.json: portal.position: must lie in [-1000000, 1000000], is 1e+308"},
        {"gameplay_huge_size", "gameplay.json",
         [](json& j) {
             (*FindNode(j["ui"], "Restart_Btn"))["rect"]["size"] = {9223372036854775808.0, 10};
         },
         "gameplay.json: ui.children[5].children[1].rect.size: must lie in [-1000000, 1000000], "
         "is 9.22337e+18"},
        {"gameplay_negative_resolution", "gameplay.json",
         [](json& j) {
             // The canvas sits on the ui root itself, so the path has no children index.
             j["ui"]["canvas"]["referenceResolution"] = {1080, -1};
         },
         "gameplay.json: ui.canvas.referenceResolution: needs a width and a height of at least 1"},
    });
}

TEST(DataFiles, UnreadableFilesNameTheFile) {
    struct Case {
        const char* name;
        // The function gets the whole copy instead of parsed JSON, because these cases need text
        // that does not parse or a file that is not there.
        std::function<void(const ShippedDataCopy&)> breakIt;
        const char* message;
    };
    // A file that is present but malformed and a file that is absent have different messages. The
    // second case is complete except for one trailing comma, which strict JSON forbids.
    const Case cases[] = {
        {"truncated",
         [](const ShippedDataCopy& d) { d.WriteText("levels.json", R"({"levels": [{)"); },
         "levels.json: not valid JSON"},
        {"trailing_comma",
         [](const ShippedDataCopy& d) { d.WriteText("gameplay.json", R"({"gameManager": {},})"); },
         "gameplay.json: not valid JSON"},
        {"missing", [](const ShippedDataCopy& d) { d.Remove("gameplay.json"); },
         "gameplay.json: cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedDataCopy data;
        c.breakIt(data);
        EXPECT_EQ(LoadError(data), c.message);
    }
}

TEST(DataFiles, AByteOrderMarkBeforeAFileIsSkipped) {
    ShippedDataCopy data;
    std::ifstream in(data.Dir() / "levels.json");
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration. The whole file is in memory before the same path is rewritten below.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The three bytes are the UTF-8 byte order mark. The shipped text follows unchanged, so any
    // load error would come from the mark alone.
    data.WriteText("levels.json", "\xef\xbb\xbf" + text);
    EXPECT_EQ(LoadError(data), "");
}

TEST(DataFiles, TheProgramRefusesToStartOnBrokenData) {
    ShippedDataCopy data;
    // The same inverted band as in the table of broken values, so the program's output can be
    // searched for the same message.
    data.Edit("levels.json", [](json& j) {
        j["levels"][3]["MeleePlayer"]["MinLevel"] = 5;
        j["levels"][3]["MeleePlayer"]["MaxLevel"] = 2;
    });
    data.WriteText("play.script", "dump\n");
    // The save path lies inside the temporary copy and does not exist yet, which is what lets the
    // last check tell whether the program created it.
    fs::path prefs = data.Dir() / "prefs.db";
    // TOYFRONT_BINARY is a string literal macro, joined to its neighbours at compile time. The
    // leading assignment sets TOYFRONT_DATA for this one command. Single quotes keep paths with
    // spaces whole, though a path containing a single quote would end the quoting early. Standard
    // error is merged into standard output because popen in read mode captures only the latter.
    std::string command =
        "TOYFRONT_DATA='" + data.Dir().string() + "' '" TOYFRONT_BINARY "' script '" +
        (data.Dir() / "play.script").string() + "' --prefs '" + prefs.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    // fread returns 0 at the end of the output, which ends the loop. The buffer is not
    // null-terminated, so the count has to be passed to append. Reading to the end before closing
    // also keeps the program from blocking on a full pipe.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code; WEXITSTATUS has a meaning only once
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    // A substring search is used because the program may print other text around the message.
    EXPECT_NE(output.find("levels.json: levels[3].MeleePlayer.MinLevel: is 5, above MaxLevel 2"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("\"scene\""), std::string::npos) << "no state is printed";
    EXPECT_FALSE(fs::exists(prefs)) << "the save is not touched";
}

}  // namespace
