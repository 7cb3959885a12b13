/*
 * Checks the sound catalogue from two sides: the shipped sounds.json must give audible, in-range
 * clips for the listed sound kinds, and damaged copies of it must be refused with an exact
 * message. The damaged cases edit the parsed JSON in memory and pass it straight to the loader.
 * The last test instead writes broken files to a copied data directory and loads them through
 * GameContent, so file reading and JSON parsing are covered too. Messages are compared whole, so
 * rewording one in the loader means changing it here.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "../support/ShippedData.h"
#include "../support/ShippedDataCopy.h"
#include "content/GameContent.h"
#include "content/SoundCatalogueLoader.h"
#include "engine/World.h"
#include "engine/data/DataError.h"

namespace {

namespace fs = std::filesystem;
using content::SoundCatalogueLoader;
using nlohmann::json;
using services::SoundType;

json ShippedSounds() {
    return testsupport::ShippedJson("sounds.json");
}

// Gives the loader's message for these contents, or empty text when they load, so one comparison
// covers both success and failure.
std::string SoundLoadError(const json& file) {
    return testsupport::LoadError<SoundCatalogueLoader>("sounds.json", file);
}

TEST(SoundCatalogue, ShippedFileServesEveryKindTheGameRequests) {
    SoundCatalogueLoader::Catalogue c =
        SoundCatalogueLoader::Load(engine::DataNode("sounds.json", ShippedSounds()));
    for (SoundType kind :
         {SoundType::BG, SoundType::BtnClick, SoundType::Spawn, SoundType::merge, SoundType::Hit,
          SoundType::Exposion, SoundType::Sucess, SoundType::Fail}) {
        SCOPED_TRACE(services::SoundTypeName(kind));
        auto entry = std::find_if(c.soundData.begin(), c.soundData.end(),
                                  [&](const services::SoundClass& e) { return e.Type == kind; });
        // Has to be an assertion that stops the test: find_if returns end() when no entry has this
        // kind, and the next lines dereference the iterator.
        ASSERT_NE(entry, c.soundData.end());
        EXPECT_TRUE(entry->canSound);
        for (const auto& clip : entry->clip) {
            ASSERT_NE(clip, nullptr);
            // Starts again for each clip, so a loud clip cannot hide a silent one in the same
            // entry.
            float peak = 0;
            for (float s : clip->Samples()) {
                // Stops at the first sample outside [-1, 1]; a clip holds many samples, and going
                // on could print a failure for each of them.
                ASSERT_LE(std::abs(s), 1.0f);
                peak = std::max(peak, std::abs(s));
            }
            EXPECT_GT(peak, 0.05f) << clip->Name() << " is all but silent";
        }
    }
    // The music must repeat without a gap; its recipe says it loops.
    auto bg = std::find_if(c.soundData.begin(), c.soundData.end(),
                           [](const services::SoundClass& e) { return e.Type == SoundType::BG; });
    // Dereferencing bg without a check is fine here, because BG is among the kinds asserted above
    // and a missing entry would already have ended the test.
    for (const auto& clip : bg->clip) {
        auto recipe = std::find_if(c.recipes.begin(), c.recipes.end(),
                                   [&](const auto& r) { return r.name == clip->Name(); });
        ASSERT_NE(recipe, c.recipes.end());
        EXPECT_TRUE(recipe->loop) << clip->Name();
        // A looping clip has to be as long as its recipe says, within 0.1 ms; a tail left past
        // that length would shift each repeat.
        EXPECT_NEAR(clip->Duration(), recipe->length, 1e-4);
    }
    // Clips are made once and shared by every entry that names them.
    EXPECT_EQ(c.Clip("hit1").get(), c.Clip("hit1").get());
    // Equal counts mean that a recipe named by several entries adds no second clip, and that a
    // recipe named by none still has its clip.
    EXPECT_EQ(c.clips.size(), c.recipes.size());
}

// Makes one edit per case and expects the file name, the path of the field and the problem, joined
// by colons. Array positions count from zero, so an edit to the third entry is reported as
// soundData[2].
TEST(SoundCatalogue, BrokenValuesStopLoadingWithFileFieldAndProblem) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message;
    };
    // The edits rely on names and positions in the shipped file, such as the click, bgTune and
    // mergeChime recipes. Indexing a mutable json object with an absent key creates it, so after a
    // recipe is renamed the edit would build a new, incomplete one and the message would differ.
    // Some values are tied to the file as well: bgTune is 8 s long, so a phrase moved to start at
    // 9 s lies beyond its end.
    const Case cases[] = {
        {"unknown kind", [](json& j) { j["soundData"][2]["Type"] = "Hitt"; },
         "sounds.json: soundData[2].Type: unknown sound kind 'Hitt'"},
        {"kind by number", [](json& j) { j["soundData"][2]["Type"] = 2; },
         "sounds.json: soundData[2].Type: expected a string, found an integer"},
        {"entry without clips", [](json& j) { j["soundData"][0]["clip"] = json::array(); },
         "sounds.json: soundData[0].clip: an entry needs at least one clip"},
        {"entry missing its clips", [](json& j) { j["soundData"][0].erase("clip"); },
         "sounds.json: soundData[0].clip: missing field"},
        {"clip without a recipe", [](json& j) { j["soundData"][1]["clip"][0] = "clack"; },
         "sounds.json: soundData[1].clip[0]: no recipe named 'clack'"},
        {"clip not a name", [](json& j) { j["soundData"][1]["clip"][0] = 3; },
         "sounds.json: soundData[1].clip[0]: expected the name of a recipe"},
        {"catalogue missing", [](json& j) { j.erase("soundData"); },
         "sounds.json: soundData: missing field"},
        {"frequency below hearing",
         [](json& j) { j["recipes"]["click"]["tones"][0]["frequency"] = 5; },
         "sounds.json: recipes.click.tones[0].frequency: must lie in [20, 20000], is 5"},
        {"unknown wave", [](json& j) { j["recipes"]["click"]["tones"][0]["wave"] = "sinus"; },
         "sounds.json: recipes.click.tones[0].wave: unknown wave 'sinus' (sine, square, saw, "
         "triangle or noise)"},
        {"sustain above 1",
         [](json& j) { j["recipes"]["click"]["tones"][0]["envelope"]["sustain"] = 2; },
         "sounds.json: recipes.click.tones[0].envelope.sustain: must lie in [0, 1], is 2"},
        {"negative length", [](json& j) { j["recipes"]["click"]["tones"][0]["length"] = -1; },
         "sounds.json: recipes.click.tones[0].length: must lie in [0.001, 30], is -1"},
        {"misspelt field", [](json& j) { j["recipes"]["click"]["tones"][0]["lenght"] = 1; },
         "sounds.json: recipes.click.tones[0].lenght: unknown field"},
        {"recipe without tones", [](json& j) { j["recipes"]["click"].erase("tones"); },
         "sounds.json: recipes.click: needs at least one tone or phrase"},
        {"loop without length", [](json& j) { j["recipes"]["bgTune"].erase("length"); },
         "sounds.json: recipes.bgTune.loop: a looping recipe needs its length, or it could not "
         "repeat in time"},
        {"tone after the end", [](json& j) { j["recipes"]["bgTune"]["phrases"][0]["start"] = 9; },
         "sounds.json: recipes.bgTune.length: is 8 s, but a tone starts at 9 s"},
        {"unknown note",
         [](json& j) { j["recipes"]["mergeChime"]["phrases"][0]["notes"] = "C5 H5"; },
         "sounds.json: recipes.mergeChime.phrases[0].notes: unknown note 'H5' in 'H5'"},
        {"tempo zero", [](json& j) { j["recipes"]["mergeChime"]["phrases"][0]["tempo"] = 0; },
         "sounds.json: recipes.mergeChime.phrases[0].tempo: must lie in [20, 600], is 0"},
        {"source too loud", [](json& j) { j["sources"]["BgSound"]["volume"] = 2; },
         "sounds.json: sources.BgSound.volume: must lie in [0, 1], is 2"},
    };
    // The untouched file must load first; otherwise a fault already in it could be reported in
    // place of the one a case puts in.
    ASSERT_EQ(SoundLoadError(ShippedSounds()), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps the edits from piling up, so the message can only come
        // from this case's change.
        json file = ShippedSounds();
        c.change(file);
        EXPECT_EQ(SoundLoadError(file), c.message);
    }
}

// The game does not start on a missing or broken sound file, and says which file it was.
TEST(SoundCatalogue, GameContentStopsOnABrokenSoundFile) {
    // The cases overwrite and delete files, so they work on a copy and leave the shipped data as
    // it is for the other tests.
    testsupport::ShippedDataCopy data;
    const fs::path& dir = data.Dir();
    engine::World world;
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* message;
    };
    // The directory is not restored between cases. Each one therefore sets the whole state of
    // sounds.json, by rewriting it from the start or removing it, and does not depend on what the
    // case before left behind.
    const Case cases[] = {
        {"unknown kind",
         [&] {
             json j = ShippedSounds();
             j["soundData"][0]["Type"] = "Music";
             // The stream is a temporary, destroyed at the end of the statement, which flushes and
             // closes the file before Load reads it.
             std::ofstream(dir / "sounds.json", std::ios::trunc) << j.dump();
         },
         "sounds.json: soundData[0].Type: unknown sound kind 'Music'"},
        {"not JSON",
         [&] { std::ofstream(dir / "sounds.json", std::ios::trunc) << "{ \"recipes\": "; },
         "sounds.json: not valid JSON"},
        {"missing", [&] { fs::remove(dir / "sounds.json"); }, "sounds.json: cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        auto loaded = content::GameContent::Load(dir.string());
        // Stops here if the load succeeded, since there would be no error message to compare.
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.ErrorMessage(), c.message);
    }
}

}  // namespace
