#include "flow/GameManager.h"

#include <algorithm>

#include "battle/ArmyBuilder.h"
#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "core/LocalClock.h"
#include "engine/Delay.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/SetActive.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "monetization/AdsUtility.h"
#include "monetization/FakeRating.h"
#include "platform/AdService.h"
#include "platform/Analytics.h"
#include "services/SceneFader.h"
#include "services/SoundManager.h"
#include "ui/KeyBar.h"
#include "ui/Tutorial_Control.h"
#include "ui/UIUpdate.h"
#include "ui/UI_XRewardPanel.h"

namespace flow {

namespace {
std::string LevelName(int32_t number) {
    return "LVL_" + std::to_string(number);
}

void Report(platform::ProgressionStatus status, const char* word, int32_t number) {
    platform::Analytics& a = platform::Analytics::Current();
    a.CustomEvent(platform::AnalyticsType::GameData, {LevelName(number), word});
    a.ProgressionEvent(status, LevelName(number));
}
}  // namespace

void GameManager::OnCreate() {
    if (!Instance) {
        Instance = this;
    }
    FollowTheBattle();
    SelectLevel();
    engine::Time::SetTargetFrameRate(engine::Screen::RefreshRate());
    _Reset();
    UpdateKeys();
}

void GameManager::OnDestroy() {
    for (auto* s : {&m_battleStarted, &m_battleEnded, &m_shopCoins, &m_rewardPaid}) {
        s->Drop();
    }
}

void GameManager::FollowTheBattle() {
    if (battle::PlayerController* army = player.Get()) {
        if (battle::BattleReferee* referee = army->referee.Get()) {
            m_battleStarted.Listen(*referee, &battle::BattleReferee::OnBattleStarted,
                                   [this] { startGame(); });
            m_battleEnded.Listen(*referee, &battle::BattleReferee::OnBattleEnded,
                                 [this](battle::BattleResult result) { OnBattleEnded(result); });
        }
        if (battle::ArmyShop* shop = army->shop.Get()) {
            m_shopCoins.Listen(*shop, &battle::ArmyShop::OnCoinsChanged,
                               [this] { UpdateCoinText(); });
        }
    }
    if (ui::UI_XRewardPanel* panel = rewardPanel.Get()) {
        m_rewardPaid.Listen(*panel, &ui::UI_XRewardPanel::OnPaid,
                            [this](int32_t) { UpdateCoinText(); });
    }
}

void GameManager::OnBattleEnded(const battle::BattleResult& result) {
    if (result.winner == battle::PlayerType::Player) {
        LvlComplete();
    } else {
        LvlFail();
    }
}

void GameManager::OnStart() {
    FakeRateUs();
}

void GameManager::OnDisable() {
    SetExitTime();
}

void GameManager::SelectLevel() {
    if (IsDevelopmentBuild && CanTest) {
        core::GameData::SetLevelNo(LevelID - 1);
        core::GameData::SetVisibleLevelId(LevelID - 1);
    }
    int32_t length = static_cast<int32_t>(Levels.size());
    if (core::GameData::VisibleLevelId() >= length) {
        core::GameData::SetLevelNo(engine::Random::Range(length - 5, length));
    }
}

const core::LevelProperties& GameManager::CurrentLevel() {
    static const core::LevelProperties none;
    if (Levels.empty()) {
        engine::Log::Error("The level list is empty");
        return none;
    }
    int32_t last = static_cast<int32_t>(Levels.size()) - 1;
    int32_t index = std::clamp(core::GameData::LevelNo(), 0, last);
    core::GameData::SetLevelNo(index);
    return Levels[static_cast<size_t>(index)];
}

void GameManager::UpdateMap() {
    for (size_t i = 0; i < AllLevels.size(); ++i) {
        engine::SetActive(AllLevels[i], i == 0);
    }
    int32_t visible = core::GameData::VisibleLevelId();
    if (visible % 10 == 0 && !AllLevels.empty()) {
        size_t k = static_cast<size_t>(visible / 10) % AllLevels.size();
        engine::SetActive(AllLevels[0], false);
        engine::SetActive(AllLevels[k], true);
    }
}

void GameManager::UpdateLevelDots() {
    if (levelDots.empty()) {
        return;
    }
    int32_t lit = core::GameData::VisibleLevelId() % static_cast<int32_t>(levelDots.size());
    for (size_t i = 0; i < levelDots.size(); ++i) {
        engine::SetActive(levelDots[i], static_cast<int32_t>(i) <= lit);
    }
}

void GameManager::_Reset() {
    engine::Time::SetTimeScale(1);
    UpdateMap();
    if (battle::PlayerController* p = player.Get()) {
        p->builder->level = CurrentLevel();
        p->Reset();
    }
    engine::SetActive(SpawnBtnGroup, true);
    engine::SetActive(MainMenuScreen, true);
    engine::SetActive(GamePlayScreen, false);
    core::GameData::CoinsCollected = 0;
    engine::SetActive(LevelCompleteScreen, false);
    engine::SetActive(FailScreen, false);
    engine::SetActive(ShopPanel, false);
    engine::SetActive(TouchFeild, true);
    core::GameData::IsLvlComplete = false;
    if (engine::ParticleSystem* confetti = FinishConfiti.Get()) {
        confetti->GetSceneObject().SetActive(false);
    }
    UpdateCoinText();
    if (engine::CameraShake* cam = MMCam.Get()) {
        cam->GetSceneObject().SetActive(true);
    }
    engine::SetActive(GPCam, false);
    if (ui::Tutorial_Control* t = tutorial.Get()) {
        t->Setup();
    }
    UpdateLevelDots();
    platform::AdService::Current().ShowBanner();
}

void GameManager::FakeRateUs() {
    if (core::GameData::VisibleLevelId() == 1 && monetization::FakeRating::instance) {
        monetization::FakeRating::instance->ShowFakeRatingPanel();
    }
}

void GameManager::startGame() {
    engine::SetActive(MainMenuScreen, false);
    engine::SetActive(GamePlayScreen, true);
    if (engine::CameraShake* cam = MMCam.Get()) {
        cam->GetSceneObject().SetActive(false);
    }
    engine::SetActive(GPCam, true);
    // No garbage collector to ask for a collection here.
    Report(platform::ProgressionStatus::Start, "Start", core::GameData::VisibleLevelId() + 1);
}

void GameManager::LvlComplete() {
    StartRoutine(Delay(
        [this] {
            if (engine::ParticleSystem* confetti = FinishConfiti.Get()) {
                confetti->GetSceneObject().SetActive(true);
            }
        },
        1.0f));
    StartRoutine(Delay(
        [this] {
            engine::SetActive(GamePlayScreen, false);
            engine::SetActive(LevelCompleteScreen, true);
            engine::SetActive(TouchFeild, false);
            if (engine::Camera* cam = MainCamera.Get()) {
                cam->GetSceneObject().SetActive(false);
            }
            core::GameData::SetLevelNo(core::GameData::LevelNo() + 1);
            core::GameData::SetVisibleLevelId(core::GameData::VisibleLevelId() + 1);
            core::GameData::IsLvlComplete = true;
            int32_t visible = core::GameData::VisibleLevelId();
            Report(platform::ProgressionStatus::Complete, "Complete", visible);
            if (visible - 1 > 0 && monetization::AdsUtility::Instance) {
                monetization::AdsUtility::Instance->ShowInterstitial(nullptr, "Level_Complete");
            }
        },
        6.5f));
    if (services::SoundManager::Instance) {
        services::SoundManager::Instance->PlayOnShot(services::SoundType::Sucess, 0.7f);
    }
}

void GameManager::LvlFail() {
    StartRoutine(Delay(
        [this] {
            std::string key = "FailCount" + std::to_string(core::GameData::LevelNo());
            engine::PrefStore& prefs = engine::World::Current().Prefs();
            prefs.SetInt(key, prefs.GetInt(key, 1) + 1);
            engine::SetActive(GamePlayScreen, false);
            engine::SetActive(FailScreen, true);
            engine::SetActive(TouchFeild, false);
            if (engine::Camera* cam = MainCamera.Get()) {
                cam->GetSceneObject().SetActive(false);
            }
            Report(platform::ProgressionStatus::Fail, "Fail", core::GameData::VisibleLevelId() + 1);
            if (services::SoundManager::Instance) {
                services::SoundManager::Instance->PlayOnShot(services::SoundType::Fail, 1.0f);
            }
            if (monetization::AdsUtility::Instance) {
                monetization::AdsUtility::Instance->ShowInterstitial(nullptr, "Level_Fail");
            }
        },
        4.0f));
}

void GameManager::Restart_Btn() {
    if (monetization::AdsUtility::Instance) {
        monetization::AdsUtility::Instance->ShowInterstitial(nullptr, "InGame_Restart");
    }
    if (services::SceneFader::Instance) {
        services::SceneFader::Instance->FadeBeforeAction([] {
            engine::World& w = engine::World::Current();
            w.LoadScene(w.ActiveScene().Name());
        });
    }
}

void GameManager::UpdateCoinText() {
    if (engine::Text* label = coinsText.Get()) {
        label->text = core::GameData::Sortrn(static_cast<float>(core::GameData::Coins()));
    }
    // The level-complete screen's total stays up while the scene fades out after a payment.
    for (const auto& ref : coinCounters) {
        if (ui::UIUpdate* counter = ref.Get()) {
            counter->Refresh();
        }
    }
}

void GameManager::AddCash(int CashAmount) {
    core::GameData::SetCoins(core::GameData::Coins() + CashAmount);
}

int32_t GameManager::Keys() const {
    return engine::World::Current().Prefs().GetInt("KeyVal", 0);
}

void GameManager::SetKeys(int32_t value) {
    engine::World::Current().Prefs().SetInt("KeyVal", value);
    UpdateKeys();
}

void GameManager::UpdateKeys() {
    if (ui::KeyBar* bar = m_Keybar.Get()) {
        bar->ShowKeys(Keys());
    }
}

void GameManager::SetExitTime() {
    std::tm now = core::LocalClock::Now();
    exitDate.SetMonth(now.tm_mon + 1);
    exitDate.SetDay(now.tm_mday);
    exitTime.SetHour(now.tm_hour);
    exitTime.SetMinute(now.tm_min);
}

engine::Routine GameManager::Delay(std::function<void()> Callback, float t) {
    return engine::Delay(std::move(Callback), t);
}

}  // namespace flow
