/*
 * Turns a data file's JSON into an AdPackageIds, tidies the identifiers and turns the object back
 * into JSON. FromJson refuses unknown keys, then fills the fields through the small readers above
 * it, which treat an absent value as empty or as the default and report a wrong one with its field
 * path. CheckErrors is a separate pass on the filled object that rewrites identifiers in place and
 * logs one line for each. ToJson writes enum values with the same name tables that FromJson reads,
 * so its output can be read back.
 */
#include "monetization/AdPackageIds.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/Log.h"
#include "engine/data/DataNode.h"

namespace monetization {

namespace {

// The names are the exact spellings used in the data file, for reading and writing alike. The
// array size is written out by hand: a size larger than the number of rows would leave a null
// name, which ReadEnum would then compare with text.
constexpr std::array<std::pair<BannerSize, const char*>, 2> BannerSizeNames{{
    {BannerSize::Full, "Full"},
    {BannerSize::Half, "Half"},
}};

constexpr std::array<std::pair<AdPosition, const char*>, 9> PositionNames{{
    {AdPosition::TopLeft, "TopLeft"},
    {AdPosition::TopCenter, "TopCenter"},
    {AdPosition::TopRight, "TopRight"},
    {AdPosition::Centered, "Centered"},
    {AdPosition::CenterLeft, "CenterLeft"},
    {AdPosition::CenterRight, "CenterRight"},
    {AdPosition::BottomLeft, "BottomLeft"},
    {AdPosition::BottomCenter, "BottomCenter"},
    {AdPosition::BottomRight, "BottomRight"},
}};

// A value with no row gets the first row's name, so the result is never null while the table is
// filled. A new enumerator therefore needs its own row, or it would be written as "Full" or
// "TopLeft".
template <class E, size_t N>
const char* NameOf(const std::array<std::pair<E, const char*>, N>& names, E value) {
    for (const auto& [v, name] : names) {
        if (v == value) {
            return name;
        }
    }
    return names[0].second;
}

// Only an absent key gives the fallback. Present text must match a name exactly, including case:
// "Half" is accepted, "half" is refused. There is no return after Fail, so this relies on Fail
// throwing.
template <class E, size_t N>
E ReadEnum(const engine::DataNode& root, const std::string& key,
           const std::array<std::pair<E, const char*>, N>& names, E fallback) {
    if (!root.Has(key)) {
        return fallback;
    }
    const std::string text = root.String(key);
    for (const auto& [v, name] : names) {
        if (text == name) {
            return v;
        }
    }
    // Builds the list for the error text, with a comma before each name but the first: "Full,
    // Half" for the banner sizes.
    std::string allowed;
    for (const auto& [v, name] : names) {
        allowed += allowed.empty() ? name : std::string(", ") + name;
    }
    root.Fail(key, "is '" + text + "'; expected one of " + allowed);
}

// A missing or null identifier reads as empty; anything but a string is refused.
std::string ReadId(const engine::DataNode& node) {
    const nlohmann::json& j = node.Json();
    if (j.is_null()) {
        return "";
    }
    // Checked before the conversion so that the error carries the node's field path; get on a
    // number would throw the JSON library's own type error instead.
    if (!j.is_string()) {
        node.Fail("expected an identifier (a string)");
    }
    return j.get<std::string>();
}

std::string ReadIdField(const engine::DataNode& root, const std::string& key) {
    if (!root.Has(key)) {
        return "";
    }
    // The child node is built by hand, so its path must be too: key "AppID" under an empty path
    // stays "AppID", under "ads" it becomes "ads.AppID".
    const std::string path = root.Path().empty() ? key : root.Path() + "." + key;
    return ReadId(engine::DataNode(root.File(), root.Json().at(key), path));
}

// An absent or null list reads as empty. A null entry inside a list keeps its place as an empty
// string, so ["a", null] gives two entries and CheckErrors can report the second.
std::vector<std::string> ReadIdList(const engine::DataNode& root, const std::string& key) {
    std::vector<std::string> out;
    if (!root.Has(key) || root.Json().at(key).is_null()) {
        return out;
    }
    for (const engine::DataNode& n : root.Array(key)) {
        out.push_back(ReadId(n));
    }
    return out;
}

}  // namespace

// Returns the cleaned text and leaves storing it to the caller. "ab 12 " becomes "ab12"; the
// "Fixed" line is logged even when there was no space to remove.
std::string AdPackageIds::CheckAndFix(const std::string& AdId, const std::string& name) {
    if (AdId.empty()) {
        engine::Log::Error(name + " is empty");
        return AdId;
    }
    std::string fixed = AdId;
    std::erase(fixed, ' ');
    if (HasOtherWhiteSpace(fixed)) {
        // Only plain spaces are taken out: anything else may belong to the value, or be a
        // paste gone wrong that someone has to look at.
        engine::Log::Error(name + " still holds white space other than spaces");
    } else {
        engine::Log::Info(name + " Fixed");
    }
    return fixed;
}

void AdPackageIds::CheckErrors() {
    AppID = CheckAndFix(AppID, "AppID");
    // Entries are changed through pointers to the member lists, and the same pointer picks the
    // name to log. All entries of one list share that name, and a list without entries logs
    // nothing.
    for (auto* list : {&bannerID, &mRecID, &interstitialID, &rewardedID, &appOpenID}) {
        const char* name = list == &bannerID         ? "bannerID"
                           : list == &mRecID         ? "mRecID"
                           : list == &interstitialID ? "interstitialID"
                           : list == &rewardedID     ? "rewardedID"
                                                     : "appOpenID";
        for (std::string& id : *list) {
            id = CheckAndFix(id, name);
        }
    }
    MaxSdkKey = CheckAndFix(MaxSdkKey, "MaxSdkKey");
    MaxBanner = CheckAndFix(MaxBanner, "MaxBanner");
    MaxInterstitial = CheckAndFix(MaxInterstitial, "MaxInterstitial");
    MaxRewarded = CheckAndFix(MaxRewarded, "MaxRewarded");
    AdjustToken = CheckAndFix(AdjustToken, "AdjustToken");
}

// Scans byte by byte without decoding. In valid UTF-8 a lead byte never occurs inside another
// character, so a match always starts at a real character.
bool AdPackageIds::HasOtherWhiteSpace(std::string_view text) {
    for (size_t k = 0; k < text.size(); ++k) {
        // Plain char may be signed, in which case a byte such as 0xC2 would be negative and match
        // none of the tests below.
        const auto c = static_cast<unsigned char>(text[k]);
        if (c >= '\t' && c <= '\r') {
            return true;
        }
        // Reads past the end give 0, which no test accepts, so a sequence cut off at the end of
        // the text is not matched.
        auto next = [&](size_t at) {
            return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
        };
        // UTF-8 forms of U+0085, U+00A0; U+1680; U+2000-U+200B, U+2028, U+2029, U+202F,
        // U+205F; U+3000; U+FEFF.
        if (c == 0xC2 && (next(k + 1) == 0x85 || next(k + 1) == 0xA0)) {
            return true;
        }
        if (c == 0xE1 && next(k + 1) == 0x9A && next(k + 2) == 0x80) {
            return true;
        }
        if (c == 0xE2 && next(k + 1) == 0x80) {
            // The third byte selects the character: 0x80 to 0x8B are U+2000 to U+200B, and 0xA8,
            // 0xA9 and 0xAF are U+2028, U+2029 and U+202F.
            const unsigned char d = next(k + 2);
            if ((d >= 0x80 && d <= 0x8B) || d == 0xA8 || d == 0xA9 || d == 0xAF) {
                return true;
            }
        }
        if (c == 0xE2 && next(k + 1) == 0x81 && next(k + 2) == 0x9F) {
            return true;
        }
        if (c == 0xE3 && next(k + 1) == 0x80 && next(k + 2) == 0x80) {
            return true;
        }
        if (c == 0xEF && next(k + 1) == 0xBB && next(k + 2) == 0xBF) {
            return true;
        }
    }
    return false;
}

AdPackageIds AdPackageIds::FromJson(const engine::DataNode& root) {
    // A new field has to be added here, to the reads below and to ToJson.
    root.AllowOnly({"AppID", "bannerID", "mRecID", "interstitialID", "rewardedID", "appOpenID",
                    "MaxSdkKey", "MaxBanner", "MaxInterstitial", "MaxRewarded", "BannerSize",
                    "BannerPos", "MrecPos", "AdjustToken"});
    AdPackageIds ids;
    ids.AppID = ReadIdField(root, "AppID");
    ids.bannerID = ReadIdList(root, "bannerID");
    ids.mRecID = ReadIdList(root, "mRecID");
    ids.interstitialID = ReadIdList(root, "interstitialID");
    ids.rewardedID = ReadIdList(root, "rewardedID");
    ids.appOpenID = ReadIdList(root, "appOpenID");
    ids.MaxSdkKey = ReadIdField(root, "MaxSdkKey");
    ids.MaxBanner = ReadIdField(root, "MaxBanner");
    ids.MaxInterstitial = ReadIdField(root, "MaxInterstitial");
    ids.MaxRewarded = ReadIdField(root, "MaxRewarded");
    // The fallback is the member's own initial value, so a file without the key keeps the default
    // declared in the class.
    ids.BannerSize = ReadEnum(root, "BannerSize", BannerSizeNames, ids.BannerSize);
    ids.BannerPos = ReadEnum(root, "BannerPos", PositionNames, ids.BannerPos);
    ids.MrecPos = ReadEnum(root, "MrecPos", PositionNames, ids.MrecPos);
    ids.AdjustToken = ReadIdField(root, "AdjustToken");
    return ids;
}

nlohmann::ordered_json AdPackageIds::ToJson() const {
    // ordered_json keeps keys in insertion order, where the plain json type would sort them, so
    // the order of these assignments is the order in the file.
    nlohmann::ordered_json out;
    out["AppID"] = AppID;
    out["bannerID"] = bannerID;
    out["mRecID"] = mRecID;
    out["interstitialID"] = interstitialID;
    out["rewardedID"] = rewardedID;
    out["appOpenID"] = appOpenID;
    out["MaxSdkKey"] = MaxSdkKey;
    out["MaxBanner"] = MaxBanner;
    out["MaxInterstitial"] = MaxInterstitial;
    out["MaxRewarded"] = MaxRewarded;
    out["BannerSize"] = NameOf(BannerSizeNames, BannerSize);
    out["BannerPos"] = NameOf(PositionNames, BannerPos);
    out["MrecPos"] = NameOf(PositionNames, MrecPos);
    out["AdjustToken"] = AdjustToken;
    return out;
}

}  // namespace monetization
