/*
 * Reads the data files, checks them against each other and turns them into lists, settings and
 * scene templates that later scene loads copy. Load first reads the JSON documents, then parses
 * them in order of dependence: the levels and units come before what is checked against them, and
 * the physics layers come before the grids and ground that are placed on them. LoadGameplay runs
 * last because it needs the rest, and it finishes by assembling a whole gameplay scene as a test.
 * Failures inside the parsers travel as engine::DataError and leave Load and LoadGameplay as error
 * results.
 */
#include "content/GameContent.h"

#include <algorithm>
#include <cstdlib>

#include "battle/GridBox.h"
#include "battle/GridController.h"
#include "content/GameplaySceneBuilder.h"
#include "content/LevelListLoader.h"
#include "content/NodeBuilder.h"
#include "content/SplashSceneBuilder.h"
#include "engine/SpriteRenderer.h"
#include "engine/data/DataError.h"
#include "engine/physics/BoxCollider.h"

namespace content {

// The position in the list is the layer number: with layers Default, Ground, Portal, "Portal"
// gives 2. A name that is not in the list gives 0, the same answer as "Default".
int GameContent::Layer(const std::string& name) const {
    auto it = std::find(layers.begin(), layers.end(), name);
    return it == layers.end() ? 0 : static_cast<int>(it - layers.begin());
}

void GameContent::LoadPhysics(GameContent& c, const engine::DataNode& root) {
    root.AllowOnly({"layers", "collide", "note"});
    for (const engine::DataNode& n : root.Array("layers")) {
        if (!n.Json().is_string() || n.Json().get<std::string>().empty()) {
            n.Fail("expected a layer name");
        }
        c.layers.push_back(n.Json().get<std::string>());
    }
    // LayerMask in the scene builder gives each layer index one bit of an int, so a 33rd layer
    // would have no bit.
    if (c.layers.empty() || c.layers.size() > 32) {
        root.Fail("layers", "needs between 1 and 32 layer names");
    }
    // Layer() answers 0 for a name it does not know, so index 0 has to be the general layer; any
    // other name here would collect the objects whose layer is missing.
    if (c.layers[0] != "Default") {
        root.Fail("layers", "layer 0 must be \"Default\"");
    }
    auto known = [&](const std::string& name) {
        return std::find(c.layers.begin(), c.layers.end(), name) != c.layers.end();
    };
    for (const engine::DataNode& pair : root.Array("collide")) {
        const nlohmann::json& j = pair.Json();
        if (!j.is_array() || j.size() != 2 || !j[0].is_string() || !j[1].is_string()) {
            pair.Fail("expected a pair of layer names");
        }
        // Both names of the pair are held against the list filled above, which is why "layers" has
        // to be read before "collide".
        for (const auto& name : {j[0].get<std::string>(), j[1].get<std::string>()}) {
            if (!known(name)) {
                pair.Fail("unknown layer '" + name + "'");
            }
        }
        c.collidingLayers.emplace_back(j[0].get<std::string>(), j[1].get<std::string>());
    }
    // With no pair colliding, units pass through each other and never reach the portal.
    if (c.collidingLayers.empty()) {
        root.Fail("collide", "needs at least one pair of colliding layers");
    }
}

// A grid: cells in search order, each a "GridPoint" with a floor marker and a collider that
// the touch ray meets.
static std::unique_ptr<engine::SceneObject> LoadGrid(const GameContent& c,
                                                     const engine::DataNode& n) {
    n.AllowOnly({"name", "position", "cellSize", "marker", "cells"});
    auto grid = engine::SceneObject::Create(n.String("name"));
    grid->GetTransform().SetLocalPosition(n.Vec3("position"));
    auto& controller = grid->AddComponent<battle::GridController>();
    float cell = n.FloatIn("cellSize", 0.1f, 20);
    engine::DataNode marker = n.Child("marker");
    marker.AllowOnly({"sprite", "color"});
    std::vector<std::string> names;
    for (const engine::DataNode& cn : n.Array("cells")) {
        cn.AllowOnly({"name", "position"});
        std::string name = cn.String("name");
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            cn.Fail("name", "'" + name + "' is used twice; cell names key the save");
        }
        names.push_back(name);
        engine::SceneObject& cellObject = grid->AddChild(engine::SceneObject::Create(name));
        cellObject.SetTag("GridPoint");
        // The layer number is resolved now and stored in the template, so the physics file must
        // already be loaded when a grid is built.
        cellObject.SetLayer(c.Layer("GridPoint"));
        cellObject.GetTransform().SetLocalPosition(cn.Vec3("position"));
        auto& box = cellObject.AddComponent<battle::GridBox>();
        auto& sprite = cellObject.AddComponent<engine::SpriteRenderer>();
        sprite.sprite = marker.String("sprite");
        sprite.color = marker.Color("color");
        // The marker is 5% smaller than its cell and leaves a visible gap: a cell size of 2 gives
        // a marker of 1.9. The collider below keeps the full 2, so cells spaced by their size
        // leave no strip that the touch ray could fall through.
        sprite.size = {cell * 0.95f, cell * 0.95f};
        auto& collider = cellObject.AddComponent<engine::BoxCollider>();
        collider.size = {cell, 0.1f, cell};
        box.SpriteBox = &sprite;
        // The order of the file's cells becomes the order of Grid, so moving a cell in the data
        // changes its index, and index 5 has a meaning of its own (see the check below).
        controller.Grid.emplace_back(&box);
    }
    if (controller.Grid.size() < 6) {
        n.Fail("cells", "a grid needs at least six cells (index 5 is where a boss stands)");
    }
    return grid;
}

