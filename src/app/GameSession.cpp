/*
 * Sets up one run of the game and takes it down again. The constructor seeds the random source,
 * applies the physics layers, adds the world's subsystems, installs the outside services and
 * registers the scene builders, but loads no scene. Between construction and Start a host can
 * still change the save or call KeepRecords; Start then mends the save and loads the first scene.
 * The services are reached through static current pointers, which the destructor clears.
 */
#include "app/GameSession.h"

#include "app/ServicePump.h"
#include "app/SessionRecords.h"
#include "content/GameplaySceneBuilder.h"
#include "content/SplashSceneBuilder.h"
#include "core/GameData.h"
#include "core/SaveMender.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/audio/Audio.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UiInput.h"
#include "platform/JsonLinesAnalytics.h"

namespace app {

namespace {
// The layer names and the collision matrix of the data, with every unlisted pair apart.
void ApplyPhysicsLayers(const content::GameContent& c) {
    engine::PhysicsLayers::Reset();
    // Starts at 1: layer 0 stays as Reset leaves it, whatever the data calls it.
    for (size_t i = 1; i < c.layers.size(); ++i) {
        engine::PhysicsLayers::Define(static_cast<int>(i), c.layers[i]);
    }
    for (int a = 0; a < engine::PhysicsLayers::Count; ++a) {
        // Starting b at a visits each unordered pair once, a layer with itself included: three
        // layers would take six calls.
        for (int b = a; b < engine::PhysicsLayers::Count; ++b) {
            engine::PhysicsLayers::SetCollision(a, b, false);
        }
    }
    // Must follow the clearing loop, which would otherwise switch these pairs off again.
    for (const auto& [a, b] : c.collidingLayers) {
        engine::PhysicsLayers::SetCollision(engine::PhysicsLayers::NameToLayer(a),
                                            engine::PhysicsLayers::NameToLayer(b), true);
    }
}
}  // namespace

GameSession::GameSession(std::shared_ptr<const content::GameContent> content,
                         const Settings& settings)
    : m_content(std::move(content)) {
    // Comes first, so that random draws made while the subsystems and scenes are built already
    // follow the seed.
    engine::Random::Seed(settings.seed);
    ApplyPhysicsLayers(*m_content);
    m_input = &m_world.AddSubsystem<engine::UiInput>();
    m_world.AddSubsystem<engine::PhysicsWorld>();
    m_world.AddSubsystem<ServicePump>();
    m_memory = &m_world.AddSubsystem<engine::Memory>();
    m_world.AddSubsystem<engine::Audio>(settings.audioBackend
                                            ? settings.audioBackend()
                                            : std::make_unique<engine::RecordingAudioBackend>());
    // Joins the same tee that KeepRecords later adds its recorder to.
    if (!settings.analyticsPath.empty()) {
        m_analytics.Emplace<platform::JsonLinesAnalytics>(settings.analyticsPath);
    }
    // Only pointers are installed, so a service the caller brings must outlive the session.
    platform::AdService::SetCurrent(settings.adService ? settings.adService : &m_ads);
    platform::Analytics::SetCurrent(&m_analytics);
    platform::DeviceInfo::SetCurrent(settings.deviceInfo ? settings.deviceInfo : &m_device);
    platform::UrlOpener::SetCurrent(settings.urlOpener ? settings.urlOpener : &m_urls);
    platform::ReviewClient::SetCurrent(settings.reviewClient ? settings.reviewClient : &m_reviews);
    // The window shows toasts; scripts and tests record them only once they keep records.
    m_toast.SetVisible(settings.showToasts);
    if (settings.showToasts) {
        platform::Toast::SetCurrent(&m_toast);
    }
    m_httpScripted = settings.httpClient == nullptr;
    platform::HttpClient::SetCurrent(settings.httpClient ? settings.httpClient : &m_http);
    platform::Reachability::SetCurrent(settings.reachability ? settings.reachability : &m_network);
    if (!settings.prefsPath.empty()) {
        // A store that cannot be used says so itself, once; the game plays on in memory.
        (void)m_world.Prefs().Open(settings.prefsPath);
    }
    // The builders hold a raw pointer. m_content keeps the content alive and is declared before
    // the world, so it is destroyed after it.
    const content::GameContent* c = m_content.get();
    // The order gives the build indices: SplashBuildIndex is 0 and GameplayBuildIndex is 1.
    m_world.SetBuildList({
        {"Splash", [c](engine::Scene& scene) { content::SplashSceneBuilder::Build(scene, *c); }},
        {"Gameplay",
         [c](engine::Scene& scene) { content::GameplaySceneBuilder::Build(scene, *c); }},
    });
}

GameSession::~GameSession() {
    // Quits while the services are still installed, so that whatever runs on quitting can reach
    // them. They are cleared before the members they may point to are destroyed.
    m_world.Quit();
    platform::AdService::SetCurrent(nullptr);
    platform::Analytics::SetCurrent(nullptr);
    platform::Vibration::SetCurrent(nullptr);
    platform::Toast::SetCurrent(nullptr);
    platform::DeviceInfo::SetCurrent(nullptr);
    platform::UrlOpener::SetCurrent(nullptr);
    platform::ReviewClient::SetCurrent(nullptr);
    platform::HttpClient::SetCurrent(nullptr);
    platform::Reachability::SetCurrent(nullptr);
}

void GameSession::KeepRecords() {
    // A second pass would replace the records and put another recorder into the tee.
    if (m_records) {
        return;
    }
    m_records = std::make_unique<SessionRecords>(m_world);
    m_analyticsLog = &m_analytics.Emplace<platform::AnalyticsRecorder>();
    platform::Vibration::SetCurrent(&m_vibration);
    platform::Toast::SetCurrent(&m_toast);
}

void GameSession::Start(bool fromSplash) {
    // A repeated call neither mends the save again nor reloads the scene.
    if (m_started) {
        return;
    }
    m_started = true;
    // After the lines a script prepares the save with, before anything reads it.
    core::SaveMender::Mend(m_world.Prefs(),
                           {static_cast<int>(m_content->catalogue.melee.size()),
                            static_cast<int>(m_content->catalogue.projectile.size())});
    m_world.LoadSceneNow(fromSplash ? SplashBuildIndex : GameplayBuildIndex);
}

}  // namespace app
