/*
 * Checks that the shipped ads.json loads, and that a missing file, a bad value, an unknown field
 * or an absent field is refused with a message naming the culprit. The first two tests go through
 * LoadFile with a directory, while the others change the parsed JSON and hand it to the loader
 * directly. Messages are matched by a part of their text, so the exact limits can change without
 * touching these tests.
 */
#include "content/TestAdSettingsLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../support/ShippedData.h"

namespace {

using content::TestAdSettingsLoader;
using testsupport::LoadError;
using testsupport::ShippedJson;

TEST(TestAdSettingsLoader, TheShippedFileLoadsWithAnHttpsPolicyAddress) {
    auto loaded = TestAdSettingsLoader::LoadFile(testsupport::ShippedDataDir());
    ASSERT_TRUE(loaded) << loaded.ErrorMessage();
    EXPECT_GT(loaded->rewardedSeconds, 0.0);
    EXPECT_EQ(loaded->privacyPolicyUrl.rfind("https://", 0), 0u);
}

TEST(TestAdSettingsLoader, AMissingFileIsAnErrorNamingIt) {
    auto loaded = TestAdSettingsLoader::LoadFile("/nonexistent-data-dir");
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.ErrorMessage().find("ads.json"), std::string::npos);
}

TEST(TestAdSettingsLoader, BadFieldsAreRefusedWithTheFieldNamed) {
    struct Case {
        const char* pointer;  // JSON pointer of the field changed
        nlohmann::json value;
        const char* expected;  // part of the message
    };
    // Most rows replace a value, but the last two name fields the file does not have, to show that
    // a misspelt name is reported and not ignored. The address rows cover a wrong scheme, a scheme
    // with nothing after it and a space inside the address.
    const Case cases[] = {
        {"/interstitial/loadSeconds", -1, "ads.json: interstitial.loadSeconds: must lie in"},
        {"/interstitial/pacingSeconds", "often", "interstitial.pacingSeconds"},
        {"/interstitial/closeSeconds", 600, "interstitial.closeSeconds: must lie in"},
        {"/interstitial/firstAfterLevels", -1, "interstitial.firstAfterLevels: must lie in"},
        {"/rewarded/lengthSeconds", 0, "rewarded.lengthSeconds: must lie in"},
        {"/banner/height", 0, "banner.height: must lie in"},
        {"/deviceMemoryGb", -4, "deviceMemoryGb: must lie in"},
        {"/remote/ShowAdBlockerPanel", 1, "remote.ShowAdBlockerPanel"},
        {"/remote/AdBlockerAfterXLevel", -1, "remote.AdBlockerAfterXLevel"},
        {"/privacyPolicyUrl", "http://toyfront.example.org/privacy",
         "privacyPolicyUrl: must be an https address"},
        {"/privacyPolicyUrl", "javascript:alert(1)", "privacyPolicyUrl: must be an https address"},
        {"/privacyPolicyUrl", "https://", "privacyPolicyUrl: must be an https address"},
        {"/privacyPolicyUrl", "https://a.example/ page", "privacyPolicyUrl: must be an https"},
        {"/interstital", nlohmann::json::object(), "interstital: unknown field"},
        {"/rewarded/length", 5, "rewarded.length: unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        nlohmann::json file = ShippedJson("ads.json");
        // Indexing by JSON pointer replaces the value if the field exists and adds the field if it
        // does not, so the same line serves both the bad values and the unknown names.
        file[nlohmann::json::json_pointer(c.pointer)] = c.value;
        std::string error = LoadError<TestAdSettingsLoader>("ads.json", file);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(TestAdSettingsLoader, EveryFieldIsRequired) {
    for (const char* pointer : {"/interstitial/closeSeconds", "/rewarded", "/banner/height",
                                "/appOpenDelaySeconds", "/privacyPolicyUrl"}) {
        SCOPED_TRACE(pointer);
        nlohmann::json file = ShippedJson("ads.json");
        nlohmann::json::json_pointer at(pointer);
        // Erasing needs the enclosing object and the last key apart. For /banner/height these are
        // /banner and height; for /rewarded the parent is the root, so the whole section goes.
        file[at.parent_pointer()].erase(at.back());
        std::string error = LoadError<TestAdSettingsLoader>("ads.json", file);
        std::string field = std::string(pointer).substr(1);
        // Turns the pointer into the form used in messages: /banner/height loses its first slash
        // and becomes banner.height.
        std::replace(field.begin(), field.end(), '/', '.');
        EXPECT_NE(error.find(field), std::string::npos) << error;
    }
}

}  // namespace
