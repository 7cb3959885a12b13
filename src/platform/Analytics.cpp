#include "platform/Analytics.h"

namespace platform {

namespace {

// The sink in place before the host installs one.
class NullAnalytics final : public Analytics {
public:
    void CustomEvent(AnalyticsType, std::vector<std::string>) override {}
    void ProgressionEvent(ProgressionStatus, std::string) override {}
};

Analytics* g_current = nullptr;

Analytics& Fallback() {
    static NullAnalytics analytics;
    return analytics;
}

}  // namespace

Analytics::~Analytics() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

Analytics& Analytics::Current() {
    return g_current ? *g_current : Fallback();
}

void Analytics::SetCurrent(Analytics* analytics) {
    g_current = analytics;
}

}  // namespace platform
