#include "platform/AdService.h"

#include <cctype>

#include "engine/PerWorld.h"
#include "engine/World.h"

namespace platform {

namespace {

// The service in place before the host installs one: nothing is ever ready or shown.
class NullAdService final : public AdService {
public:
    bool IsInterstitialReady() override { return false; }
    bool IsRewardedReady() override { return false; }
    float DeviceMemoryGb() override { return 0.0f; }
    RemoteAdSettings RemoteSettings() override { return {}; }
    void ShowInterstitial(std::string) override {}
    void ShowInterstitial(std::function<void()> onComplete, std::string) override {
        if (onComplete) {
            onComplete();
        }
    }
    void ShowStaticInterstitial(std::string) override {}
    void ShowRewarded(std::function<void()>, std::string) override {}
    void ShowBanner() override {}
    void HideBanner() override {}
    void PostponeAppOpen() override {}
    void OpenPrivacyPolicy() override {}
};

// Per world: each world talks to the service its host installed there.
constinit engine::PerWorld<AdService*> g_currentAdService{nullptr};

AdService& FallbackAdService() {
    // Never destroyed: nothing to tear down, and no destructor to run at exit.
    static NullAdService& service = *new NullAdService;
    return service;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

AdService::~AdService() {
    if (g_currentAdService == this) {
        g_currentAdService = nullptr;
    }
}

AdService& AdService::Current() {
    AdService* installed = g_currentAdService.Get();
    return installed ? *installed : FallbackAdService();
}

void AdService::SetCurrent(AdService* service) {
    g_currentAdService = service;
}

bool AdService::AdsRemoved() {
    return PreferenceIsOne("RemoveAds");
}

bool AdService::PolicyAccepted() {
    return PreferenceIsOne("PrivacyPolicy");
}

int AdService::CompletedLevels() {
    engine::World* world = engine::World::TryCurrent();
    return world ? world->Prefs().GetInt("VisibleLevelId", 0) : 0;
}

bool AdService::PreferenceIsOne(std::string_view key) {
    engine::World* world = engine::World::TryCurrent();
    return world && world->Prefs().GetInt(key, 0) == 1;
}

bool AdService::IsWebUrl(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else if (StartsWithNoCase(url, "http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    // A host must follow the scheme; spaces and control characters would let the opener
    // read the address as something else.
    if (rest.empty() || rest.front() == '/') {
        return false;
    }
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
