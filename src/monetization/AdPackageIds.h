#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "monetization/AdPosition.h"
#include "monetization/BannerSize.h"

namespace engine {
class DataNode;
}

namespace monetization {

// The identifiers the advertising side needs, as the data file data/ad_ids.json holds them:
// the primary ad network's application and ad-unit identifiers, the mediation network's SDK
// key and ad units, banner placement, and the attribution service's app token. The game does
// not read them at run time; `toyfront data check-ad-ids` cleans them.
class AdPackageIds {
public:
    static constexpr const char* FileName = "ad_ids.json";

    std::string AppID;
    std::vector<std::string> bannerID;
    std::vector<std::string> mRecID;
    std::vector<std::string> interstitialID;
    std::vector<std::string> rewardedID;
    std::vector<std::string> appOpenID;
    std::string MaxSdkKey;
    std::string MaxBanner;
    std::string MaxInterstitial;
    std::string MaxRewarded;
    monetization::BannerSize BannerSize = monetization::BannerSize::Full;
    AdPosition BannerPos = AdPosition::BottomCenter;
    AdPosition MrecPos = AdPosition::BottomLeft;
    std::string AdjustToken;

    // "Check And Fix": removes the spaces from every filled identifier and reports every
    // empty one, in field order, on the log. An identifier that still holds other white space
    // (a tab, a line break, a no-break space) is reported as such instead of as fixed.
    void CheckErrors();

    // Reads the file's contents; missing identifiers (and null ones) read as empty. Throws
    // engine::DataError naming the field for anything else that is wrong.
    static AdPackageIds FromJson(const engine::DataNode& root);
    // The contents in field order, as the file keeps them.
    nlohmann::ordered_json ToJson() const;

    // Whether text holds white space other than U+0020 (ASCII or Unicode).
    static bool HasOtherWhiteSpace(std::string_view text);

    bool operator==(const AdPackageIds&) const = default;

private:
    static std::string CheckAndFix(const std::string& AdId, const std::string& name);
};

}  // namespace monetization
