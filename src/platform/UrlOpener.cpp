#include "platform/UrlOpener.h"

#include "engine/Log.h"
#include "engine/PerWorld.h"
#include "platform/AdService.h"

namespace platform {

namespace {

// The opener in place before the host installs one: there is no browser to open.
class NoBrowser final : public UrlOpener {
protected:
    bool OpenWebPage(const std::string& url) override {
        engine::Log::Warning("No browser to open " + url);
        return false;
    }
};

// Per world: each world talks to the service its host installed there.
constinit engine::PerWorld<UrlOpener*> g_currentUrlOpener{nullptr};

UrlOpener& FallbackUrlOpener() {
    // Never destroyed, and it keeps no state: threads may share it.
    static NoBrowser& opener = *new NoBrowser;
    return opener;
}

}  // namespace

UrlOpener::~UrlOpener() {
    if (g_currentUrlOpener == this) {
        g_currentUrlOpener = nullptr;
    }
}

UrlOpener& UrlOpener::Current() {
    UrlOpener* installed = g_currentUrlOpener.Get();
    return installed ? *installed : FallbackUrlOpener();
}

void UrlOpener::SetCurrent(UrlOpener* opener) {
    g_currentUrlOpener = opener;
}

bool UrlOpener::Open(std::string_view url) {
    std::string address(url);
    if (!AdService::IsWebUrl(url)) {
        engine::Log::Warning("Not opened: not an http or https address: '" + address + "'");
        Refused(address);
        return false;
    }
    return OpenWebPage(address);
}

}  // namespace platform
