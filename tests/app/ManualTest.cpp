#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/Options.h"

namespace {

// The manual page ships beside --help: every option the usage lists must be documented there
// too, or the installed manual silently falls behind the program.
TEST(ManualTest, DocumentsEveryOptionOfTheUsage) {
    std::ifstream in(TOYFRONT_SOURCE_DIR "/packaging/toyfront.6");
    ASSERT_TRUE(in) << "no manual page";
    std::stringstream page;
    page << in.rdbuf();
    // roff writes a literal minus as \-.
    std::string text = std::regex_replace(page.str(), std::regex(R"(\\-)"), "-");

    std::set<std::string> options;
    const std::string usage = app::UsageText();
    const std::regex option(R"(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
         it != std::sregex_iterator(); ++it) {
        options.insert(it->str());
    }
    ASSERT_GT(options.size(), 5u);
    for (const std::string& o : options) {
        // An entry: ".B --flag" or ".BI --option \" VALUE\"" on a line of its own.
        const bool entry = text.find("\n.B " + o + "\n") != std::string::npos ||
                           text.find("\n.BI " + o + " ") != std::string::npos;
        EXPECT_TRUE(entry) << o << " is in --help but has no entry in the manual";
    }
}

}  // namespace
