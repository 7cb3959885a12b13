/*
 * Checks how the adBlocker section of ads.json is read. The shipped directory goes through
 * LoadFile, while edited copies of the document go through Load or the LoadError helper, so the
 * files on disk stay as they are. Between them the tests cover the shipped values, the defaults
 * for omitted settings, and the message for each kind of bad field.
 */
#include "content/AdBlockerSettingsLoader.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/ShippedData.h"
#include "content/TestAdSettingsLoader.h"

namespace {

using content::AdBlockerSettingsLoader;
using testsupport::LoadError;
using testsupport::ShippedJson;

TEST(AdBlockerSettingsLoader, TheShippedSectionLoadsBesideTheTestAdNetworksSettings) {
    auto loaded = AdBlockerSettingsLoader::LoadFile(testsupport::ShippedDataDir());
    ASSERT_TRUE(loaded) << loaded.ErrorMessage();
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the address begins with https.
    EXPECT_EQ(loaded->adBlockerProbeUrl.rfind("https://", 0), 0u);
    EXPECT_TRUE(loaded->PauseTimeScale);
    EXPECT_TRUE(loaded->MuteAudioListner);
    EXPECT_EQ(loaded->probeTimeoutSeconds, 5.0);
    // The network's own loader leaves the section to this one.
    EXPECT_TRUE(content::TestAdSettingsLoader::LoadFile(testsupport::ShippedDataDir()));
}

TEST(AdBlockerSettingsLoader, LeftOutSettingsTakeTheirDefaults) {
    nlohmann::json file = ShippedJson("ads.json");
    // Assigning the whole section drops its other shipped keys, so the values checked below can
    // only be defaults.
    file["adBlocker"] = {{"adBlockerProbeUrl", "http://127.0.0.1:8080/ad.js"}};
    AdBlockerSettingsLoader::Settings s =
        AdBlockerSettingsLoader::Load(engine::DataNode("ads.json", file));
    EXPECT_EQ(s.adBlockerProbeUrl, "http://127.0.0.1:8080/ad.js");
    EXPECT_EQ(s.probeTimeoutSeconds, 5.0);
    EXPECT_TRUE(s.PauseTimeScale);
    EXPECT_TRUE(s.MuteAudioListner);
}

TEST(AdBlockerSettingsLoader, BadFieldsAreRefusedWithTheFieldNamed) {
    struct Case {
        const char* pointer;
        nlohmann::json value;
        const char* expected;
    };
    const Case cases[] = {
        {"/adBlocker/adBlockerProbeUrl", "ftp://ads.example.org/ad.js",
         "adBlocker.adBlockerProbeUrl: must be an http or https address"},
        {"/adBlocker/adBlockerProbeUrl", "", "adBlocker.adBlockerProbeUrl: must be an http"},
        {"/adBlocker/adBlockerProbeUrl", "https://a.example/ b.js",
         "adBlocker.adBlockerProbeUrl: must be an http"},
        {"/adBlocker/adBlockerProbeUrl", 7, "adBlocker.adBlockerProbeUrl"},
        {"/adBlocker/probeTimeoutSeconds", 0, "adBlocker.probeTimeoutSeconds: must lie in"},
        {"/adBlocker/probeTimeoutSeconds", 600, "adBlocker.probeTimeoutSeconds: must lie in"},
        {"/adBlocker/PauseTimeScale", 1, "adBlocker.PauseTimeScale"},
        {"/adBlocker/MuteAudioListener", true, "adBlocker.MuteAudioListener: unknown field"},
        {"/adBlocker", nullptr, "adBlocker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        nlohmann::json file = ShippedJson("ads.json");
        // Indexing by pointer overwrites an existing key or creates a missing one. The loader
        // reads MuteAudioListner, so the MuteAudioListener case adds a second key, which is
        // refused as unknown.
        file[nlohmann::json::json_pointer(c.pointer)] = c.value;
        std::string error = LoadError<AdBlockerSettingsLoader>("ads.json", file);
        // A substring match lets the table give just the start of a long message.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

}  // namespace
