#pragma once

#include <functional>
#include <memory>
#include <string>

#include "content/GameContent.h"
#include "engine/World.h"
#include "platform/AnalyticsRecorder.h"
#include "platform/RecordingToast.h"
#include "platform/RecordingUrlOpener.h"
#include "platform/RecordingVibration.h"
#include "platform/ScreenToast.h"
#include "platform/ScriptedAdService.h"
#include "platform/ScriptedDeviceInfo.h"
#include "platform/ScriptedHttpClient.h"
#include "platform/ScriptedReachability.h"
#include "platform/ScriptedReviewClient.h"
#include "platform/TeeAnalytics.h"

namespace engine {
class AudioBackend;
class Memory;
class UiInput;
}  // namespace engine

namespace app {

class SessionRecords;

// One run of the game: the world with its scenes built from the content, the store, and the
// local outside services. The hosts (window, script runner) drive its frames. The seed, the
// physics layers and the services it installs are its world's, so sessions do not meet.
class GameSession {
public:
    struct Settings {
        std::string prefsPath;  // empty: in memory only
        std::string analyticsPath;
        uint64_t seed = 0;
        // Makes the sound output (a null one plays silent); empty: every start and stop is
        // recorded, nothing is heard.
        std::function<std::unique_ptr<engine::AudioBackend>()> audioBackend = nullptr;
        // The ad network the game talks to, owned by the caller; null: the scripted service
        // (Ads()), which scripts steer.
        platform::AdService* adService = nullptr;
        // The device, the browser and the store's review flow, owned by the caller; null: the
        // scripted ones (Device(), Urls(), Reviews()).
        platform::DeviceInfo* deviceInfo = nullptr;
        platform::UrlOpener* urlOpener = nullptr;
        platform::ReviewClient* reviewClient = nullptr;
        // The HTTP client and the reachability service, owned by the caller; null: the
        // scripted ones (Http(), Network()).
        platform::HttpClient* httpClient = nullptr;
        platform::Reachability* reachability = nullptr;
        // Toasts on screen as well as in Toasts() (the window's hosts).
        bool showToasts = false;
    };

    GameSession(std::shared_ptr<const content::GameContent> content, const Settings& settings);
    ~GameSession();
    GameSession(const GameSession&) = delete;

    // Loads the first scene: the splash (build index 0) or the gameplay scene (index 1).
    void Start(bool fromSplash);
    bool Started() const { return m_started; }

    // From now on keeps what the state dump prints and the game forgets: the sounds, coin
    // texts and analytics events, and the toasts and vibrations (their recorders become the
    // services). Hosts that dump call it; the window's game does not, so that its memory stays
    // flat however long it plays. Calling it again changes nothing.
    void KeepRecords();
    // Null until KeepRecords.
    const SessionRecords* Records() const { return m_records.get(); }
    platform::AnalyticsRecorder* AnalyticsLog() { return m_analyticsLog; }

    engine::World& World() { return m_world; }
    engine::UiInput& Input() { return *m_input; }
    platform::ScriptedAdService& Ads() { return m_ads; }
    // They record once KeepRecords made them the services.
    platform::RecordingVibration& Vibration() { return m_vibration; }
    platform::RecordingToast& Toasts() { return m_toast; }
    platform::ScriptedDeviceInfo& Device() { return m_device; }
    platform::RecordingUrlOpener& Urls() { return m_urls; }
    platform::ScriptedReviewClient& Reviews() { return m_reviews; }
    engine::Memory& Memory() { return *m_memory; }
    platform::ScriptedHttpClient& Http() { return m_http; }
    // Whether requests go to Http(), not to a client the host brought.
    bool HttpScripted() const { return m_httpScripted; }
    platform::ScriptedReachability& Network() { return m_network; }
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
    platform::ScriptedDeviceInfo m_device;
    platform::RecordingUrlOpener m_urls;
    platform::ScriptedReviewClient m_reviews;
    engine::Memory* m_memory = nullptr;
    platform::ScreenToast m_toast;
    platform::ScriptedHttpClient m_http;
    platform::ScriptedReachability m_network;
    bool m_httpScripted = true;
    // Declared after the world: it leaves the world's events before the world goes.
    std::unique_ptr<SessionRecords> m_records;
    bool m_started = false;
};

}  // namespace app
