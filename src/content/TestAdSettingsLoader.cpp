/*
 * Reads the test-ad settings section by section, checking each number against its range, and stops
 * at the first bad value. Load reports a problem by exception; LoadFile wraps it for callers that
 * want a Result, reading the file first and turning a data error into an ordinary one. Two fields,
 * firstAfterLevels and InGameAdPeriod, may be left out and then keep the defaults of the settings
 * type.
 */
#include "content/TestAdSettingsLoader.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "engine/data/DataError.h"
#include "platform/AdService.h"

namespace content {

namespace {

bool StartsWithHttps(const std::string& url) {
    static const std::string Scheme = "https://";
    if (url.size() < Scheme.size()) {
        return false;
    }
    return std::equal(Scheme.begin(), Scheme.end(), url.begin(), [](char a, char b) {
        // Only the url's character is lowered, as Scheme is already lower case. The cast matters:
        // tolower is undefined for a negative char, which a non-ASCII byte can be.
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}
}  // namespace

platform::TestAdSettings TestAdSettingsLoader::Load(const engine::DataNode& root) {
    root.AllowOnly({"interstitial", "rewarded", "banner", "deviceMemoryGb", "remote",
                    "appOpenDelaySeconds", "privacyPolicyUrl",
                    // The ad-blocker detector's: read by its own loader.
                    "adBlocker"});
    platform::TestAdSettings s;

    engine::DataNode interstitial = root.Child("interstitial");
    interstitial.AllowOnly({"loadSeconds", "pacingSeconds", "closeSeconds", "firstAfterLevels"});
    s.interstitialLoadSeconds = interstitial.FloatIn("loadSeconds", 0, 600);
    s.interstitialPacingSeconds = interstitial.FloatIn("pacingSeconds", 0, 3600);
    s.interstitialCloseSeconds = interstitial.FloatIn("closeSeconds", 0, 60);
    // A written value, 0 included, replaces the default.
    if (interstitial.Has("firstAfterLevels")) {
        s.interstitialFirstLevel = interstitial.IntIn("firstAfterLevels", 0, 100000);
    }

    engine::DataNode rewarded = root.Child("rewarded");
    rewarded.AllowOnly({"loadSeconds", "lengthSeconds"});
    s.rewardedLoadSeconds = rewarded.FloatIn("loadSeconds", 0, 600);
    // A reward needs something to watch.
    s.rewardedSeconds = rewarded.FloatIn("lengthSeconds", 0.1f, 120);

    engine::DataNode banner = root.Child("banner");
    banner.AllowOnly({"height"});
    s.bannerHeight = banner.FloatIn("height", 1, 1000);

    s.deviceMemoryGb = root.FloatIn("deviceMemoryGb", 0.1f, 1024);

    engine::DataNode remote = root.Child("remote");
    remote.AllowOnly({"ShowAdBlockerPanel", "AdBlockerAfterXLevel", "InGameAdPeriod"});
    s.remote.ShowAdBlockerPanel = remote.Bool("ShowAdBlockerPanel");
    s.remote.AdBlockerAfterXLevel = remote.IntIn("AdBlockerAfterXLevel", 0, 100000);
    if (remote.Has("InGameAdPeriod")) {
        s.remote.InGameAdPeriod = remote.IntIn("InGameAdPeriod", 0, 86400);
    }

    s.appOpenDelaySeconds = root.FloatIn("appOpenDelaySeconds", 0, 3600);

    s.privacyPolicyUrl = root.String("privacyPolicyUrl");
    if (!StartsWithHttps(s.privacyPolicyUrl) ||
        !platform::AdService::IsWebUrl(s.privacyPolicyUrl)) {
        root.Fail("privacyPolicyUrl", "must be an https address, is '" + s.privacyPolicyUrl + "'");
    }
    return s;
}

engine::Result<platform::TestAdSettings> TestAdSettingsLoader::LoadFile(
    const std::string& dataDir) {
    // The full path is used for reading, but the node below gets the bare file name, which is what
    // Load's errors then show.
    const std::string file = dataDir + "/" + FileName;
    engine::Result<nlohmann::json> json = engine::DataNode::ReadFile(file);
    if (!json) {
        return engine::Error{json.ErrorMessage()};
    }
    // Only a DataError becomes a returned error; any other exception passes through to the caller.
    try {
        return Load(engine::DataNode(FileName, *json));
    } catch (const engine::DataError& e) {
        return engine::Error{e.what()};
    }
}

}  // namespace content
