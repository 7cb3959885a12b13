#include "app/GameSession.h"

#include "app/ServicePump.h"
#include "content/GameplaySceneBuilder.h"
#include "core/GameData.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/ui/UiInput.h"
#include "platform/JsonLinesAnalytics.h"
#include "services/SplashLoader.h"

namespace app {

GameSession::GameSession(std::shared_ptr<const content::GameContent> content,
                         const Settings& settings)
    : m_content(std::move(content)) {
    core::GameData::ResetProcessState();
    engine::Random::Seed(settings.seed);
    m_input = &m_world.AddSubsystem<engine::UiInput>();
    m_world.AddSubsystem<ServicePump>();
    m_analyticsLog = &m_analytics.Emplace<platform::AnalyticsRecorder>();
    if (!settings.analyticsPath.empty()) {
        m_analytics.Emplace<platform::JsonLinesAnalytics>(settings.analyticsPath);
    }
    platform::AdService::SetCurrent(&m_ads);
    platform::Analytics::SetCurrent(&m_analytics);
    platform::Vibration::SetCurrent(&m_vibration);
    platform::Toast::SetCurrent(&m_toast);
    if (!settings.prefsPath.empty()) {
        if (engine::Status s = m_world.Prefs().Open(settings.prefsPath); !s) {
            engine::Log::Warning("Playing without a save: " + s.ErrorMessage());
        }
    }
    const content::GameContent* c = m_content.get();
    m_world.SetBuildList({
        {"Splash",
         [](engine::Scene& scene) {
             auto splash = engine::SceneObject::Create("Splash");
             splash->AddComponent<services::SplashLoader>().gameplayBuildIndex =
                 GameplayBuildIndex;
             scene.AddRoot(std::move(splash));
         }},
        {"Gameplay", [c](engine::Scene& scene) { content::GameplaySceneBuilder::Build(scene, *c); }},
    });
}

GameSession::~GameSession() {
    m_world.Quit();
    platform::AdService::SetCurrent(nullptr);
    platform::Analytics::SetCurrent(nullptr);
    platform::Vibration::SetCurrent(nullptr);
    platform::Toast::SetCurrent(nullptr);
}

void GameSession::Start(bool fromSplash) {
    if (m_started) {
        return;
    }
    m_started = true;
    m_world.LoadSceneNow(fromSplash ? SplashBuildIndex : GameplayBuildIndex);
}

}  // namespace app
