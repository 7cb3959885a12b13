/*
 * Takes the gameplay scene through one attempt at a level. Creation subscribes to the battle,
 * settles any unpaid earnings, picks the level and resets the scene, in that order, since the
 * reset shows the balance and loads the chosen level. The battle's start swaps the menu for the
 * battle view, and its result leads to a delayed complete or fail screen; a restart reloads the
 * scene. Progress is held in core::GameData as two counters from 0: LevelNo indexes the level
 * list, while VisibleLevelId drives the reported level number, the map and the dots.
 */
#include "flow/GameManager.h"

#include <algorithm>
#include <limits>

#include "battle/ArmyBuilder.h"
#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "core/LocalClock.h"
#include "core/Wallet.h"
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

namespace flow {

namespace {
std::string LevelName(int32_t number) {
    return "LVL_" + std::to_string(number);
}

// The next level number, stopping at the largest a save can hold.
int32_t Next(int32_t n) {
    return n < std::numeric_limits<int32_t>::max() ? n + 1 : n;
}

// Sends the same level name down both analytics paths; number counts from 1, so callers holding a
// counter from 0 add one first.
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
    PayUnpaidReward();
    SelectLevel();
    engine::Time::SetTargetFrameRate(engine::Screen::RefreshRate());
    _Reset();
    UpdateKeys();
}

void GameManager::OnDestroy() {
    for (auto* s : {&m_battleStarted, &m_battleEnded}) {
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
    }
}

void GameManager::PayUnpaidReward() {
    const int32_t unpaid = core::GameData::UnpaidReward();
    if (unpaid <= 0) {
        return;
    }
    engine::Log::Info("The last won level's earnings were never paid: " + std::to_string(unpaid) +
                      " coins added");
    core::Wallet::Current().Add(unpaid);
    // Cleared after paying, so the next load does not add the same coins again.
    core::GameData::SetUnpaidReward(0);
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
    // LevelID counts from 1 and the counters from 0: LevelID 3 stores 2 in both, overwriting the
    // saved progress.
    if (IsDevelopmentBuild && CanTest) {
        core::GameData::SetLevelNo(LevelID - 1);
        core::GameData::SetVisibleLevelId(LevelID - 1);
    }
    int32_t length = static_cast<int32_t>(Levels.size());
    // Past the end of the list a level from its tail is replayed: with 20 levels and a visible
    // level of 20 or more, the draw is Range(15, 20). VisibleLevelId stays as it is, so the
    // reported number goes on rising while LevelNo falls behind it, which BattleSpeed takes as a
    // level won before.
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
    // With 20 levels a stored 25 becomes 19 and a negative one 0. Storing it back keeps later
    // readers, such as the fail counter's key, on the level really played. The result refers into
    // Levels, so it holds only while that list is unchanged.
    int32_t index = std::clamp(core::GameData::LevelNo(), 0, last);
    core::GameData::SetLevelNo(index);
    return Levels[static_cast<size_t>(index)];
}

// The first map is the default; another can replace it only at a multiple of ten. With three maps,
// 20 gives 2 % 3 = 2 and 30 gives 3 % 3 = 0, the first map again, which is why map 0 is switched
// off before map k is switched on.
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
    // The dots fill up and start over: with five dots, a visible level of 12 gives 12 % 5 = 2 and
    // lights dots 0 to 2.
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
    // LvlComplete saves this as the unpaid reward, so each attempt has to start from 0.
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
    Report(platform::ProgressionStatus::Start, "Start", Next(core::GameData::VisibleLevelId()));
}

void GameManager::LvlComplete() {
    // The level is won now, whatever happens during the celebration: a game that ends before
    // the complete screen goes on at the next level, and is paid the earnings at its next start
    // unless the reward panel pays them first.
    core::GameData::SetLevelNo(Next(core::GameData::LevelNo()));
    core::GameData::SetVisibleLevelId(Next(core::GameData::VisibleLevelId()));
    core::GameData::SetUnpaidReward(core::GameData::CoinsCollected);
    // Both delays are started at the win, so the screen comes 5.5 seconds after the confetti, not
    // 6.5.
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
            core::GameData::IsLvlComplete = true;
            int32_t visible = core::GameData::VisibleLevelId();
            // The counter already moved on at the win, so it goes out without Next: an attempt
            // started at 4 was reported as LVL_5, and the stored 5 gives LVL_5 again.
            Report(platform::ProgressionStatus::Complete, "Complete", visible);
            // The first win leaves 1 here, and 1 - 1 > 0 is false, so it brings no interstitial.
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
            // A missing key reads as 1, so the first failure stores 2 and the second 3. LevelNo
            // does not change on a defeat, so another failure at the same level adds to the same
            // key.
            prefs.SetInt(key, prefs.GetInt(key, 1) + 1);
            engine::SetActive(GamePlayScreen, false);
            engine::SetActive(FailScreen, true);
            engine::SetActive(TouchFeild, false);
            if (engine::Camera* cam = MainCamera.Get()) {
                cam->GetSceneObject().SetActive(false);
            }
            Report(platform::ProgressionStatus::Fail, "Fail",
                   Next(core::GameData::VisibleLevelId()));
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
    // One tap, one reload: taps while the screen fades belong to the reload under way.
    if (services::SceneFader* fader = services::SceneFader::Instance.Get();
        fader && fader->IsFading()) {
        return;
    }
    if (monetization::AdsUtility::Instance) {
        monetization::AdsUtility::Instance->ShowInterstitial(nullptr, "InGame_Restart");
    }
    if (services::SceneFader::Instance) {
        // The action captures nothing and looks the world up when it runs, so it does not depend
        // on this manager still being alive after the fade.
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
}

void GameManager::AddCash(int CashAmount) {
    core::Wallet::Current().Add(CashAmount);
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
    // tm_mon counts from 0, so January becomes 1. One clock reading fills all four values, so they
    // belong to the same minute.
    exitDate.SetMonth(now.tm_mon + 1);
    exitDate.SetDay(now.tm_mday);
    exitTime.SetHour(now.tm_hour);
    exitTime.SetMinute(now.tm_min);
}

// Only builds the routine; the callers here pass it to StartRoutine to run it.
engine::Routine GameManager::Delay(std::function<void()> Callback, float t) {
    return engine::Delay(std::move(Callback), t);
}

}  // namespace flow
