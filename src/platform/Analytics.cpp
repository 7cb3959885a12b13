#include "platform/Analytics.h"

#include "engine/PerWorld.h"

namespace platform {

namespace {

// The sink in place before the host installs one.
class NullAnalytics final : public Analytics {
public:
    void CustomEvent(AnalyticsType, std::vector<std::string>) override {}
    void ProgressionEvent(ProgressionStatus, std::string) override {}
};

// Per world: each world talks to the service its host installed there.
constinit engine::PerWorld<Analytics*> g_currentAnalytics{nullptr};

Analytics& FallbackAnalytics() {
    // Never destroyed: nothing to tear down, and no destructor to run at exit.
    static NullAnalytics& analytics = *new NullAnalytics;
    return analytics;
}

}  // namespace

Analytics::~Analytics() {
    if (g_currentAnalytics == this) {
        g_currentAnalytics = nullptr;
    }
}

Analytics& Analytics::Current() {
    Analytics* installed = g_currentAnalytics.Get();
    return installed ? *installed : FallbackAnalytics();
}

void Analytics::SetCurrent(Analytics* analytics) {
    g_currentAnalytics = analytics;
}

}  // namespace platform
