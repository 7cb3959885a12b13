#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/AdRequest.h"
#include "platform/ScriptedAdService.h"

namespace testsupport {

// "kind placement shown|hidden" for each request, in order; banners only when asked for.
std::vector<std::string> AdLines(const std::vector<platform::AdRequest>& requests,
                                 bool withBanners = true);

// The scripted ad service of a test, the current service from its installation for as long as
// it lives: declare it before the world that asks for ads, so that it outlives that world.
class AdProbe : public platform::ScriptedAdService {
public:
    // Later: for a fixture whose scene is built without an ad service (no effects then, as the
    // device's memory reads 0) and installs this one afterwards.
    enum class Install { Now, Later };

    explicit AdProbe(Install when = Install::Now) {
        if (when == Install::Now) {
            InstallNow();
        }
    }
    void InstallNow() { platform::AdService::SetCurrent(this); }

    // Every request as AdLines writes it.
    std::vector<std::string> Lines(bool withBanners = true) const {
        return AdLines(Requests(), withBanners);
    }
    // The requests of one kind ("rewarded", "interstitial"...), in order.
    std::vector<platform::AdRequest> OfKind(std::string_view kind) const;
};

}  // namespace testsupport
