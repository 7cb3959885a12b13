/*
 * Checks where a font file is looked for: the explicit setting, the environment variable, the
 * fallback paths and, in a test of its own, Fontconfig. Each test starts from sources with the
 * machine-dependent ones switched off, turns on what it needs, and looks at the path or the error
 * message that Locate returns.
 */
#include "render/FontLocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using render::FontLocator;

FontLocator::Sources Isolated() {
    FontLocator::Sources s;
    s.readEnvironment = false;
    s.useFontconfig = false;
    s.fallbackPaths.clear();
    return s;
}

// The process id keeps test processes that run at the same time apart. Two objects in one process
// would share the path, and the first one destroyed would delete the file for both. The content is
// no font because locating is expected to need just an existing regular file.
struct TempFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("font-locator-test-" + std::to_string(::getpid()) + ".ttf");
    TempFile() { std::ofstream(path) << "not really a font"; }
    ~TempFile() { std::filesystem::remove(path); }
};

TEST(FontLocatorTest, AMissingExplicitFileIsAnErrorNamingIt) {
    TempFile fallback;
    FontLocator::Sources s = Isolated();
    s.setting = "/nonexistent/dir/Missing.ttf";
    s.fallbackPaths = {fallback.path.string()};  // never used instead of what was asked for
    auto found = FontLocator::Locate(s);
    ASSERT_FALSE(found.Ok());
    EXPECT_NE(found.ErrorMessage().find("/nonexistent/dir/Missing.ttf"), std::string::npos)
        << found.ErrorMessage();
    EXPECT_NE(found.ErrorMessage().find("--font"), std::string::npos);

    // A directory is not a font file either.
    s.setting = std::filesystem::temp_directory_path().string();
    EXPECT_FALSE(FontLocator::Locate(s).Ok());
}

TEST(FontLocatorTest, SettingThenEnvironmentThenFallbacks) {
    TempFile file;
    FontLocator::Sources s = Isolated();
    s.setting = file.path.string();
    EXPECT_EQ(*FontLocator::Locate(s), file.path.string());

    s = Isolated();
    s.readEnvironment = true;
    ::setenv("TOYFRONT_FONT", "/nonexistent/FromEnv.ttf", 1);
    // The variable is cleared right after the call and before the assertions, because a failing
    // ASSERT returns at once and would leave it set for later tests.
    auto fromEnv = FontLocator::Locate(s);
    ::unsetenv("TOYFRONT_FONT");
    ASSERT_FALSE(fromEnv.Ok());
    EXPECT_NE(fromEnv.ErrorMessage().find("/nonexistent/FromEnv.ttf"), std::string::npos);
    EXPECT_NE(fromEnv.ErrorMessage().find("TOYFRONT_FONT"), std::string::npos);

    s = Isolated();
    // A missing fallback is passed over and the next one tried, whereas a missing setting or
    // environment path is an error.
    s.fallbackPaths = {"/nonexistent/A.ttf", file.path.string()};
    EXPECT_EQ(*FontLocator::Locate(s), file.path.string());
}

TEST(FontLocatorTest, NothingFoundSaysHowToFixIt) {
    auto found = FontLocator::Locate(Isolated());
    ASSERT_FALSE(found.Ok());
    EXPECT_EQ(found.ErrorMessage(), FontLocator::NotFoundMessage);
}

TEST(FontLocatorTest, FontconfigAnswersWithAnExistingFile) {
    FontLocator::Sources s = Isolated();
    s.useFontconfig = true;
    auto found = FontLocator::Locate(s);
    // The answer depends on the fonts of the machine, so finding none skips the test instead of
    // failing it.
    if (!found.Ok()) {
        GTEST_SKIP() << "no scalable font installed";
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(*found)) << *found;
}

}  // namespace
