#pragma once

#include <string>

namespace platform {

// One request the game made of the ad service, as the host reads it back.
struct AdRequest {
    // "interstitial", "interstitial_static", "rewarded", "banner", "banner_hide",
    // "postpone_app_open" or "privacy_policy".
    std::string kind;
    // Where in the game the ad was asked for; the page address for "privacy_policy".
    std::string placement;
    // Whether anything appeared to the user.
    bool shown = false;

    bool operator==(const AdRequest&) const = default;
};

}  // namespace platform
