/*
 * Runs the populate-collection command inside the test process on throwaway copies of the shipped
 * data. The rewriting tests spoil the parsed collection.json, write it back, run the command and
 * read the result: a list that can be rebuilt must come out interleaved, and families that cannot
 * be paired must leave the file as it was. The copy reaches the command through TOYFRONT_DATA,
 * which is process-wide, so two copies alive at once would compete for it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/ShippedData.h"
#include "../support/ShippedDataCopy.h"
#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/Options.h"
#include "content/GameContent.h"
#include "ui/UI_UpgradePanel.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A private copy of the shipped data folder, named by TOYFRONT_DATA while it lives.
class DataCopy : public testsupport::ShippedDataCopy {
public:
    // The base class is built first, so Dir() is ready here. The old value is copied into a string
    // because setenv may invalidate the pointer getenv returned.
    DataCopy() {
        if (const char* old = std::getenv("TOYFRONT_DATA")) {
            m_oldEnv = old;
            m_hadEnv = true;
        }
        setenv("TOYFRONT_DATA", Dir().c_str(), 1);
    }
    ~DataCopy() {
        if (m_hadEnv) {
            setenv("TOYFRONT_DATA", m_oldEnv.c_str(), 1);
        } else {
            // A variable that was unset goes back to unset, not to an empty string, which getenv
            // would report as present.
            unsetenv("TOYFRONT_DATA");
        }
    }

    json Read() const { return ShippedDataCopy::Read("collection.json"); }
    void Write(const json& j) const { ShippedDataCopy::Write("collection.json", j); }

    static int Run(std::vector<std::string> args) {
        // Inserted before the pointers are taken: growing the vector afterwards could move the
        // strings and leave argv dangling.
        args.insert(args.begin(), "toyfront");
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        return app::RunCommandLine(static_cast<int>(argv.size()), argv.data(), &app::RunGame);
    }

private:
    std::string m_oldEnv;
    bool m_hadEnv = false;
};

// The families interleaved record by record: melee 0, projectile 0, melee 1, ...
json Interleaved(const json& file) {
    json out = json::array();
    // Counts by melee alone, so both arrays must have the same length. With two records each, the
    // result is melee 0, projectile 0, melee 1, projectile 1.
    for (size_t j = 0; j < file["melee"].size(); ++j) {
        out.push_back(file["melee"][j]);
        out.push_back(file["projectile"][j]);
    }
    return out;
}

TEST(PopulateCollectionTest, ShippedCollectionCoversEveryCharacterOfTheCatalogue) {
    auto loaded = testsupport::ShippedContent();
    ASSERT_TRUE(loaded);
    const auto& c = loaded->collection;
    ASSERT_EQ(c.melee.size(), loaded->units.melee.size());
    ASSERT_EQ(c.projectile.size(), loaded->units.projectile.size());
    for (size_t k = 0; k < c.melee.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c.melee[k].ID, static_cast<int>(k));
        // Projectile IDs start at 10: index 2 has melee ID 2 and projectile ID 12.
        EXPECT_EQ(c.projectile[k].ID, 10 + static_cast<int>(k));
        EXPECT_EQ(c.melee[k].Health, loaded->units.melee[k].health);
        EXPECT_EQ(c.projectile[k].Damage, loaded->units.projectile[k].damage);
        EXPECT_FALSE(c.melee[k].Icon.empty());
    }
    EXPECT_EQ(c.all, ui::UI_UpgradePanel::Interleave(c.melee, c.projectile));
}

TEST(PopulateCollectionTest, RewritesTheCombinedListFromBothFamilies) {
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
    };
    const Case cases[] = {
        {"empty list", [](json& f) { f["all"] = json::array(); }},
        {"families one after the other",
         [](json& f) {
             json all = f["melee"];
             all.insert(all.end(), f["projectile"].begin(), f["projectile"].end());
             f["all"] = all;
         }},
        {"stale figures after a melee edit", [](json& f) { f["melee"][2]["Health"] = 999; }},
        {"no list at all", [](json& f) { f.erase("all"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataCopy data;
        json file = data.Read();
        file["note"] = "kept";
        c.spoil(file);
        data.Write(file);
        // The spoiled file must fail to load first; otherwise the load at the end would prove
        // nothing about the command.
        auto stale = content::GameContent::Load(data.Dir().string());
        ASSERT_FALSE(stale);
        EXPECT_NE(stale.ErrorMessage().find("collection.json"), std::string::npos);

        EXPECT_EQ(DataCopy::Run({"data", "populate-collection"}), 0);
        json rewritten = data.Read();
        // The expected list is built from the spoiled input, so in the stale case the edited
        // Health of 999 has to show up in the combined list.
        EXPECT_EQ(rewritten["all"], Interleaved(file));
        EXPECT_EQ(rewritten["melee"], file["melee"]);
        EXPECT_EQ(rewritten["projectile"], file["projectile"]);
        EXPECT_EQ(rewritten["note"], "kept");
        auto fixed = content::GameContent::Load(data.Dir().string());
        EXPECT_TRUE(fixed) << fixed.ErrorMessage();
    }
}

TEST(PopulateCollectionTest, RefusesFamiliesThatCannotBeInterleavedAndLeavesTheFile) {
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
    };
    const Case cases[] = {
        {"unequal families", [](json& f) { f["projectile"].erase(f["projectile"].size() - 1); }},
        {"record without a picture", [](json& f) { f["melee"][0].erase("Icon"); }},
        {"figure that is not a number", [](json& f) { f["projectile"][1]["Damage"] = "ten"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataCopy data;
        json file = data.Read();
        c.spoil(file);
        // Emptied after the spoiling, so a command that rebuilt even part of the list before
        // refusing would leave a difference for the comparison below.
        file["all"] = json::array();
        data.Write(file);
        EXPECT_EQ(DataCopy::Run({"data", "populate-collection"}), 1);
        EXPECT_EQ(data.Read(), file);
    }
}

TEST(PopulateCollectionTest, CommandLineNamesTheTask) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // Of these, only the exact two words pass: a missing task, an unknown one, a trailing word,
    // and the same words after a script file are refused.
    const Case cases[] = {
        {{"data", "populate-collection"}, true},
        {{"data"}, false},
        {{"data", "populate-levels"}, false},
        {{"data", "populate-collection", "extra"}, false},
        {{"script", "a.script", "data", "populate-collection"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        auto parsed = app::ParseOptions(c.args);
        EXPECT_EQ(static_cast<bool>(parsed), c.ok);
        if (parsed) {
            EXPECT_EQ(parsed->mode, app::Options::Mode::PopulateCollection);
        }
    }
}

}  // namespace