// The first file that cannot be read ends the load, before anything is parsed. The parsing then
// runs in one try block, so the content is handed out only when every step has succeeded; on
// failure the shared pointer drops the half-filled object.
engine::Result<std::shared_ptr<GameContent>> GameContent::Load(const std::string& dataDir) {
    auto c = std::make_shared<GameContent>();
    engine::Result<nlohmann::json> levelsJson =
        engine::DataNode::ReadFile(dataDir + "/levels.json");
    if (!levelsJson) {
        return engine::Error{levelsJson.ErrorMessage()};
    }
    engine::Result<nlohmann::json> gameplayJson =
        engine::DataNode::ReadFile(dataDir + "/gameplay.json");
    if (!gameplayJson) {
        return engine::Error{gameplayJson.ErrorMessage()};
    }
    engine::Result<nlohmann::json> unitsJson = engine::DataNode::ReadFile(dataDir + "/units.json");
    if (!unitsJson) {
        return engine::Error{unitsJson.ErrorMessage()};
    }
    engine::Result<nlohmann::json> physicsJson =
        engine::DataNode::ReadFile(dataDir + "/physics.json");
    if (!physicsJson) {
        return engine::Error{physicsJson.ErrorMessage()};
    }
    engine::Result<nlohmann::json> soundsJson =
        engine::DataNode::ReadFile(dataDir + "/sounds.json");
    if (!soundsJson) {
        return engine::Error{soundsJson.ErrorMessage()};
    }
    engine::Result<nlohmann::json> particlesJson =
        engine::DataNode::ReadFile(dataDir + "/particles.json");
    if (!particlesJson) {
        return engine::Error{particlesJson.ErrorMessage()};
    }
    engine::Result<nlohmann::json> collectionJson =
        engine::DataNode::ReadFile(dataDir + "/" + CollectionLoader::FileName);
    if (!collectionJson) {
        return engine::Error{collectionJson.ErrorMessage()};
    }
    engine::Result<nlohmann::json> adsJson =
        engine::DataNode::ReadFile(dataDir + "/" + AdBlockerSettingsLoader::FileName);
    if (!adsJson) {
        return engine::Error{adsJson.ErrorMessage()};
    }
    engine::Result<nlohmann::json> splashJson =
        engine::DataNode::ReadFile(dataDir + "/" + c->splashFile);
    if (!splashJson) {
        return engine::Error{splashJson.ErrorMessage()};
    }
    // Moved into the content before it is parsed, because the splash scene is built from this copy
    // again at later loads, after the locals of this function are gone.
    c->splashJson = std::move(*splashJson);
    try {
        // Kept as a named node because CheckLevels reports a level that does not fit the units
        // against this same file.
        engine::DataNode levelsRoot("levels.json", *levelsJson);
        c->levels = LevelListLoader::Load(levelsRoot);
        c->units = UnitCatalogueData::Load(engine::DataNode("units.json", *unitsJson));
        c->units.CheckLevels(c->levels, levelsRoot);
        LoadPhysics(*c, engine::DataNode("physics.json", *physicsJson));
        c->sounds = SoundCatalogueLoader::Load(engine::DataNode("sounds.json", *soundsJson));
        c->particles =
            ParticleCatalogueLoader::Load(engine::DataNode("particles.json", *particlesJson));
        // Takes the unit catalogue loaded above: the length of each collection family is compared
        // with its number of levels.
        c->collection = CollectionLoader::Load(
            engine::DataNode(CollectionLoader::FileName, *collectionJson), c->units);
        c->adBlocker = AdBlockerSettingsLoader::Load(
            engine::DataNode(AdBlockerSettingsLoader::FileName, *adsJson));
        // The builder makes the catalogue and the templates together. The catalogue's entries
        // point at the templates, so both go into the same content and the templates have to live
        // as long as the catalogue is used.
        UnitTemplateBuilder units(c->units);
        c->catalogue = units.Build();
        c->unitTemplates = units.TakeTemplates();
        (void)SplashSceneBuilder::BuildRootFromFile(engine::DataNode(c->splashFile, c->splashJson));
    } catch (const engine::DataError& e) {
        return engine::Error{e.what()};
    }
    // Outside the try block because LoadGameplay catches its own errors. It comes last: it reads
    // the layers, and its trial scene uses the sounds, particles, collection, ad-blocker settings
    // and unit catalogue.
    if (engine::Status s = LoadGameplay(*c, std::move(*gameplayJson)); !s) {
        return engine::Error{s.ErrorMessage()};
    }
    return c;
}

