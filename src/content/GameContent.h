#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/AdBlockerSettingsLoader.h"
#include "content/CollectionLoader.h"
#include "content/ParticleCatalogueLoader.h"
#include "content/SoundCatalogueLoader.h"
#include "content/UnitCatalogueData.h"
#include "content/UnitTemplateBuilder.h"
#include "core/LevelProperties.h"
#include "engine/Result.h"
#include "engine/SceneObject.h"

namespace content {

// Everything the data files hold, read and checked once at start-up: the level list, the
// templates of the gameplay scene's objects and their tuning values. Its templates are scene
// objects, whose handles live in the loading thread's table: a thread plays only content it
// loaded itself.
class GameContent {
public:
    // Reads every data file under dataDir; the error names the file, the field and the problem.
    static engine::Result<std::shared_ptr<GameContent>> Load(const std::string& dataDir);
    // The gameplay file's part, on content whose other files are loaded: replaces what an
    // earlier gameplay file gave. For tools that try one file over and over.
    static engine::Status LoadGameplay(GameContent& content, nlohmann::json gameplay);
    // The physics file's layers and colliding pairs; throws engine::DataError.
    static void LoadPhysics(GameContent& content, const engine::DataNode& root);

    std::vector<core::LevelProperties> levels;
    UnitCatalogueData units;
    // Physics layers by index, and the pairs of layers that collide.
    std::vector<std::string> layers;
    std::vector<std::pair<std::string, std::string>> collidingLayers;
    bool canTest = false;
    int levelId = 1;
    float fadeTime = 1.0f;
    float adLoadingDuration = 1.0f;
    std::vector<std::string> levelDotNames;
    std::vector<std::string> keyIconNames;

    // Templates: never live, copied into each load of the gameplay scene.
    std::vector<std::unique_ptr<engine::SceneObject>> arenas;
    std::vector<std::unique_ptr<engine::SceneObject>> cameras;
    std::unique_ptr<engine::SceneObject> confetti;
    std::unique_ptr<engine::SceneObject> ui;
    std::unique_ptr<engine::SceneObject> fader;
    std::unique_ptr<engine::SceneObject> ads;
    std::unique_ptr<engine::SceneObject> ground;
    std::unique_ptr<engine::SceneObject> playerGrid;
    std::unique_ptr<engine::SceneObject> enemyGrid;
    std::unique_ptr<engine::SceneObject> portal;
    std::unique_ptr<engine::SceneObject> enemyFinishPoint;

    // The catalogue entries, pointing at unit templates kept alive here.
    UnitTemplateBuilder::Catalogue catalogue;
    std::vector<std::unique_ptr<engine::SceneObject>> unitTemplates;

    // The sound file: recipes, their clips (synthesized once, at load) and the catalogue.
    SoundCatalogueLoader::Catalogue sounds;

    // The effect file: one template per effect kind and the particle manager's catalogue.
    ParticleCatalogueLoader::Catalogue particles;

    // The collection file: the records of the collection panel's cards.
    CollectionLoader::Collection collection;

    // The ads file's section for the ad-blocker detector.
    AdBlockerSettingsLoader::Settings adBlocker;

    // Index of a physics layer by name (as the physics setup defines them), 0 when unknown.
    int Layer(const std::string& name) const;

    // The gameplay file, for checks that report against it.
    std::string gameplayFile = "gameplay.json";
    nlohmann::json gameplayJson;

    // The splash file; the splash scene is built from it afresh at each load.
    std::string splashFile = "splash.json";
    nlohmann::json splashJson;
};

}  // namespace content
