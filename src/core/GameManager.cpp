/*
 * Drives a level from menu to result by switching screens and cameras and moving the stored
 * progress. OnCreate picks the level and _Reset puts up the menu; startGame swaps to the battle
 * view; LvlComplete or LvlFail then waits, shows its result screen and reports to analytics.
 * VisibleLevelId is the number behind the map, dots and reports, while LevelNo indexes Levels and
 * is drawn at random once the list has run out. The delayed callbacks capture this, so the manager
 * must still be alive when they run.
 */
#include "core/GameManager.h"

#include <algorithm>

#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "core/LocalClock.h"
#include "engine/Delay.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Screen.h"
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

namespace core {

namespace {
std::string LevelName(int32_t number) {
    return "LVL_" + std::to_string(number);
}

// Expects a number counted from 1. With VisibleLevelId at 4, start and fail pass 4 + 1, and
// completion passes the id after its increment, so all three report LVL_5.
void Report(platform::ProgressionStatus status, const char* word, int32_t number) {
    platform::Analytics& a = platform::Analytics::Current();
    a.CustomEvent(platform::AnalyticsType::GameData, {LevelName(number), word});
    a.ProgressionEvent(status, LevelName(number));
}
}  // namespace

void GameManager::VisitRefs(engine::RefVisitor& v) {
    v(player);
    v.All(AllLevels);
    v.All(levelDots);
    for (auto* r : {&MainMenuScreen, &GamePlayScreen, &LevelCompleteScreen, &FailScreen,
                    &TouchFeild, &ShopPanel, &SpawnBtnGroup, &GPCam, &UnlockCam}) {
        v(*r);
    }
    v(m_Keybar);
    v(MainCamera);
    v(MMCam);
    v(FinishConfiti);
    v(tutorial);
    v(coinsText);
}

void GameManager::Show(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* o = object.Get()) {
        o->SetActive(shown);
    }
}

void GameManager::OnCreate() {
    if (!Instance) {
        Instance = this;
    }
    // Has to come before _Reset, which draws the map and the dots from VisibleLevelId; a test
    // level set here would otherwise not show in them.
    SelectLevel();
    engine::Time::SetTargetFrameRate(engine::Screen::RefreshRate());
    _Reset();
}

void GameManager::OnStart() {
    FakeRateUs();
}

void GameManager::OnDisable() {
    SetExitTime();
}

void GameManager::SelectLevel() {
    if (IsDevelopmentBuild && CanTest) {
        // LevelID counts from 1, the stored values from 0.
        GameData::SetLevelNo(LevelID - 1);
        GameData::SetVisibleLevelId(LevelID - 1);
    }
    int32_t length = static_cast<int32_t>(Levels.size());
    if (GameData::VisibleLevelId() >= length) {
        // Past the end of the list the player gets one of the last levels again, while
        // VisibleLevelId keeps its value. With 30 levels the draw is Range(25, 30); with fewer
        // than five the lower bound is negative, and CurrentLevel clamps the index.
        GameData::SetLevelNo(engine::Random::Range(length - 5, length));
    }
}

const LevelProperties& GameManager::CurrentLevel() {
    static const LevelProperties none;
    if (Levels.empty()) {
        engine::Log::Error("The level list is empty");
        return none;
    }
    int32_t last = static_cast<int32_t>(Levels.size()) - 1;
    int32_t index = std::clamp(GameData::LevelNo(), 0, last);
    // Writes the clamped index back, so that later users of LevelNo, such as the fail counter and
    // the increment in LvlComplete, start from an index that exists. With 30 levels, a stored 30
    // becomes 29.
    GameData::SetLevelNo(index);
    return Levels[static_cast<size_t>(index)];
}

void GameManager::UpdateMap() {
    for (size_t i = 0; i < AllLevels.size(); ++i) {
        Show(AllLevels[i], i == 0);
    }
    int32_t visible = GameData::VisibleLevelId();
    // Only multiples of ten leave the first map: with three maps, 20 shows map 2 and 21 shows map
    // 0 again. Hiding map 0 comes before showing map k, because at 30 k is 0 and the reverse order
    // would leave no map visible.
    if (visible % 10 == 0 && !AllLevels.empty()) {
        size_t k = static_cast<size_t>(visible / 10) % AllLevels.size();
        Show(AllLevels[0], false);
        Show(AllLevels[k], true);
    }
}

void GameManager::UpdateLevelDots() {
    if (levelDots.empty()) {
        return;
    }
    // The row fills up and starts over: with five dots, level id 7 gives 2 and lights dots 0 to 2.
    // The empty check above also prevents a modulo by zero.
    int32_t lit = GameData::VisibleLevelId() % static_cast<int32_t>(levelDots.size());
    for (size_t i = 0; i < levelDots.size(); ++i) {
        Show(levelDots[i], static_cast<int32_t>(i) <= lit);
    }
}

// Returns the scene objects and the per-level counters to the menu state without touching the
// saved level or the coins.
void GameManager::_Reset() {
    engine::Time::SetTimeScale(1);
    UpdateMap();
    if (battle::PlayerController* p = player.Get()) {
        p->Reset();
    }
    Show(SpawnBtnGroup, true);
    Show(MainMenuScreen, true);
    Show(GamePlayScreen, false);
    GameData::CoinsCollected = 0;
    Show(LevelCompleteScreen, false);
    Show(FailScreen, false);
    Show(ShopPanel, false);
    Show(TouchFeild, true);
    GameData::IsLvlComplete = false;
    if (engine::ParticleSystem* confetti = FinishConfiti.Get()) {
        confetti->GetSceneObject().SetActive(false);
    }
    UpdateCoinText();
    // The menu camera goes on and GPCam off; startGame makes the opposite switch.
    if (engine::CameraShake* cam = MMCam.Get()) {
        cam->GetSceneObject().SetActive(true);
    }
    Show(GPCam, false);
    if (ui::Tutorial_Control* t = tutorial.Get()) {
        t->Setup();
    }
    UpdateLevelDots();
    platform::AdService::Current().ShowBanner();
}

