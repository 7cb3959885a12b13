#pragma once

#include <functional>
#include <memory>
#include <string>

#include "content/GameContent.h"
#include "engine/World.h"
#include "platform/AnalyticsRecorder.h"
#include "platform/RecordingToast.h"
#include "platform/RecordingVibration.h"
#include "platform/ScriptedAdService.h"
#include "platform/TeeAnalytics.h"

namespace engine {
class AudioBackend;
class UiInput;
}  // namespace engine

namespace app {

// One run of the game: the world with its scenes built from the content, the store, and the
// local outside services. The hosts (window, script runner) drive its frames. The seed, the
// physics layers and the services it installs are its world's, so sessions do not meet.
class GameSession {
public:
    struct Settings {
        std::string prefsPath;  // empty: in memory only
        std::string analyticsPath;
        uint64_t seed = 0;
        // Makes the sound output; empty: every start and stop is recorded, nothing is heard.
        std::function<std::unique_ptr<engine::AudioBackend>()> audioBackend = nullptr;
        // The ad network the game talks to, owned by the caller; null: the scripted service
        // (Ads()), which scripts steer.
        platform::AdService* adService = nullptr;
    };

    GameSession(std::shared_ptr<const content::GameContent> content, const Settings& settings);
    ~GameSession();
    GameSession(const GameSession&) = delete;

    // Loads the first scene: the splash (build index 0) or the gameplay scene (index 1).
    void Start(bool fromSplash);
    bool Started() const { return m_started; }

    engine::World& World() { return m_world; }
    engine::UiInput& Input() { return *m_input; }
    platform::ScriptedAdService& Ads() { return m_ads; }
    platform::AnalyticsRecorder& AnalyticsLog() { return *m_analyticsLog; }
    platform::RecordingVibration& Vibration() { return m_vibration; }
    platform::RecordingToast& Toasts() { return m_toast; }
    const content::GameContent& Content() const { return *m_content; }

    static constexpr int SplashBuildIndex = 0;
    static constexpr int GameplayBuildIndex = 1;

private:
    std::shared_ptr<const content::GameContent> m_content;
    engine::World m_world;
    engine::UiInput* m_input = nullptr;
    platform::ScriptedAdService m_ads;
    platform::TeeAnalytics m_analytics;
    platform::AnalyticsRecorder* m_analyticsLog = nullptr;
    platform::RecordingVibration m_vibration;
    platform::RecordingToast m_toast;
    bool m_started = false;
};

}  // namespace app
