#include "app/DataLocator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using app::DataLocator;

// A scratch tree shaped like an install: PREFIX/bin holds the executable, and the folders
// each case asks for exist.
struct Tree {
    fs::path root = fs::temp_directory_path() / ("data-locator-test-" + std::to_string(::getpid()));
    fs::path bin = root / "bin";
    fs::path beside = bin / "data";
    fs::path installed = root / "share" / "toyfront";
    fs::path custom = root / "custom";

    Tree() { fs::create_directories(bin); }
    ~Tree() { fs::remove_all(root); }
};

TEST(DataLocatorTest, LooksInOrderAndNormalises) {
    struct Case {
        const char* name;
        bool env, beside, installed;
        // What is found: "custom", "beside", "installed" or "" for an error.
        std::string expect;
    };
    const Case cases[] = {
        {"the environment wins over both", true, true, true, "custom"},
        {"beside the executable before the install", false, true, true, "beside"},
        {"the installed place relative to the executable", false, false, true, "installed"},
        {"nothing anywhere", false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        if (c.env) {
            fs::create_directories(t.custom);
        }
        if (c.beside) {
            fs::create_directories(t.beside);
        }
        if (c.installed) {
            fs::create_directories(t.installed);
        }
        DataLocator::Sources s;
        if (c.env) {
            s.environment = t.custom.string() + "/";
        }
        // As SDL reports it: with a trailing separator.
        s.executableDir = t.bin.string() + "/";
        auto found = DataLocator::Locate(s);
        if (c.expect.empty()) {
            ASSERT_FALSE(found.Ok());
            // The error names both places it looked, resolved, and the way out.
            EXPECT_NE(found.ErrorMessage().find(t.beside.string()), std::string::npos)
                << found.ErrorMessage();
            EXPECT_NE(found.ErrorMessage().find(t.installed.string()), std::string::npos)
                << found.ErrorMessage();
            EXPECT_NE(found.ErrorMessage().find("TOYFRONT_DATA"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(found.Ok()) << found.ErrorMessage();
        const fs::path& want = c.expect == "custom"   ? t.custom
                               : c.expect == "beside" ? t.beside
                                                      : t.installed;
        EXPECT_EQ(*found, want.string());
    }
}

// TOYFRONT_DATA naming a missing folder is the user's mistake to hear about, never a reason
// to play from some other data; an empty value counts as unset.
TEST(DataLocatorTest, TheEnvironmentIsTakenAtItsWord) {
    Tree t;
    fs::create_directories(t.installed);
    DataLocator::Sources s;
    s.executableDir = t.bin.string();
    s.environment = (t.root / "missing").string();
    auto found = DataLocator::Locate(s);
    ASSERT_FALSE(found.Ok());
    EXPECT_NE(found.ErrorMessage().find((t.root / "missing").string()), std::string::npos);
    EXPECT_NE(found.ErrorMessage().find("TOYFRONT_DATA"), std::string::npos);

    s.environment = "";
    found = DataLocator::Locate(s);
    ASSERT_TRUE(found.Ok()) << found.ErrorMessage();
    EXPECT_EQ(*found, t.installed.string());
}

// A data *file* beside the executable is no data folder.
TEST(DataLocatorTest, OnlyFoldersCount) {
    Tree t;
    { std::ofstream(t.beside) << "not a folder"; }
    fs::create_directories(t.installed);
    DataLocator::Sources s;
    s.executableDir = t.bin.string();
    auto found = DataLocator::Locate(s);
    ASSERT_TRUE(found.Ok()) << found.ErrorMessage();
    EXPECT_EQ(*found, t.installed.string());
}

}  // namespace