void GameManager::FakeRateUs() {
    // An id of 1 means that one level has been won, since LvlComplete raises it from 0.
    if (GameData::VisibleLevelId() == 1 && monetization::FakeRating::instance) {
        monetization::FakeRating::instance->ShowFakeRatingPanel();
    }
}

void GameManager::startGame() {
    Show(MainMenuScreen, false);
    Show(GamePlayScreen, true);
    if (engine::CameraShake* cam = MMCam.Get()) {
        cam->GetSceneObject().SetActive(false);
    }
    Show(GPCam, true);
    // No garbage collector to ask for a collection here.
    Report(platform::ProgressionStatus::Start, "Start", GameData::VisibleLevelId() + 1);
}

void GameManager::LvlComplete() {
    // Both routines start now, so their delays overlap: confetti at 1 second and the result screen
    // at 6.5, not 7.5. The sound below plays at once.
    StartRoutine(Delay(
        [this] {
            if (engine::ParticleSystem* confetti = FinishConfiti.Get()) {
                confetti->GetSceneObject().SetActive(true);
            }
        },
        1.0f));
    StartRoutine(Delay(
        [this] {
            Show(GamePlayScreen, false);
            Show(LevelCompleteScreen, true);
            Show(TouchFeild, false);
            if (engine::Camera* cam = MainCamera.Get()) {
                cam->GetSceneObject().SetActive(false);
            }
            // Progress moves only in this callback, so until it runs the store still names the
            // level just won.
            GameData::SetLevelNo(GameData::LevelNo() + 1);
            GameData::SetVisibleLevelId(GameData::VisibleLevelId() + 1);
            GameData::IsLvlComplete = true;
            int32_t visible = GameData::VisibleLevelId();
            Report(platform::ProgressionStatus::Complete, "Complete", visible);
            // No interstitial after the first win: the id has become 1, and 1 - 1 is not above 0.
            // The second win passes with 2 - 1.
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
            // Keyed by the index into Levels rather than the visible number, so repeats of a level
            // drawn at random share one counter.
            std::string key = "FailCount" + std::to_string(GameData::LevelNo());
            engine::PrefStore& prefs = engine::World::Current().Prefs();
            prefs.SetInt(key, prefs.GetInt(key, 1) + 1);
            Show(GamePlayScreen, false);
            Show(FailScreen, true);
            Show(TouchFeild, false);
            if (engine::Camera* cam = MainCamera.Get()) {
                cam->GetSceneObject().SetActive(false);
            }
            Report(platform::ProgressionStatus::Fail, "Fail", GameData::VisibleLevelId() + 1);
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
        // Reloads the active scene by name instead of calling _Reset. The world is looked up when
        // the action runs, and without a fader no reload happens.
        services::SceneFader::Instance->FadeBeforeAction([] {
            engine::World& w = engine::World::Current();
            w.LoadScene(w.ActiveScene().Name());
        });
    }
}

void GameManager::UpdateCoinText() {
    if (engine::Text* label = coinsText.Get()) {
        // A float cannot hold every integer above 16,777,216, but the label shows only tenths of a
        // million there.
        label->text = GameData::Sortrn(static_cast<float>(GameData::Coins()));
    }
}

void GameManager::AddCash(int CashAmount) {
    // A negative CashAmount spends; Wallet::Set stores a result below zero as 0, so 30 coins and
    // -50 leave 0.
    GameData::SetCoins(GameData::Coins() + CashAmount);
}

int32_t GameManager::Keys() const {
    return engine::World::Current().Prefs().GetInt("KeyVal", 0);
}

void GameManager::SetKeys(int32_t value) {
    engine::World::Current().Prefs().SetInt("KeyVal", value);
    UpdateKeys();
}

void GameManager::UpdateKeys() {
    ui::KeyBar* bar = m_Keybar.Get();
    if (!bar) {
        return;
    }
    // Icons are hidden first, so a lower key count also clears those lit earlier.
    for (auto& key : bar->keys) {
        Show(key, false);
    }
    if (bar->keys.empty()) {
        return;
    }
    int32_t keys = Keys();
    for (int32_t j = 0; j < keys; ++j) {
        // Capped at the third icon and at the last one present. Five keys with three icons give 0,
        // 1, 2, 2, 2, so the surplus keys light nothing new.
        size_t icon = std::min<size_t>(static_cast<size_t>(std::min(j, 2)), bar->keys.size() - 1);
        Show(bar->keys[icon], true);
    }
}

void GameManager::SetExitTime() {
    // One clock reading serves all four values; separate readings could straddle midnight and pair
    // the old date with the new time.
    std::tm now = LocalClock::Now();
    exitDate.SetMonth(now.tm_mon + 1);
    exitDate.SetDay(now.tm_mday);
    exitTime.SetHour(now.tm_hour);
    exitTime.SetMinute(now.tm_min);
}

engine::Routine GameManager::Delay(std::function<void()> Callback, float t) {
    // The qualifier is needed: a plain Delay would name this method and recurse. The routine
    // returned is for the caller to pass to StartRoutine.
    return engine::Delay(std::move(Callback), t);
}

}  // namespace core