engine::Status GameContent::LoadGameplay(GameContent& content, nlohmann::json gameplay) {
    GameContent* c = &content;
    c->gameplayJson = std::move(gameplay);
    // The loops below append, so without clearing, a second gameplay file would add its arenas,
    // cameras, dots and keys to those of the first. The single templates need no clearing, since
    // assigning a new one frees the old.
    c->arenas.clear();
    c->cameras.clear();
    c->levelDotNames.clear();
    c->keyIconNames.clear();
    try {
        engine::DataNode g(c->gameplayFile, c->gameplayJson);
        g.AllowOnly({"gameManager",
                     "arenas",
                     "levelDots",
                     "keyIcons",
                     "cameras",
                     "confetti",
                     "ui",
                     "fader",
                     "ads",
                     "playerGrid",
                     "enemyGrid",
                     "portal",
                     "enemyFinishPoint",
                     "ground",
                     "newUnlock",
                     "playerController",
                     "placementHighlight",
                     "xRewardPanel",
                     "coinTexts",
                     "coinCounters",
                     "collection",
                     "tutorial",
                     "battleSpeed",
                     "bossBar",
                     "coinFlyOut",
                     "settingsPanel",
                     "levelLabel",
                     "adBlocker",
                     "rating",
                     "store",
                     "crossPromo",
                     "inGameAd",
                     "privacyPolicyButton"});
        // The builder holds a pointer to this table, so the table is a named local that lives as
        // long as the builder does.
        NodeBuilder::Operations operations = GameplaySceneBuilder::Operations();
        NodeBuilder nodes(&operations);
        engine::DataNode gm = g.Child("gameManager");
        gm.AllowOnly({"CanTest", "LevelID"});
        c->canTest = gm.Bool("CanTest");
        c->levelId = gm.IntIn("LevelID", 1, 100000);
        for (const engine::DataNode& a : g.Array("arenas")) {
            c->arenas.push_back(nodes.Build(a));
        }
        if (c->arenas.empty()) {
            g.Fail("arenas", "needs at least one arena");
        }
        for (const engine::DataNode& cam : g.Array("cameras")) {
            c->cameras.push_back(nodes.Build(cam));
        }
        c->confetti = nodes.Build(g.Child("confetti"));
        c->ui = nodes.Build(g.Child("ui"));
        engine::DataNode fader = g.Child("fader");
        fader.AllowOnly({"fadeTime", "node"});
        c->fadeTime = fader.FloatIn("fadeTime", 0.01f, 60);
        c->fader = nodes.Build(fader.Child("node"));
        engine::DataNode ads = g.Child("ads");
        ads.AllowOnly({"adLoadingDuration", "node"});
        c->adLoadingDuration = ads.FloatIn("adLoadingDuration", 0, 60);
        c->ads = nodes.Build(ads.Child("node"));
        for (const engine::DataNode& d : g.Array("levelDots")) {
            // An entry that is not text and an entry with no name end in the same failure,
            // reported at the entry itself.
            c->levelDotNames.push_back(d.Json().is_string() ? d.Json().get<std::string>() : "");
            if (c->levelDotNames.back().empty()) {
                d.Fail("expected the name of a dot");
            }
        }
        for (const engine::DataNode& k : g.Array("keyIcons")) {
            c->keyIconNames.push_back(k.Json().is_string() ? k.Json().get<std::string>() : "");
            if (c->keyIconNames.back().empty()) {
                k.Fail("expected the name of a key icon");
            }
        }
        c->ground = nodes.Build(g.Child("ground"));
        // The ground and the portal get their physics layers by fixed names here; an unknown name
        // would leave them on layer 0.
        c->ground->SetLayer(c->Layer("Ground"));
        c->playerGrid = LoadGrid(*c, g.Child("playerGrid"));
        c->enemyGrid = LoadGrid(*c, g.Child("enemyGrid"));
        c->portal = nodes.Build(g.Child("portal"));
        c->portal->SetLayer(c->Layer("Portal"));
        c->enemyFinishPoint = nodes.Build(g.Child("enemyFinishPoint"));
        // Wire a throwaway copy once, so a missing object stops the game now and not at the
        // first scene load.
        (void)GameplaySceneBuilder::BuildRoots(*c);
    } catch (const engine::DataError& e) {
        return engine::Error{e.what()};
    }
    return engine::Status::Success();
}

}  // namespace content
