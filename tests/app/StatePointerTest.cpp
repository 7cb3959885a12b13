/*
 * Checks pointer lookup in a parsed JSON state against a table of pointers and results. A
 * well-formed pointer that leads nowhere passes IsValid and makes Find return null, while a
 * malformed one fails IsValid and also finds nothing.
 */
#include "app/StatePointer.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

using nlohmann::json;

TEST(StatePointer, FindsWhatThePointerNamesAndNothingElse) {
    const json state = json::parse(R"({
        "coins": 12,
        "grid": {"player": [{"cell": "P_0"}, {"cell": "P_1"}]},
        "a/b": 1, "m~n": 2, "": 3
    })");
    struct Case {
        const char* pointer;
        const char* found;  // nullptr: nothing
    };
    // In a pointer ~1 stands for a slash and ~0 for a tilde, and "/" names the empty key.
    // 18446744073709551616 is one past the 64-bit range: wrapped to 0, it would find the first
    // cell.
    const Case cases[] = {
        {"", nullptr},  // the whole state
        {"/coins", "12"},
        {"/grid/player/1/cell", "\"P_1\""},
        {"/a~1b", "1"},
        {"/m~0n", "2"},
        {"/", "3"},
        {"/grid/player/2", nullptr},
        {"/grid/player/01", nullptr},
        {"/grid/player/-", nullptr},
        {"/grid/player/-1", nullptr},
        {"/grid/player/1x", nullptr},
        {"/grid/player/18446744073709551615", nullptr},
        {"/grid/player/18446744073709551616", nullptr},
        {"/grid/player/99999999999999999999999999999999", nullptr},
        {"/coins/0", nullptr},
        {"/nothing", nullptr},
        {"/grid/player/cell", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        ASSERT_TRUE(StatePointer::IsValid(c.pointer));
        const json* found = StatePointer::Find(state, c.pointer);
        // The empty pointer also has a null `found`, so it must be tested first.
        if (std::string(c.pointer).empty()) {
            EXPECT_EQ(found, &state);
        } else if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->dump(), c.found);
        }
    }
}

TEST(StatePointer, RefusesWhatIsNotAPointer) {
    for (const char* bad : {"coins", "/a~", "/a~2", "/~/b", "x/y"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(StatePointer::IsValid(bad));
        EXPECT_EQ(StatePointer::Find(json::object(), bad), nullptr);
    }
}

}  // namespace
}  // namespace app
