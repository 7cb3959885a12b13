#include "content/GameplaySceneBuilder.h"

#include "battle/CharacterEvolution.h"
#include "battle/GridController.h"
#include "battle/PlayerController.h"
#include "content/GameContent.h"
#include "core/GameManager.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "monetization/AdsUtility.h"
#include "monetization/FakeRating.h"
#include "services/SceneFader.h"
#include "services/SoundManager.h"
#include "ui/KeyBar.h"
#include "ui/Tutorial_Control.h"

namespace content {

namespace {
using engine::SceneObject;

template <class T>
T& RequireComponent(SceneObject& root, const std::string& name, const DataNode& where) {
    SceneObject& o = NodeBuilder::Require(root, name, where);
    T* c = o.GetComponent<T>();
    if (!c) {
        where.Fail("the object '" + name + "' lacks the component it needs");
    }
    return *c;
}

// Calls an operation of the live level flow, if there is one.
template <class F>
std::function<void()> OnGameManager(F f) {
    return [f] {
        if (core::GameManager* gm = core::GameManager::Instance.Get()) {
            f(*gm);
        }
    };
}
}  // namespace

NodeBuilder::Operations GameplaySceneBuilder::Operations() {
    NodeBuilder::Operations ops;
    ops["Restart_Btn"] = OnGameManager([](core::GameManager& gm) { gm.Restart_Btn(); });
    ops["StartFight"] = [] {
        if (battle::PlayerController* pc = battle::PlayerController::instance.Get()) {
            pc->StartFight();
        }
    };
    return ops;
}

std::vector<std::unique_ptr<SceneObject>> GameplaySceneBuilder::BuildRoots(
    const GameContent& content) {
    DataNode data(content.gameplayFile, content.gameplayJson);
    std::vector<std::unique_ptr<SceneObject>> roots;

    auto sound = SceneObject::Create("SoundManager");
    auto& soundManager = sound->AddComponent<services::SoundManager>();
    auto& oneShotSound = sound->AddComponent<engine::AudioSource>();
    oneShotSound.SetVolume(content.sounds.oneShotVolume);
    auto& bgSound = sound->AddComponent<engine::AudioSource>();
    bgSound.SetVolume(content.sounds.bgVolume);
    bgSound.SetLoop(true);
    soundManager.soundData = content.sounds.soundData;
    soundManager.OneShotSound = &oneShotSound;
    soundManager.BgSound = &bgSound;
    roots.push_back(std::move(sound));

    auto fader = engine::World::Clone(*content.fader);
    auto& sceneFader = fader->AddComponent<services::SceneFader>();
    sceneFader.fadeTime = content.fadeTime;
    sceneFader.fadeImage = &RequireComponent<engine::Image>(*fader, "FadeImage", data.Child("fader"));
    roots.push_back(std::move(fader));

    auto ads = engine::World::Clone(*content.ads);
    auto& adsUtility = ads->AddComponent<monetization::AdsUtility>();
    adsUtility.adLoadingDuration = content.adLoadingDuration;
    adsUtility.loadingAdFillBar =
        &RequireComponent<engine::Image>(*ads, "AdLoadingFillBar", data.Child("ads"));
    roots.push_back(std::move(ads));

    auto arenas = SceneObject::Create("Arenas");
    std::vector<engine::Ref<SceneObject>> arenaRefs;
    for (const auto& a : content.arenas) {
        arenaRefs.emplace_back(&arenas->AddChild(engine::World::Clone(*a)));
    }
    roots.push_back(std::move(arenas));

    auto cameras = SceneObject::Create("Cameras");
    for (const auto& c : content.cameras) {
        cameras->AddChild(engine::World::Clone(*c));
    }
    DataNode camData = data;
    auto& mainCamera = RequireComponent<engine::Camera>(*cameras, "MainCamera", camData);
    auto& mmCam = RequireComponent<engine::CameraShake>(*cameras, "MMCam", camData);
    SceneObject& gpCam = NodeBuilder::Require(*cameras, "GPCam", camData);
    SceneObject& unlockCam = NodeBuilder::Require(*cameras, "UnlockCam", camData);

    auto confetti = engine::World::Clone(*content.confetti);
    auto* confettiSystem = confetti->GetComponent<engine::ParticleSystem>();
    if (!confettiSystem) {
        data.Fail("confetti", "needs a particle system");
    }

    auto ui = engine::World::Clone(*content.ui);
    DataNode uiData = data.Child("ui");

    auto rating = SceneObject::Create("FakeRating");
    rating->AddComponent<monetization::FakeRating>();

    auto tutorialObject = SceneObject::Create("Tutorial");
    auto& tutorial = tutorialObject->AddComponent<ui::Tutorial_Control>();

    auto evolution = SceneObject::Create("CharacterEvolution");
    evolution->AddComponent<battle::CharacterEvolution>();

    auto battlefield = SceneObject::Create("Battlefield");
    battlefield->AddChild(engine::World::Clone(*content.ground));
    SceneObject& playerGrid = battlefield->AddChild(engine::World::Clone(*content.playerGrid));
    SceneObject& enemyGrid = battlefield->AddChild(engine::World::Clone(*content.enemyGrid));
    SceneObject& portal = battlefield->AddChild(engine::World::Clone(*content.portal));
    SceneObject& finish = battlefield->AddChild(engine::World::Clone(*content.enemyFinishPoint));

    auto playerObject = SceneObject::Create("PlayerController");
    auto& player = playerObject->AddComponent<battle::PlayerController>();
    player.PlayerGrid = playerGrid.GetComponent<battle::GridController>();
    player.AiGrid = enemyGrid.GetComponent<battle::GridController>();
    player.ToysList_Melee = content.catalogue.melee;
    player.ToysList_Projectile = content.catalogue.projectile;
    player.ToysList_Bosses = content.catalogue.bosses;
    player.finalPortal = &portal;
    player.enemyFinishPoint = &finish;
    player.Battle_Btn = &NodeBuilder::Require(*ui, "Battle_Btn", uiData);

    auto gmObject = SceneObject::Create("GameManager");
    auto& gm = gmObject->AddComponent<core::GameManager>();
    gm.CanTest = content.canTest;
    gm.LevelID = content.levelId;
    gm.Levels = content.levels;
    gm.AllLevels = arenaRefs;
    gm.player = &player;
    gm.tutorial = &tutorial;
    gm.MainCamera = &mainCamera;
    gm.MMCam = &mmCam;
    gm.GPCam = &gpCam;
    gm.UnlockCam = &unlockCam;
    gm.FinishConfiti = confettiSystem;
    gm.MainMenuScreen = &NodeBuilder::Require(*ui, "MainMenuScreen", uiData);
    gm.GamePlayScreen = &NodeBuilder::Require(*ui, "GamePlayScreen", uiData);
    gm.LevelCompleteScreen = &NodeBuilder::Require(*ui, "LevelCompleteScreen", uiData);
    gm.FailScreen = &NodeBuilder::Require(*ui, "FailScreen", uiData);
    gm.TouchFeild = &NodeBuilder::Require(*ui, "TouchFeild", uiData);
    gm.ShopPanel = &NodeBuilder::Require(*ui, "ShopPanel", uiData);
    gm.SpawnBtnGroup = &NodeBuilder::Require(*ui, "SpawnBtnGroup", uiData);
    gm.coinsText = &RequireComponent<engine::Text>(*ui, "coinsText", uiData);
    for (const std::string& dot : content.levelDotNames) {
        gm.levelDots.emplace_back(&NodeBuilder::Require(*ui, dot, data.Child("ui")));
    }
    SceneObject& keyBarObject = NodeBuilder::Require(*ui, "KeyBar", uiData);
    auto& keyBar = keyBarObject.AddComponent<ui::KeyBar>();
    for (const std::string& key : content.keyIconNames) {
        keyBar.keys.emplace_back(&NodeBuilder::Require(keyBarObject, key, uiData));
    }
    gm.m_Keybar = &keyBar;

    roots.push_back(std::move(evolution));
    roots.push_back(std::move(battlefield));
    roots.push_back(std::move(cameras));
    roots.push_back(std::move(confetti));
    roots.push_back(std::move(ui));
    roots.push_back(std::move(rating));
    roots.push_back(std::move(tutorialObject));
    roots.push_back(std::move(playerObject));
    roots.push_back(std::move(gmObject));
    return roots;
}

void GameplaySceneBuilder::Build(engine::Scene& scene, const GameContent& content) {
    scene.AddRoots(BuildRoots(content));
}

}  // namespace content
