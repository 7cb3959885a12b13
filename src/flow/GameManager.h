#pragma once

#include <functional>
#include <vector>

#include "battle/BattleResult.h"
#include "core/ExitDate.h"
#include "core/ExitTime.h"
#include "core/LevelProperties.h"
#include "engine/Camera.h"
#include "engine/CameraShake.h"
#include "engine/Component.h"
#include "engine/EventSubscription.h"
#include "engine/ParticleSystem.h"
#include "engine/PerWorld.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/WorldRef.h"
#include "engine/ui/Text.h"

namespace battle {
class PlayerController;
}
namespace ui {
class KeyBar;
class Tutorial_Control;
}  // namespace ui

namespace flow {

// The level flow of the gameplay scene: one load is one attempt at one level, from the reset
// into preparation, through the battle, to the complete or fail screen. It hands the level
// record down to the army before each reset, and follows what the battle announces: the start
// and the result.
class GameManager : public engine::Cloneable<GameManager> {
public:
    static inline engine::WorldRef<GameManager> Instance;
    // Development builds honour CanTest; release builds ignore it. Per world, so that a test
    // can pretend either build for its own world.
#ifdef NDEBUG
    static inline engine::PerWorld<bool> IsDevelopmentBuild{false};
#else
    static inline engine::PerWorld<bool> IsDevelopmentBuild{true};
#endif

    bool CanTest = false;
    int32_t LevelID = 1;
    engine::Ref<battle::PlayerController> player;
    std::vector<core::LevelProperties> Levels;
    std::vector<engine::Ref<engine::SceneObject>> AllLevels;
    std::vector<engine::Ref<engine::SceneObject>> levelDots;
    engine::Ref<engine::SceneObject> MainMenuScreen;
    engine::Ref<engine::SceneObject> GamePlayScreen;
    engine::Ref<engine::SceneObject> LevelCompleteScreen;
    engine::Ref<engine::SceneObject> FailScreen;
    engine::Ref<engine::SceneObject> TouchFeild;
    engine::Ref<engine::SceneObject> ShopPanel;
    engine::Ref<engine::SceneObject> SpawnBtnGroup;
    engine::Ref<ui::KeyBar> m_Keybar;
    engine::Ref<engine::Camera> MainCamera;
    engine::Ref<engine::CameraShake> MMCam;
    engine::Ref<engine::SceneObject> GPCam;
    engine::Ref<engine::SceneObject> UnlockCam;
    engine::Ref<engine::ParticleSystem> FinishConfiti;
    engine::Ref<ui::Tutorial_Control> tutorial;
    core::ExitTime exitTime;
    core::ExitDate exitDate;
    engine::Ref<engine::Text> coinsText;

    int32_t Keys() const;
    void SetKeys(int32_t value);

    // The current level record; a stored index outside the list is clamped and stored back.
    const core::LevelProperties& CurrentLevel();
    void UpdateMap();

    void startGame();
    void LvlComplete();
    void LvlFail();
    void Restart_Btn();
    void UpdateCoinText();
    void AddCash(int CashAmount);
    engine::Routine Delay(std::function<void()> Callback, float t);

    // The battle's result: the complete screen after a victory, the fail screen after a
    // defeat.
    void OnBattleEnded(const battle::BattleResult& result);

    void OnCreate() override;
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("CanTest", &GameManager::CanTest),
            engine::MakeField("LevelID", &GameManager::LevelID),
            engine::MakeField("player", &GameManager::player),
            engine::MakeField("AllLevels", &GameManager::AllLevels),
            engine::MakeField("levelDots", &GameManager::levelDots),
            engine::MakeField("MainMenuScreen", &GameManager::MainMenuScreen),
            engine::MakeField("GamePlayScreen", &GameManager::GamePlayScreen),
            engine::MakeField("LevelCompleteScreen", &GameManager::LevelCompleteScreen),
            engine::MakeField("FailScreen", &GameManager::FailScreen),
            engine::MakeField("TouchFeild", &GameManager::TouchFeild),
            engine::MakeField("ShopPanel", &GameManager::ShopPanel),
            engine::MakeField("SpawnBtnGroup", &GameManager::SpawnBtnGroup),
            engine::MakeField("m_Keybar", &GameManager::m_Keybar),
            engine::MakeField("MainCamera", &GameManager::MainCamera),
            engine::MakeField("MMCam", &GameManager::MMCam),
            engine::MakeField("GPCam", &GameManager::GPCam),
            engine::MakeField("UnlockCam", &GameManager::UnlockCam),
            engine::MakeField("FinishConfiti", &GameManager::FinishConfiti),
            engine::MakeField("tutorial", &GameManager::tutorial),
            engine::MakeField("coinsText", &GameManager::coinsText)};
    }

private:
    void FollowTheBattle();
    // Pays what a won level left unpaid when the game ended on its celebration or its reward
    // panel.
    void PayUnpaidReward();
    void SelectLevel();
    void _Reset();
    void UpdateLevelDots();
    void UpdateKeys();
    void FakeRateUs();
    void SetExitTime();

    engine::EventSubscription m_battleStarted;
    engine::EventSubscription m_battleEnded;
};

}  // namespace flow
