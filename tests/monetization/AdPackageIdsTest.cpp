/*
 * Checks how ad identifiers are cleaned, read from JSON and written back, first on the object and
 * then through the command that rewrites ad_ids.json. The object tests use Check, which runs the
 * cleaning and returns its log, so values and messages can be compared together. The command tests
 * go through Write, Run and Read on a folder in the temp directory and look at the exit code, the
 * printed text and the file's content. The closing tests cover the command-line word and the data
 * file in the source tree.
 */
#include "monetization/AdPackageIds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CheckAdIdsCommand.h"
#include "app/Options.h"
#include "engine/Log.h"
#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"

namespace {

namespace fs = std::filesystem;
using monetization::AdPackageIds;
using Lines = std::vector<std::string>;

// The check's log lines as "[level] message".
Lines Check(AdPackageIds& ids) {
    engine::LogCapture log;
    // Starting from the present size leaves out entries that were there before, so the result
    // holds the lines of this call alone.
    const size_t first = log.Entries().size();
    // Edits ids in place, so the caller sees the cleaned values once Check returns.
    ids.CheckErrors();
    Lines out;
    for (size_t k = first; k < log.Entries().size(); ++k) {
        const engine::LogEntry& e = log.Entries()[k];
        out.push_back(std::string("[") + engine::Log::LevelName(e.level) + "] " + e.message);
    }
    return out;
}

// Fills the single identifiers with text free of spaces, so that an "is empty" line in a test
// comes from what that test changed. The lists stay as constructed.
AdPackageIds Filled() {
    AdPackageIds ids;
    ids.AppID = "app";
    ids.MaxSdkKey = "key";
    ids.MaxBanner = "b";
    ids.MaxInterstitial = "i";
    ids.MaxRewarded = "r";
    ids.AdjustToken = "t";
    return ids;
}

TEST(AdPackageIds, SpacesGoFromEveryFilledIdentifierAndEmptyOnesAreReported) {
    AdPackageIds ids = Filled();
    ids.AppID = "  ca app 42 ";
    // The empty entry in the middle is reported but keeps its place, so the entries after it keep
    // their index.
    ids.bannerID = {" b1", "", "b 2"};
    ids.rewardedID = {"r1 "};
    ids.MaxRewarded = "";
    ids.BannerSize = monetization::BannerSize::Half;
    // Differs from the default, BottomLeft, so a reset would be noticed.
    ids.MrecPos = monetization::AdPosition::TopRight;
    const Lines log = Check(ids);
    EXPECT_EQ(log,
              (Lines{"[info] AppID Fixed", "[info] bannerID Fixed", "[error] bannerID is empty",
                     "[info] bannerID Fixed", "[info] rewardedID Fixed", "[info] MaxSdkKey Fixed",
                     "[info] MaxBanner Fixed", "[info] MaxInterstitial Fixed",
                     "[error] MaxRewarded is empty", "[info] AdjustToken Fixed"}))
        << "in field order; empty lists say nothing";
    EXPECT_EQ(ids.AppID, "caapp42");
    EXPECT_EQ(ids.bannerID, (Lines{"b1", "", "b2"}));
    EXPECT_EQ(ids.rewardedID, Lines{"r1"});
    EXPECT_EQ(ids.MaxRewarded, "");
    EXPECT_EQ(ids.BannerSize, monetization::BannerSize::Half) << "placement is left alone";
    EXPECT_EQ(ids.MrecPos, monetization::AdPosition::TopRight);

    // A second run changes nothing and says the same of the filled ones.
    AdPackageIds again = ids;
    const Lines second = Check(again);
    EXPECT_EQ(again, ids);
    // The logs match because "Fixed" is written for a filled identifier whether or not a space was
    // taken out.
    EXPECT_EQ(second, log);
}

TEST(AdPackageIds, OtherWhiteSpaceStaysAndIsReportedInsteadOfFixed) {
    struct Case {
        const char* id;
        const char* kept;
        bool other;
    };
    // Plain spaces alone are removed. " a\r" loses its space, but the carriage return stays and
    // turns the message into an error. The UTF-8 literals are split because a hex escape takes in
    // every hex digit after it, so "\xA0b" would be read as one escape. The euro sign begins with
    // the same byte as the em space, E2, so the first byte cannot decide the matter.
    const Case cases[] = {
        {"a b", "ab", false},
        {"a\tb", "a\tb", true},
        {"ab\n", "ab\n", true},
        {" a\r", "a\r", true},
        {"a\xC2\xA0"
         "b",
         "a\xC2\xA0"
         "b",
         true},  // no-break space
        {"a\xE2\x80\x83"
         "b",
         "a\xE2\x80\x83"
         "b",
         true},  // em space
        {"\xE3\x80\x80"
         "a",
         "\xE3\x80\x80"
         "a",
         true},  // ideographic space
        {"\xEF\xBB\xBF"
         "a",
         "\xEF\xBB\xBF"
         "a",
         true},                                 // byte order mark
        {"caf\xC3\xA9", "caf\xC3\xA9", false},  // an accent is no space
        {"\xE2\x82\xAC"
         "1",
         "\xE2\x82\xAC"
         "1",
         false},  // nor is the euro sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        AdPackageIds ids = Filled();
        ids.AppID = c.id;
        const Lines log = Check(ids);
        EXPECT_EQ(ids.AppID, c.kept);
        // AppID is checked first, so the front line is the one about it.
        EXPECT_EQ(log.front(), c.other ? "[error] AppID still holds white space other than spaces"
                                       : "[info] AppID Fixed");
    }
}

TEST(AdPackageIds, TheFileReadsMissingAsEmptyAndRefusesWhatIsNoIdentifier) {
    // An explicit null is read like a missing key: bannerID ends up empty and no error is raised.
    nlohmann::json minimal = nlohmann::json::parse(R"({"AppID": "x", "bannerID": null})");
    AdPackageIds ids = AdPackageIds::FromJson(engine::DataNode("ad_ids.json", minimal));
    EXPECT_EQ(ids.AppID, "x");
    EXPECT_TRUE(ids.bannerID.empty());
    EXPECT_EQ(ids.MaxSdkKey, "");
    EXPECT_EQ(ids.BannerPos, monetization::AdPosition::BottomCenter);
    EXPECT_EQ(ids.MrecPos, monetization::AdPosition::BottomLeft);
    // What it writes reads back the same, fields in their order.
    nlohmann::json written = nlohmann::json::parse(ids.ToJson().dump());
    EXPECT_EQ(AdPackageIds::FromJson(engine::DataNode("ad_ids.json", written)), ids);
    // Sorted keys would put AdjustToken ahead of AppID, so these two lines show that the written
    // object keeps the field order.
    EXPECT_EQ(ids.ToJson().begin().key(), "AppID");
    EXPECT_EQ((--ids.ToJson().end()).key(), "AdjustToken");

    // One fault in each row: a key in the wrong case, a number for text, text for a list, a number
    // inside a list, an unknown size, an unknown position, and a root that is not an object.
    const char* bad[] = {
        R"({"AppId": "x"})",
        R"({"AppID": 12})",
        R"({"bannerID": "b1"})",
        R"({"bannerID": ["b1", 2]})",
        R"({"BannerSize": "Wide"})",
        R"({"MrecPos": "Middle"})",
        R"([])",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        nlohmann::json j = nlohmann::json::parse(text);
        EXPECT_THROW(AdPackageIds::FromJson(engine::DataNode("ad_ids.json", j)), engine::DataError);
    }
}

// A data folder holding only ad_ids.json.
struct CheckAdIdsCommandTest : ::testing::Test {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // SetUp clears it first, in case an earlier process with the same id left something behind.
    fs::path dir = fs::temp_directory_path() / ("toyfront_adids_" + std::to_string(getpid()));
    std::ostringstream out;
    std::ostringstream err;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream closes at the end of the statement, so the text is written out before
    // Run opens the file. Opening also truncates, so a shorter text leaves no old tail.
    void Write(const std::string& text) { std::ofstream(dir / "ad_ids.json") << text; }
    std::string Read() {
        std::ifstream in(dir / "ad_ids.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Run() {
        // Emptied before the command runs, so text found afterwards comes from the latest run. A
        // test that still needs earlier output must copy it first.
        out.str("");
        err.str("");
        return app::RunCheckAdIds(dir.string(), out, err);
    }
};

TEST_F(CheckAdIdsCommandTest, CleansTheFileInPlaceAndPrintsTheLog) {
    Write(R"({"AppID": " app ", "bannerID": ["b 1", ""], "AdjustToken": "t"})");
    // The exit code is 0 although empty identifiers are logged as errors: they do not make the
    // command fail.
    EXPECT_EQ(Run(), 0) << err.str();
    const std::string printed = out.str();
    EXPECT_NE(printed.find("[info] AppID Fixed\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("[error] bannerID is empty\n"), std::string::npos);
    EXPECT_NE(printed.find("[error] MaxSdkKey is empty\n"), std::string::npos);
    EXPECT_NE(printed.find("ad_ids.json: written"), std::string::npos);
    nlohmann::json cleaned = nlohmann::json::parse(Read());
    EXPECT_EQ(cleaned["AppID"], "app");
    EXPECT_EQ(cleaned["bannerID"], nlohmann::json::parse(R"(["b1", ""])"));
    // Subscripting a missing key here would give null, which does not equal "", so this shows that
    // the command wrote a field the input lacked.
    EXPECT_EQ(cleaned["MaxSdkKey"], "");
    EXPECT_FALSE(fs::exists(dir / "ad_ids.json.tmp"));

    // The second run starts from the cleaned file. Comparing its whole text also covers layout and
    // field order, so the output must be stable and not just equal in value.
    const std::string first = Read();
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(out.str().find("ad_ids.json: unchanged"), std::string::npos);
    EXPECT_EQ(Read(), first);
}

TEST_F(CheckAdIdsCommandTest, ABrokenFileIsLeftAsItWasWithExitOne) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The rows fail at three stages: parsing, the type of a value, and an unknown key. For the
    // last two the message must name the key at fault.
    const Case cases[] = {
        {"{\"AppID\": ", "not valid JSON"},
        {R"({"AppID": ["x"]})", "AppID"},
        {R"({"Note": "x"})", "Note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write(c.text);
        EXPECT_EQ(Run(), 1);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // Compares the raw text, so even a mere reformatting of the rejected file would fail.
        EXPECT_EQ(Read(), c.text);
    }
    // The folder stays, so this covers a missing file and not a missing folder.
    fs::remove(dir / "ad_ids.json");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(err.str().find("cannot read"), std::string::npos);
}

TEST(CheckAdIdsShipped, TheCommandLineNamesTheTask) {
    auto parsed = app::ParseOptions({"data", "check-ad-ids"});
    // Ends the test on failure, since the next check dereferences the result.
    ASSERT_TRUE(parsed) << parsed.ErrorMessage();
    EXPECT_EQ(parsed->mode, app::Options::Mode::CheckAdIds);
    // An extra word and a near-miss spelling are refused, not ignored or guessed at.
    EXPECT_FALSE(app::ParseOptions({"data", "check-ad-ids", "now"}));
    EXPECT_FALSE(app::ParseOptions({"data", "check-ids"}));
}

TEST(CheckAdIdsShipped, TheShippedFileIsCleanAndNeedsNoRewrite) {
    const fs::path copy =
        fs::temp_directory_path() / ("toyfront_adids_shipped_" + std::to_string(getpid()));
    fs::remove_all(copy);
    fs::create_directories(copy);
    // The command may rewrite its file in place, so it gets a copy and the source tree stays
    // untouched. TOYFRONT_SOURCE_DIR must be a string literal, or it could not be joined to the
    // path like this.
    fs::copy(TOYFRONT_SOURCE_DIR "/data/ad_ids.json", copy / "ad_ids.json");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(app::RunCheckAdIds(copy.string(), out, err), 0) << err.str();
    EXPECT_NE(out.str().find("ad_ids.json: unchanged"), std::string::npos) << out.str();
    // Empty identifiers leave the exit code at 0, so their absence has to be read from the log.
    EXPECT_EQ(out.str().find("[error]"), std::string::npos) << out.str();
    // A failed EXPECT does not end the test, so the folder is removed in that case too.
    fs::remove_all(copy);
}

}  // namespace
