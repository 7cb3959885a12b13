#pragma once

#include <vector>

#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/SplashBase.h"

namespace services {

// The splash scene's director: the intro, then the logo and a spinning loading bar, then the
// gameplay scene. It waits for the privacy policy before any of it.
class SplashManager : public engine::Cloneable<SplashManager, SplashBase> {
public:
    static constexpr int GameplayBuildIndex = 1;
    static constexpr float ShakeStartDelay = 0.5f;
    static constexpr float CharacterFadeTime = 1.0f;
    static constexpr float VsSlideTime = 0.25f;
    static constexpr float QuarterTurnTime = 0.25f;
    static constexpr int QuarterTurns = 25;

    engine::Ref<engine::SceneObject> mainLogo;
    engine::Ref<engine::SceneObject> Loading;
    engine::Ref<engine::SceneObject> LoadingBar;
    // Shows what the scene authored; the splash never writes it.
    engine::Ref<engine::Text> percentage;
    engine::Ref<engine::Transform> MergeImage;
    engine::Ref<engine::Transform> Title;
    std::vector<engine::Ref<engine::Image>> Characters;
    engine::Ref<engine::Transform> V;
    engine::Ref<engine::Transform> S;
    // Resting local X of the two letters, captured by AnimStart.
    float V_initalpos = 0;
    float S_initalpos = 0;

    void AnimStart();
    void OnAccept() override;
    void ShowLoading();
    void LoadGame();

    void OnEnable() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("mainLogo", &SplashManager::mainLogo),
                          engine::MakeField("Loading", &SplashManager::Loading),
                          engine::MakeField("LoadingBar", &SplashManager::LoadingBar),
                          engine::MakeField("percentage", &SplashManager::percentage),
                          engine::MakeField("MergeImage", &SplashManager::MergeImage),
                          engine::MakeField("Title", &SplashManager::Title),
                          engine::MakeField("Characters", &SplashManager::Characters),
                          engine::MakeField("V", &SplashManager::V),
                          engine::MakeField("S", &SplashManager::S),
                          engine::MakeField("V_initalpos", &SplashManager::V_initalpos),
                          engine::MakeField("S_initalpos", &SplashManager::S_initalpos)};
    }

private:
    engine::Routine TitleAnimation();
    void SetupCharacters();
    void SetupVS();
    void CharactersAnimation();
    void VSAnimation();
    void LoadingBarAnimation();

    bool m_enabledOnce = false;
};

}  // namespace services
