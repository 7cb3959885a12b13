// One data file's loader from bytes (the file is TOYFRONT_FUZZ_FILE). Only that loader runs
// for each input; the shipped files it checks against are loaded once. Loading the whole data
// folder for every input (and synthesizing every sound) held these targets below a hundred
// inputs a second. A broken file must end in a DataError: anything else escaping is a crash.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/DesktopConfig.h"
#include "content/CollectionLoader.h"
#include "content/GameContent.h"
#include "content/LevelListLoader.h"
#include "content/ParticleCatalogueLoader.h"
#include "content/SoundCatalogueLoader.h"
#include "content/SplashSceneBuilder.h"
#include "content/TestAdSettingsLoader.h"
#include "content/UnitCatalogueData.h"
#include "content/UnitTemplateBuilder.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"
#include "render/IconLibrary.h"
#include "render/ModelData.h"

namespace {

using engine::DataNode;
using nlohmann::json;

// What the loaders check a file against: the shipped files, loaded once.
struct Shipped {
    engine::World world;
    std::shared_ptr<content::GameContent> content;
    // The raw JSON is kept beside the loaded content because two entries below wrap it in a
    // DataNode: units.json is checked against the levels, and icons.json is loaded against the
    // units.
    json levels;
    json units;

    Shipped() {
        const char* env = std::getenv("TOYFRONT_DATA");
        // An empty TOYFRONT_DATA counts as unset, so the compiled-in directory is used then too.
        const std::string dir = env && *env ? env : TOYFRONT_DATA_DIR;
        auto loaded = content::GameContent::Load(dir);
        if (!loaded) {
            std::fprintf(stderr, "the shipped data does not load: %s\n",
                         loaded.ErrorMessage().c_str());
            // Nothing can be checked without the shipped files, so the process stops before the
            // first input, with the reason printed.
            std::abort();
        }
        content = *loaded;
        levels = *DataNode::ReadFile(dir + "/levels.json");
        units = *DataNode::ReadFile(dir + "/units.json");
    }
};

// The first call loads the files and later calls return the same object, so an entry that changed
// it would carry one input's effects into the next.
Shipped& Data() {
    static Shipped shipped;
    return shipped;
}

using Loader = std::function<void(const std::string& text, const json& parsed)>;

// Each entry receives both forms of the input: desktop.json and models.json parse the text
// themselves, the others start from the parsed JSON. Results are thrown away, as the run looks
// only at what escapes.
const std::map<std::string, Loader>& Loaders() {
    static const std::map<std::string, Loader> loaders = {
        {"levels.json",
         [](const std::string&, const json& j) {
             DataNode root("levels.json", j);
             auto levels = content::LevelListLoader::Load(root);
             // Fuzzed levels are checked against the shipped units; the units.json entry does the
             // reverse, so one side of the pair is known to load.
             Data().content->units.CheckLevels(levels, root);
         }},
        {"units.json",
         [](const std::string&, const json& j) {
             auto units = content::UnitCatalogueData::Load(DataNode("units.json", j));
             units.CheckLevels(Data().content->levels, DataNode("levels.json", Data().levels));
             // Building the templates carries values that passed the loader and the level check
             // one stage further.
             content::UnitTemplateBuilder templates(units);
             (void)templates.Build();
         }},
        {"physics.json",
         [](const std::string&, const json& j) {
             // A fresh object takes the values, so the shared shipped content keeps its own
             // physics.
             content::GameContent c;
             content::GameContent::LoadPhysics(c, DataNode("physics.json", j));
         }},
        {"sounds.json",
         [](const std::string&, const json& j) {
             (void)content::SoundCatalogueLoader::Load(DataNode("sounds.json", j), false);
         }},
        {"particles.json",
         [](const std::string&, const json& j) {
             (void)content::ParticleCatalogueLoader::Load(DataNode("particles.json", j));
         }},
        {"collection.json",
         [](const std::string&, const json& j) {
             (void)content::CollectionLoader::Load(DataNode("collection.json", j),
                                                   Data().content->units);
         }},
        {"splash.json",
         [](const std::string&, const json& j) {
             (void)content::SplashSceneBuilder::BuildRootFromFile(DataNode("splash.json", j));
         }},
        {"gameplay.json",
         [](const std::string&, const json& j) {
             (void)content::GameContent::LoadGameplay(*Data().content, j);
         }},
        {"desktop.json",
         [](const std::string& text, const json&) {
             (void)app::DesktopConfig::Parse("desktop.json", text);
         }},
        {"icons.json",
         [](const std::string&, const json& j) {
             (void)render::IconLibrary::Load(DataNode("icons.json", j),
                                             DataNode("units.json", Data().units));
         }},
        {"models.json", [](const std::string& text,
                           const json&) { (void)render::ModelData::Parse("models.json", text); }},
        {"ads.json",
         [](const std::string&, const json& j) {
             (void)content::TestAdSettingsLoader::Load(DataNode("ads.json", j));
         }},
    };
    return loaders;
}

}  // namespace

// libFuzzer calls this once before the first input, which keeps the slow load out of the time of
// any input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)Data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The lookup happens once. A TOYFRONT_FUZZ_FILE that names no entry makes at() throw
    // std::out_of_range outside the try block below, which ends the run at the first input.
    static const Loader& load = Loaders().at(TOYFRONT_FUZZ_FILE);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // With exceptions turned off, bad JSON comes back as a discarded value. Such input stops here,
    // also for the two entries that read the raw text.
    const json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        return 0;
    }
    engine::LogCapture log;
    try {
        load(text, parsed);
    } catch (const engine::DataError&) {
        // A broken file, reported as such.
    }
    return 0;
}
