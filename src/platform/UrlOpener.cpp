#include "platform/UrlOpener.h"

#include "engine/Log.h"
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

UrlOpener* g_current = nullptr;

UrlOpener& Fallback() {
    static NoBrowser opener;
    return opener;
}

}  // namespace

UrlOpener::~UrlOpener() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

UrlOpener& UrlOpener::Current() {
    return g_current ? *g_current : Fallback();
}

void UrlOpener::SetCurrent(UrlOpener* opener) {
    g_current = opener;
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
