#pragma once

namespace platform {

// Ad behaviour the network's remote configuration can change without a new build. The names
// follow the keys of that configuration.
struct RemoteAdSettings {
    // Whether to ask players who block ads to turn the blocker off.
    bool ShowAdBlockerPanel = false;
    // The first level after which that panel may appear.
    int AdBlockerAfterXLevel = 3;
    // Seconds between the in-game interstitials announced during preparation; 0 shows none.
    int InGameAdPeriod = 0;

    bool operator==(const RemoteAdSettings&) const = default;
};

}  // namespace platform
